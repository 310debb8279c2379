// The Showcase: every piece of the renderer in one view, for eyeballing and for the picture tests.
// Lit, shadowed primitives on a tiled floor, one panel per procedural texture, fog, a line, a first-person
// weapon on its own camera, and the UI on top (a text, a radial fill and an immediate-mode label).
#include <string>

#include "engine/core/engine.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/procedural_textures.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/renderers.hpp"
#include "engine/ui/controls.hpp"
#include "engine/ui/imgui.hpp"
#include "content/templates/WeaponTemplates.hpp"
#include "game/misc/RenderLayers.hpp"
#include "game/misc/GameTextures.hpp"

namespace zen::content {
namespace {

MeshRenderer& addShape(Scene& scene, const std::string& name, MeshRef mesh, MaterialRef material, vec3 position,
                       vec3 euler = vec3{0}) {
    GameObject& g = scene.createObject(name);
    g.transform().setPosition(position);
    g.transform().setEulerAngles(euler);
    auto& r = g.addComponent<MeshRenderer>();
    r.mesh = std::move(mesh);
    r.setMaterial(std::move(material));
    return r;
}

// The immediate-mode part of the UI: a boxed caption at the bottom left with the quality level's name.
class ShowcaseGui : public Component {
protected:
    void onGUI() override {
        const ivec2 screen = world().app().screenSize();
        const float s = static_cast<float>(screen.y) / 720.0f;
        GuiStyle style = Gui::skin().box;
        style.fontSize = static_cast<int>(18 * s);
        style.alignment = TextAnchor::MiddleCenter;
        style.background = Color{0.08f, 0.10f, 0.14f, 0.78f};
        style.textColor = Color{1.0f, 0.86f, 0.30f, 1};
        const std::string level = RenderSystem::of(world()).quality().current().name;
        Gui::box({16 * s, static_cast<float>(screen.y) - 60 * s, 300 * s, 44 * s}, "Quality: " + level, style);
    }
    unsigned frameHooks() const override { return kGui; }
};

void buildWorld(Scene& scene) {
    RenderSettings& rs = RenderSystem::of(scene.world()).settings();
    rs.ambientLight = Color{0.40f, 0.43f, 0.50f, 1};
    rs.fog = true;
    rs.fogColor = Color{0.74f, 0.82f, 0.90f, 1};
    rs.fogDensity = 0.018f;

    // Camera, and the weapon camera that draws layer 9 over the world.
    GameObject& camObj = scene.createObject("Main Camera");
    camObj.setTag("MainCamera");
    camObj.transform().setPosition({0, 3.4f, -9.5f});
    camObj.transform().setEulerAngles({14, 0, 0});
    auto& cam = camObj.addComponent<Camera>();
    cam.clearFlags = CameraClear::Skybox;
    cam.skyHorizonColor = rs.fogColor;
    cam.cullingMask = kEverythingMask & ~layerBit(kWeaponLayer);

    GameObject& weaponCamObj = scene.createObject("Weapon Camera", &camObj.transform());
    auto& weaponCam = weaponCamObj.addComponent<Camera>();
    weaponCam.clearFlags = CameraClear::DepthOnly;
    weaponCam.depth = 1;
    weaponCam.fieldOfView = 50;
    weaponCam.nearClipPlane = 0.05f;
    weaponCam.cullingMask = layerBit(kWeaponLayer);

    GameObject& sun = scene.createObject("Sun");
    sun.transform().setEulerAngles({42, 55, 0});
    auto& light = sun.addComponent<Light>();
    light.intensity = 0.9f;

    // Floor and the shapes on it.
    auto floor = Material::make("Floor", colors::white,
                                textures::checker(128, 2, {0.70f, 0.71f, 0.70f, 1}, {0.52f, 0.55f, 0.58f, 1}), {12, 12});
    addShape(scene, "Floor", Mesh::plane(48, 48, 4), floor, {0, 0, 4});

    addShape(scene, "Box", Mesh::box({1.6f, 1.6f, 1.6f}), Material::make("Bricks", colors::white, textures::bricks(), {0.6f, 0.6f}),
             {-4.6f, 0.8f, 0.5f}, {0, 25, 0});
    addShape(scene, "Sphere", Mesh::sphere(0.85f, 20, 12), Material::make("Metal", colors::white, textures::metal()),
             {-2.3f, 0.85f, 0.2f});
    addShape(scene, "Capsule", Mesh::capsule(0.55f, 2.0f, 18, 5),
             Material::make("Noise", colors::white, textures::noise(128, 11, {0.85f, 0.30f, 0.22f, 1}, 0.3f)),
             {0, 1.0f, 0.3f});
    addShape(scene, "Cylinder", Mesh::cylinder(0.7f, 1.4f, 20), Material::make("Sand", colors::white, textures::sand()),
             {2.3f, 0.7f, 0.2f});
    addShape(scene, "Ramp", Mesh::ramp({1.8f, 1.2f, 2.4f}), Material::make("Grass", colors::white, textures::grass()),
             {4.7f, 0, 0.5f}, {0, -20, 0});

    // A backdrop wall with one panel per texture: two rows of five.
    addShape(scene, "Gallery Wall", Mesh::box({15.5f, 4.6f, 0.3f}), Material::make("Slate", Color{0.22f, 0.25f, 0.30f, 1}),
             {0, 2.3f, 7.0f});
    const TextureRef gallery[10] = {textures::checker(), textures::noise(),   textures::bricks(),       textures::sand(),
                                    textures::grass(),   textures::metal(),   textures::bloodSplats(),  textures::scopeOverlay(),
                                    textures::crosshair(), textures::hitMarker()};
    auto panel = Mesh::quad(2.4f, 1.8f);
    for (int i = 0; i < 10; ++i) {
        const TextureRef& tex = gallery[i];
        auto m = Material::make(tex->name(), colors::white, tex);
        // The cut-out textures sit on a light card so their shapes read against the dark wall.
        const bool cutOut = i >= 6;
        if (cutOut) {
            m->transparent = true;
            m->unlit = true;
            addShape(scene, tex->name() + " Card", panel, Material::make("Card", Color{0.62f, 0.68f, 0.76f, 1}),
                     {-6.0f + 3.0f * static_cast<float>(i % 5), 3.45f - 2.25f * static_cast<float>(i / 5), 6.83f})
                .shadowCastingMode = ShadowCasting::Off;
        }
        addShape(scene, tex->name() + " Panel", panel, m,
                 {-6.0f + 3.0f * static_cast<float>(i % 5), 3.45f - 2.25f * static_cast<float>(i / 5), cutOut ? 6.8f : 6.83f})
            .shadowCastingMode = ShadowCasting::Off;
    }

    // A pillar that only casts its shadow across the floor.
    addShape(scene, "Shadow Caster", Mesh::cylinder(0.3f, 5, 12), Material::make("Hidden", colors::red), {-7.5f, 2.5f, -3.5f})
        .shadowCastingMode = ShadowCasting::ShadowsOnly;

    // The gun skins: the rifle once per skin, side by side (the chosen one shows), and the marksman rifle
    // that Space repaints.
    GameObject& skins = scene.instantiate(*WeaponTemplates::skinShowcase(), {-2.6f, 0.15f, -4.0f}, math::euler(0, -15, 0));
    skins.transform().setLocalScale(vec3{2});

    // A line, as tracers and laser sights use.
    GameObject& lineObj = scene.createObject("Line");
    auto& line = lineObj.addComponent<LineRenderer>();
    for (int i = 0; i <= 12; ++i) {
        const float x = -6.0f + static_cast<float>(i);
        line.positions.push_back({x, 0.25f + (i % 2 ? 0.35f : 0.0f), -2.6f});
    }
    line.startWidth = 0.14f;
    line.endWidth = 0.05f;
    line.startColor = Color{0.10f, 0.95f, 1.0f, 1};
    line.endColor = Color{1.0f, 0.20f, 0.85f, 1};

    // A first-person weapon on layer 9, in front of the weapon camera.
    GameObject& gun = scene.createObject("Weapon", &weaponCamObj.transform());
    gun.transform().setLocalPosition({0.40f, -0.36f, 0.95f});
    gun.transform().setLocalEulerAngles({0, -6, 0});
    const mat4 barrel = glm::translate(mat4(1), vec3{0, 0.04f, 0.42f}) * glm::rotate(mat4(1), math::pi * 0.5f, math::right);
    auto gunMesh = Mesh::merge({{Mesh::box({0.12f, 0.16f, 0.5f}), mat4(1)},
                                {Mesh::cylinder(0.03f, 0.5f, 10), barrel},
                                {Mesh::box({0.08f, 0.2f, 0.1f}), glm::translate(mat4(1), vec3{0, -0.16f, -0.1f})}},
                               "Gun");
    auto& gunRenderer = gun.addComponent<MeshRenderer>();
    gunRenderer.mesh = gunMesh;
    gunRenderer.setMaterial(Material::make("Gunmetal", Color{0.35f, 0.37f, 0.40f, 1}, textures::metal(64, 9)));
    gun.setLayerRecursively(kWeaponLayer);
}

void buildUi(Scene& scene) {
    GameObject& canvasObj = scene.createObject("Canvas");
    canvasObj.addComponent<Canvas>();

    GameObject& title = scene.createObject("Title", &canvasObj.transform());
    auto& titleRect = title.addComponent<UiRect>();
    titleRect.anchorMin = titleRect.anchorMax = titleRect.pivot = {0, 0};
    titleRect.anchoredPosition = {24, 18};
    titleRect.sizeDelta = {640, 60};
    auto& text = title.addComponent<Text>();
    text.text = "ZENTRA SHOWCASE";
    text.fontSize = 44;
    text.bold = true;
    text.color = Color{1, 1, 1, 1};

    // The radial fill, over a dim full ring, at the top right.
    auto& ring = scene.createObject("Radial Back", &canvasObj.transform()).addComponent<UiRect>();
    ring.anchorMin = ring.anchorMax = ring.pivot = {1, 0};
    ring.anchoredPosition = {-28, 20};
    ring.sizeDelta = {120, 120};
    auto& back = ring.gameObject().addComponent<Image>();
    back.sprite = textures::circle(128);
    back.color = Color{0.05f, 0.06f, 0.08f, 0.7f};

    GameObject& radial = scene.createObject("Radial", &ring.transform());
    radial.addComponent<UiRect>().stretch(10, 10, 10, 10);
    auto& fill = radial.addComponent<Image>();
    fill.sprite = textures::circle(128);
    fill.type = Image::Type::Filled;
    fill.fillMethod = Image::FillMethod::Radial360;
    fill.fillOrigin = Image::RadialTop;
    fill.setFillAmount(0.7f);
    fill.color = Color{0.20f, 0.85f, 0.35f, 1};

    // The crosshair texture as a UI image in the middle of the screen.
    GameObject& cross = scene.createObject("Crosshair", &canvasObj.transform());
    cross.addComponent<UiRect>().place({0.5f, 0.5f}, {0, 0}, {48, 48});
    cross.addComponent<Image>().sprite = textures::crosshair();

    scene.createObject("Showcase GUI").addComponent<ShowcaseGui>();
}

}  // namespace

// The renderer's test scene comes after the game's scenes in the build order (the arenas 2 to 6 and the
// two story lines 7 and 8).
constexpr int kShowcaseBuildIndex = 9;

SceneDef showcaseScene() { return {"Showcase", kShowcaseBuildIndex, {buildWorld, buildUi}}; }

}  // namespace zen::content
