// The menu scene: the main panel over a moving backdrop, level selection with its briefing, the gun and
// map carousels, settings, the name, rating, info and need-cash dialogs, and the loading overlay.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "content/scenes/arena_map.hpp"
#include "content/scenes/map_props.hpp"
#include "content/scenes/menu_scenes.hpp"
#include <fmt/format.h>

#include "game/misc/GameSounds.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/renderers.hpp"
#include "engine/sdk/path_follower.hpp"
#include "game/menus/InfoDialoge.hpp"
#include "game/gameplay/LevelObjective.hpp"
#include "game/menus/ControlsSettings.hpp"
#include "game/menus/EnergyBar.hpp"
#include "game/menus/GearSelection.hpp"
#include "game/menus/LevelSelect.hpp"
#include "game/menus/MainMenu.hpp"
#include "game/menus/MapSelection.hpp"
#include "game/menus/NameManager.hpp"
#include "game/menus/SenstivitySettings.hpp"
#include "game/menus/PrivacyPolicy.hpp"
#include "game/menus/ProfileFilesSettings.hpp"
#include "game/menus/RateUs.hpp"
#include "game/menus/Settings.hpp"
#include "game/menus/SliderSettings.hpp"
#include "game/menus/Tips.hpp"
#include "game/menus/TopBarScript.hpp"
#include "game/profile/ProfileSaveNotice.hpp"
#include "game/menus/TouchLayoutEditor.hpp"
#include "game/misc/ComfortSettings.hpp"
#include "game/misc/RotateObject.hpp"
#include "game/misc/TextTyper.hpp"
#include "game/misc/TouchLayoutStore.hpp"
#include "game/profile/GameData.hpp"
#include "game/profile/PlayerPrefsManager.hpp"

namespace zen {
namespace {

using namespace menu_ui;

// Keeps scene objects switched on exactly while the screen it sits on is shown (a showroom camera).
class ShownWith : public Component {
public:
    // Entries may be null or go dead; set() skips those, so a target destroyed before this screen
    // is harmless here. The list is read at the moment of switching, so targets added later take
    // effect from the next enable or disable.
    std::vector<Ref<GameObject>> targets;

protected:
    // The state follows this component's own enable and disable events, so it also changes when
    // the object it sits on is switched with setActive. Targets are not touched when the list is
    // filled in, which is why the builders switch the showroom cameras and map labels off
    // themselves.
    void onEnable() override { set(true); }
    void onDisable() override { set(false); }
    // Nothing runs per frame; the two events above do the whole job.
    unsigned frameHooks() const override { return 0; }

private:
    void set(bool on) {
        for (auto& t : targets)
            if (t) t->setActive(on);
    }
};

// Turns a showroom model slowly while nobody drags it.
class Turntable : public Component {
public:
    // Degrees per second about the vertical: at 18 a full turn takes 20 seconds.
    float degreesPerSecond = 18;
    // The drag handler that shares this transform. It may stay null, in which case the model
    // simply keeps turning.
    Ref<RotateObject> drag;

protected:
    void update() override {
        if (drag && drag->dragging()) return;
        // Scaled by the frame's time so the speed does not depend on the frame rate. The turn is
        // made in world space, so the model spins about the vertical axis even when its own axes
        // are tilted.
        transform().rotate({0, degreesPerSecond * world().time().deltaTime(), 0}, Space::World);
    }
    unsigned frameHooks() const override { return kUpdate; }
};

// The gun showroom's zoom: the zoom slider's value narrows the showroom camera's view while it asks to zoom.
class PreviewZoom : public Component {
public:
    // Source of both the slider and the shouldZoom switch. Until it, its slider and the camera are
    // all set, update() leaves the camera alone.
    Ref<SliderSettings> zoom;
    Ref<Camera> camera;
    // The unzoomed view in degrees. It repeats the field of view that buildGunShowroom gives the
    // gun camera; since update() overwrites the camera's value, a change there has no lasting
    // effect unless this one changes with it.
    float wideFieldOfView = 40;

protected:
    void update() override {
        Camera* cam = camera.get();
        const SliderSettings* z = zoom.get();
        if (!cam || !z || !z->slider) return;
        const Slider& s = *z->slider;
        // The slider's value as a share of its maximum, held to 0..1. A maximum of zero counts as
        // 1, the wide view, and avoids a division by zero.
        const float t = s.maxValue() > 0 ? math::clamp01(s.value() / s.maxValue()) : 1.0f;
        // The view shrinks to no less than 40% of the wide one. With the gun screen's 1 to 10
        // slider, 10 gives t = 1 and the full 40 degrees; 1 gives t = 0.1, so 40 * (0.4 + 0.06) =
        // 18.4 degrees, a close look. When zooming is not asked for, the wide view is put back in
        // the same frame.
        cam->fieldOfView = z->shouldZoom ? wideFieldOfView * (0.4f + 0.6f * t) : wideFieldOfView;
    }
    unsigned frameHooks() const override { return kUpdate; }
};

// Shrinks a one-line label's font until its text fits its rect (a long name beside the banner).
class FitText : public Component {
public:
    Ref<Text> text;
    // Bounds of the font size search. The largest should match the size the label was designed at,
    // because a refit starts from it and a short text ends up there.
    int largest = 30, smallest = 16;

protected:
    void lateUpdate() override {
        Text* t = text.get();
        const UiRect* r = t ? t->getComponent<UiRect>() : nullptr;
        // Work is done only when the text differs from the one last fitted, since measuring
        // repeatedly is wasteful. A change of the rect's width alone therefore does not cause a
        // refit, and neither does an empty text before the first name arrives.
        if (!t || !r || t->text == fitted_) return;
        fitted_ = t->text;
        // Start again from the largest size, so a short name that follows a long one grows back.
        t->fontSize = largest;
        // Before layout has given the rect a width, canvasRect() can still be zero wide; the
        // designed width in sizeDelta stands in. That works for a rect of fixed size, such as the
        // 210 wide name label, but not for a stretched one.
        const float width = r->canvasRect().width > 0 ? r->canvasRect().width : r->sizeDelta.x;
        while (t->fontSize > smallest && t->preferredWidth() > width) --t->fontSize;
    }
    unsigned frameHooks() const override { return kLateUpdate; }

private:
    std::string fitted_;
};

// A button drawn by its image alone: while the image is off, so is its caption (the map screen switches
// its buy and select buttons by their images).
class CaptionFollowsImage : public Component {
public:
    // The image is the master and the caption the follower; with either one missing nothing
    // happens.
    Ref<Image> image;
    Ref<Text> caption;

protected:
    void lateUpdate() override {
        // The states are compared first, so setEnabled is called just when they differ. Running in
        // lateUpdate lets a switch made during this frame's updates reach the caption in the same
        // frame.
        if (image && caption && caption->enabled() != image->enabled()) caption->setEnabled(image->enabled());
    }
    unsigned frameHooks() const override { return kLateUpdate; }
};

// Expects a button built by menu_ui::button(), which gives it an Image and a child named "Caption"
// with a Text. The child is looked up by that name and used without a check, so renaming it in the
// kit breaks this call.
void captionFollowsImage(Button& b) {
    CaptionFollowsImage& f = b.gameObject().addComponent<CaptionFollowsImage>();
    f.image = b.gameObject().getComponent<Image>();
    f.caption = b.gameObject().transform().find("Caption")->gameObject().getComponent<Text>();
}

// Makes a child of `parent` that draws `mesh`. Position and Euler angles (degrees) are local, so a
// whole environment or showroom can be placed by moving its root. The renderer is returned for
// callers that adjust it further, as the miniatures do to turn shadows off.
MeshRenderer& shape(GameObject& parent, const std::string& name, MeshRef mesh, MaterialRef material, vec3 position,
                    vec3 euler = vec3{0}) {
    GameObject& g = node(parent, name);
    g.transform().setLocalPosition(position);
    g.transform().setLocalEulerAngles(euler);
    MeshRenderer& r = g.addComponent<MeshRenderer>();
    r.mesh = std::move(mesh);
    r.setMaterial(std::move(material));
    return r;
}

// The points become children in the order given, and they exist before the WaypointPath is added,
// so the path has its points from the start. They are local to `parent`: the desert's path,
// written around zero, ends up 300 units along x together with its ground.
WaypointPath& cameraPath(GameObject& parent, const std::string& name, const std::vector<vec3>& points) {
    GameObject& g = node(parent, name);
    for (size_t i = 0; i < points.size(); ++i) node(g, "Point" + std::to_string(i)).transform().setLocalPosition(points[i]);
    return g.addComponent<WaypointPath>();
}

// ---- the backdrop ----

}  // namespace

namespace menu_ui {
// Builds three environments 300 units apart, each under a root of its own so that one setActive
// shows or hides it whole. They share the materials made first. The order in `environments` ties
// in with the paths: index 0 goes with paths1, index 1 with paths2, and index 2 has none.
BackdropSet buildBackdrop(Scene& scene) {
    BackdropSet b;
    const auto bricks = Material::make("Bricks", colors::white, textures::bricks(), {2, 2});
    const auto metal = Material::make("Metal", Color{0.75f, 0.80f, 0.86f, 1}, textures::metal());
    const auto concrete = Material::make("Concrete", colors::white, textures::noise(128, 21, {0.58f, 0.60f, 0.62f, 1}, 0.2f), {8, 8});
    const auto sand = Material::make("Sand", colors::white, textures::sand(), {10, 10});
    const auto rock = Material::make("Rock", colors::white, textures::noise(128, 8, {0.62f, 0.45f, 0.32f, 1}, 0.3f));
    const auto grass = Material::make("Grass", colors::white, textures::grass(), {10, 10});
    const auto crate = Material::make("Crate", Color{0.72f, 0.55f, 0.32f, 1}, textures::noise(64, 4, {0.8f, 0.6f, 0.35f, 1}, 0.2f));

    // 0: a city block with a camera path down its street and one round the square.
    GameObject& city = scene.createObject("Environment City");
    city.transform().setPosition({0, 0, 0});
    shape(city, "Ground", Mesh::plane(120, 120, 6), concrete, {0, 0, 0});
    for (int i = 0; i < 8; ++i) {
        // Heights vary without random numbers, so the city looks the same on each run: (i * 7) % 5
        // gives 0, 2, 4, 1, 3, 0, 2, 4 and the blocks stand 6, 12, 18, 9, 15, 6, 12 and 18 high.
        const float h = 6.0f + static_cast<float>((i * 7) % 5) * 3.0f;
        // Even blocks stand on one side and odd ones on the other. With blocks 9 wide centred at
        // 12, a street 15 wide, from -7.5 to 7.5, stays open between them for the camera.
        const float x = (i % 2 ? 12.0f : -12.0f);
        // Integer division puts two blocks in a row, one per side, with rows at z = -30, -14, 2
        // and 18.
        const float z = -30.0f + static_cast<float>(i / 2) * 16.0f;
        // A box mesh is centred on its origin, so raising it by half its height stands it on the
        // ground. Blocks 0, 3 and 6 are metal, the others brick.
        shape(city, "Block" + std::to_string(i), Mesh::box({9, h, 11}), i % 3 ? bricks : metal, {x, h * 0.5f, z});
    }
    // Two rows of three crates at z = -12 and z = 6, each 1.4 high and lifted by 0.7 to rest on
    // the ground. The growing turn of 23 degrees keeps them from looking lined up.
    for (int i = 0; i < 6; ++i)
        shape(city, "Crate" + std::to_string(i), Mesh::box({1.4f, 1.4f, 1.4f}), crate,
              {-3.0f + static_cast<float>(i % 3) * 3.0f, 0.7f, -12.0f + static_cast<float>(i / 3) * 18.0f},
              {0, static_cast<float>(i) * 23.0f, 0});
    // This path keeps within x = -2 to 3, inside the open street, and ends by coming back from z =
    // 26 to z = 4 at a greater height.
    b.paths1.push_back(&cameraPath(city, "Street Path", {{0, 3, -36}, {2, 4, -12}, {-2, 5, 10}, {0, 4, 26}, {3, 6, 4}}));
    b.paths1.push_back(&cameraPath(city, "Square Path", {{-20, 9, -20}, {20, 9, -20}, {20, 12, 20}, {-20, 10, 20}}));

    // 1: a desert outpost.
    GameObject& desert = scene.createObject("Environment Desert");
    desert.transform().setPosition({300, 0, 0});
    shape(desert, "Ground", Mesh::plane(140, 140, 6), sand, {0, 0, 0});
    for (int i = 0; i < 7; ++i) {
        // Steps of 0.9 radians: seven of them end at 5.4, short of the full circle's 6.28, so the
        // last dune does not land on the first. Rocks use the same angle plus 0.4 on a smaller
        // circle, 14 against 24, and so sit in front of the gaps.
        const float a = static_cast<float>(i) * 0.9f;
        shape(desert, "Dune" + std::to_string(i), Mesh::ramp({8, 2.5f + static_cast<float>(i % 3), 10}), sand,
              {std::cos(a) * 24.0f, 0, std::sin(a) * 24.0f}, {0, static_cast<float>(i) * 51.0f, 0});
        // Radii alternate between 1.6 and 2.6 while the centre stays at 0.8, so the spheres are
        // partly buried and read as rocks lying in the sand.
        shape(desert, "Rock" + std::to_string(i), Mesh::sphere(1.6f + static_cast<float>(i % 2), 10, 7), rock,
              {std::cos(a + 0.4f) * 14.0f, 0.8f, std::sin(a + 0.4f) * 14.0f});
    }
    // The cylinder is 12 high and centred on its origin, hence the 6 that stands it on the ground.
    shape(desert, "Tower", Mesh::cylinder(2.5f, 12, 16), metal, {0, 6, 0});
    b.paths2.push_back(&cameraPath(desert, "Dune Path", {{-30, 5, -30}, {30, 7, -30}, {30, 9, 30}, {-30, 6, 30}}));

    // 2: a grass yard; no path, the camera looks at it from where it starts.
    GameObject& yard = scene.createObject("Environment Yard");
    // buildMenus starts its main camera at (585, 9, -14) looking at (600, 1, 14), in world
    // coordinates. Moving the yard without moving that camera would leave it looking at nothing.
    yard.transform().setPosition({600, 0, 0});
    shape(yard, "Ground", Mesh::plane(100, 100, 5), grass, {0, 0, 0});
    // A grid of three by three: x is -8, 0 or 8 and z is 6, 13 or 20, so the middle row lies about
    // where the starting camera looks. The crates are 2 high and centred at 1.
    for (int i = 0; i < 9; ++i)
        shape(yard, "Crate" + std::to_string(i), Mesh::box({2, 2, 2}), crate,
              {-8.0f + static_cast<float>(i % 3) * 8.0f, 1, 6.0f + static_cast<float>(i / 3) * 7.0f},
              {0, static_cast<float>(i) * 17.0f, 0});
    shape(yard, "Shed", Mesh::box({10, 5, 6}), bricks, {0, 2.5f, 30});

    // The environments leave here hidden, and whoever takes the set decides which one to show. In
    // the menu that is MainMenu, which receives this list together with the paths.
    for (GameObject* g : {&city, &desert, &yard}) {
        g->setActive(false);
        b.environments.push_back(g);
    }
    return b;
}
}  // namespace menu_ui

namespace {

// ---- showrooms ----

MeshRef gunMesh(int kind) {
    // Guns are put together from boxes centred at `at`, with the muzzle towards +z and the grip
    // towards -y. Merging the parts gives one mesh per gun, so a gun is a single renderer with a
    // single material.
    const auto part = [](vec3 size, vec3 at) { return Mesh::Part{Mesh::box(size), glm::translate(mat4(1), at)}; };
    // A cylinder mesh stands along Y; a quarter turn about X lays it along Z, the direction the
    // guns point.
    const mat4 barrelRot = glm::rotate(mat4(1), math::pi * 0.5f, math::right);
    // The rotation is applied before the translation, so `z` is the middle of the barrel and `len`
    // runs half to each side. The rifle's barrel, 1.0 long at 1.2, reaches from 0.7 to 1.7 and
    // overlaps the body, which ends at 0.8, so no gap shows.
    const auto barrel = [&](float r, float len, float z, float y = 0.05f) {
        return Mesh::Part{Mesh::cylinder(r, len, 12), glm::translate(mat4(1), vec3{0, y, z}) * barrelRot};
    };
    // The number is the gun's place in the shop. It must agree with the tints in buildGunShowroom
    // and with the names and blurbs in buildMenus, which are looked up by the same index. Index 4,
    // and whatever else is not listed, gives the sniper.
    switch (kind) {
        case 0:  // pistol
            return Mesh::merge({part({0.16f, 0.18f, 0.9f}, {0, 0.1f, 0.1f}), part({0.14f, 0.5f, 0.2f}, {0, -0.2f, -0.2f})}, "Pistol");
        case 1:  // rifle
            return Mesh::merge({part({0.18f, 0.26f, 1.6f}, {0, 0, 0}), barrel(0.05f, 1.0f, 1.2f),
                                part({0.14f, 0.45f, 0.22f}, {0, -0.3f, 0.25f}), part({0.16f, 0.3f, 0.6f}, {0, -0.05f, -1.0f})},
                               "Rifle");
        case 2:  // shotgun
            return Mesh::merge({part({0.2f, 0.24f, 1.3f}, {0, 0, -0.2f}), barrel(0.08f, 1.4f, 1.1f),
                                barrel(0.06f, 0.9f, 0.9f, -0.12f), part({0.17f, 0.34f, 0.6f}, {0, -0.1f, -1.1f})},
                               "Shotgun");
        case 3:  // smg
            return Mesh::merge({part({0.2f, 0.3f, 1.0f}, {0, 0, 0}), barrel(0.045f, 0.5f, 0.7f),
                                part({0.12f, 0.6f, 0.18f}, {0, -0.4f, 0.15f}), part({0.12f, 0.4f, 0.16f}, {0, -0.3f, -0.35f})},
                               "SMG");
        default:  // sniper
            return Mesh::merge({part({0.16f, 0.22f, 1.9f}, {0, 0, 0}), barrel(0.04f, 1.4f, 1.6f),
                                Mesh::Part{Mesh::cylinder(0.09f, 0.7f, 12), glm::translate(mat4(1), vec3{0, 0.26f, 0.1f}) * barrelRot},
                                part({0.16f, 0.32f, 0.7f}, {0, -0.08f, -1.2f})},
                               "Sniper");
    }
}

// What buildMenus needs from the room once it is built. The raw pointers refer to objects that
// belong to the scene and are used just while the scene is being put together; the guns are Refs
// because GearSelection keeps them.
struct GunShowroom {
    GameObject* camera = nullptr;
    GameObject* turntable = nullptr;
    std::vector<Ref<GameObject>> guns;
};

// Builds the plinth, the five guns on a turntable and a camera of their own, 200 units below the
// backdrop so that the two do not mix in one picture. The guns and the camera start hidden:
// GearSelection picks the gun and ShownWith switches the camera.
GunShowroom buildGunShowroom(Scene& scene) {
    GunShowroom s;
    GameObject& room = scene.createObject("Gun Showroom");
    room.transform().setPosition({0, -200, 0});
    // The plinth is 0.3 thick and centred at -0.9, so its top is at -0.75. The lowest part of the
    // guns is the SMG's magazine or grip box, whose underside is at -0.4 - 0.3 = -0.7, just clear
    // of it. A gun with a deeper part would sink in.
    shape(room, "Floor", Mesh::cylinder(3.2f, 0.3f, 40), Material::make("Plinth", Color{0.16f, 0.18f, 0.22f, 1}), {0, -0.9f, 0});
    // The guns hang under this node and not under the room, so turning it, by hand or by the
    // Turntable, leaves the plinth and the camera where they are.
    GameObject& table = node(room, "Turntable");
    s.turntable = &table;
    const Color tints[5] = {{0.32f, 0.34f, 0.38f, 1}, {0.30f, 0.36f, 0.26f, 1}, {0.40f, 0.28f, 0.20f, 1},
                            {0.22f, 0.24f, 0.30f, 1}, {0.34f, 0.30f, 0.24f, 1}};
    for (int i = 0; i < 5; ++i) {
        // The yaw of 90 degrees lays the gun across the camera's view, so it is first seen from
        // the side. A different seed for each metal texture keeps the guns from sharing the same
        // scratches.
        MeshRenderer& r = shape(table, "Gun" + std::to_string(i), gunMesh(i),
                                Material::make("Gun", tints[i], textures::metal(64, static_cast<uint32_t>(9 + i))), {0, 0, 0},
                                {0, 90, 0});
        r.gameObject().setActive(false);
        s.guns.push_back(&r.gameObject());
    }
    GameObject& cam = node(room, "Gun Camera");
    cam.transform().setLocalPosition({-1.2f, 0.9f, -4.2f});
    // The camera looks at a point one unit to the side of the turntable, so the gun appears off
    // centre and the info card has room beside it.
    cam.transform().lookAt(room.transform().position() + vec3{-1.0f, 0, 0});
    Camera& c = cam.addComponent<Camera>();
    c.depth = 2;
    // The same 40 degrees as PreviewZoom::wideFieldOfView, which replaces this value while the gun
    // screen is up.
    c.fieldOfView = 40;
    c.clearFlags = CameraClear::Skybox;
    c.skyTopColor = Color{0.10f, 0.12f, 0.18f, 1};
    c.skyHorizonColor = Color{0.24f, 0.28f, 0.36f, 1};
    c.groundColor = Color{0.08f, 0.09f, 0.12f, 1};
    // Off until the gun screen shows; a camera left on would draw over the main menu's view.
    cam.setActive(false);
    s.camera = &cam;
    return s;
}

// Parallel lists: the map at index i is seen by the camera at index i. MapSelection receives both,
// so neither may gain or lose an entry without the other.
struct MapPreviews {
    std::vector<Ref<GameObject>> maps, cams;
};

// The map as the player will meet it, from its own map data: every shape drawn by the arena's own props
// and materials (with rounder parts and textures made smaller for the small picture), no colliders, one
// renderer per material. Returns the bounds of what was built, in the preview's own space.
std::pair<vec3, vec3> buildMiniature(GameObject& root, const content::MapData& map) {
    // Starts inside out, so the first shape counted sets both corners. If no shape counts, lo.x
    // stays greater than hi.x, which the end of the function uses as its test for an empty map.
    vec3 lo{1e9f}, hi{-1e9f};
    for (const content::MapShape& s : map.shapes) {
        // A shape whose material index is outside the map's list does not count towards the
        // bounds.
        if (s.material < 0 || static_cast<size_t>(s.material) >= map.materials.size()) continue;
        // Skyline beyond the walls is scenery, not the map: the picture frames what can be played.
        if (!s.collider) continue;
        // Half of the longer side is used in both directions, so a wall that is turned a quarter
        // is still covered: one of 20 by 1 reaches 10 along x and along z. This errs on the large
        // side for unturned walls. In height a shape starts at its position and goes up by its
        // size, hence no reach below it.
        const float reach = 0.5f * std::max(s.size.x, s.size.z);
        lo = glm::min(lo, s.position - vec3{reach, 0, reach});
        hi = glm::max(hi, s.position + vec3{reach, s.size.y, reach});
    }
    // Skyline beyond the walls is left out too.
    content::MapData played = map;
    // Works on a copy, so the caller's map keeps its shapes. Shapes without a collider are dropped
    // just when their position lies outside the playable box; decoration inside it stays. With no
    // colliders the box is still inside out and every such shape goes, which leads to the fallback
    // below.
    std::erase_if(played.shapes, [&](const content::MapShape& s) {
        return !s.collider && (s.position.x < lo.x || s.position.x > hi.x || s.position.z < lo.z || s.position.z > hi.z);
    });
    // Ten segments for round parts in place of the default 16: five maps are built up front and
    // seen from far away.
    const std::vector<content::MapBatch> batches = content::mapBatches(played, 10);
    // mapBatches splits a material by shadow mode as well. Previews cast no shadows, so the split
    // has no use here and the parts are gathered again under their material. The ordered map keeps
    // the renderers in material order.
    std::map<int, std::vector<Mesh::Part>> byMaterial;
    for (const content::MapBatch& b : batches)
        byMaterial[b.material].insert(byMaterial[b.material].end(), b.parts.begin(), b.parts.end());
    for (auto& [index, parts] : byMaterial) {
        const content::MapMaterial& m = map.materials[static_cast<size_t>(index)];
        MeshRenderer& r = shape(root, m.name, Mesh::merge(parts, m.name), content::mapMaterial(m, 64), vec3{0});
        // The casting shapes would cost a shadow pass for a picture in which they hardly show.
        r.shadowCastingMode = ShadowCasting::Off;
    }
    // An empty map, or one without colliders, reports a box 20 by 20 and 4 high, so the caller can
    // still aim a camera with sane numbers and not with the 1e9 start values.
    if (byMaterial.empty() || lo.x > hi.x) return {vec3{-10, 0, -10}, vec3{10, 4, 10}};
    return {lo, hi};
}

// Loads the five shop maps and builds a miniature and a camera for each while the menu scene is
// being made, so stepping through the carousel is just a matter of switching objects. Maps and
// cameras start hidden.
MapPreviews buildMapPreviews(Scene& scene) {
    MapPreviews p;
    // The shop's maps 0 to 4, in the order of the main menu's scenes.
    static constexpr const char* kMapFiles[5] = {"arena", "crossmaze", "zombie_land", "desert", "dirt"};
    for (int i = 0; i < 5; ++i) {
        // The index into this list is the shop's number for the map. The names and pick buttons in
        // buildMenus use the same order, so a new map has to go into the same place in both.
        const content::MapData data = content::loadMap(kMapFiles[i]);
        GameObject& map = scene.createObject("Preview " + data.name);
        // Far apart and far below the backdrop, so no camera sees another map.
        map.transform().setPosition({static_cast<float>(i) * 1500.0f - 3000.0f, -600, 2000});
        // The bounds come back in the miniature's own space; the map's world position is added
        // below when the camera is placed.
        const auto [lo, hi] = buildMiniature(map, data);
        map.setActive(false);
        // The reference is kept after the object has been switched off; MapSelection is what turns
        // it on.
        p.maps.push_back(&map);

        // Seen from a high corner, the whole map in the picture.
        const vec3 centre = map.transform().position() + (lo + hi) * 0.5f * vec3{1, 0, 1};
        // Half of the longer side, and never less than 5, so a tiny map does not pull the camera
        // into its walls. A map of 60 by 40 gives 30: the camera stands 31.5 back on both axes and
        // 30 up.
        const float extent = std::max({hi.x - lo.x, hi.z - lo.z, 10.0f}) * 0.5f;
        GameObject& cam = scene.createObject("Preview Camera " + data.name);
        // A three-quarter view low enough to show the walls' faces and the props' sides, aimed under the
        // middle so the map sits above the shop's panel.
        cam.transform().setPosition(centre + vec3{-1.05f, 1.0f, -1.05f} * extent);
        // Aiming below ground level raises the map in the picture. For an extent of 30 the target
        // is 7.5 under the centre.
        cam.transform().lookAt(centre + vec3{0, -0.25f * extent, 0});
        Camera& c = cam.addComponent<Camera>();
        c.depth = 2;
        c.fieldOfView = 48;
        // Scales with the map, so large ones are not cut off. For an extent of 30 the limit is
        // 180, while the far ground corner is about 92 away. It also stays well short of the 1500
        // units to the next preview for maps of ordinary size.
        c.farClipPlane = extent * 6;
        // Gives the camera this map's own sky colours. The overload for render settings is not
        // used here, as those are shared by the whole scene.
        content::applySky(c, data.sky);
        cam.setActive(false);
        p.cams.push_back(&cam);
    }
    return p;
}

// ---- the canvas ----

// The space under the top bar, in the safe area. A dimmed screen dims the whole screen behind it.
constexpr float kTopBarHeight = 80;
// Makes one menu screen as a child of the safe frame, starting 84 units down: the bar's 80 and a
// gap of 4. It is left switched on, and buildMenus hides the screens at its end, so components can
// be wired while everything is active. Screens that show a 3D view behind them pass false for
// `dim`.
GameObject& screenPanel(GameObject& safe, const std::string& name, bool dim = true) {
    GameObject& g = node(safe, name);
    g.addComponent<UiRect>().stretch(0, kTopBarHeight + 4, 0, 0);
    if (dim) backdrop(g, Color{0.03f, 0.04f, 0.06f, 0.55f});
    return g;
}

// A modal card: a veil over the whole screen that takes every tap, the card in the middle of the safe area.
GameObject& dialog(GameObject& canvas, const std::string& name, vec2 size, GameObject** cardOut) {
    // Returns the veil, which is the object to switch on and off, and hands out the card through
    // `cardOut`, which must not be null. The veil starts hidden. It goes in at the current end of
    // the canvas, so the order in which dialogs cover one another is settled at the end of
    // buildMenus.
    GameObject& veil = safeFrame(canvas, name, kShade);
    GameObject& card = box(veil, "Card", {0.5f, 0.5f}, {0, 0}, size, kPanelSolid);
    // Six units high with its centre 3 below the card's top edge, so the strip lies exactly inside
    // the card.
    box(card, "Accent", {0.5f, 0}, {0, 3}, {size.x, 6}, kAccent);
    *cardOut = &card;
    veil.setActive(false);
    return veil;
}

// ---- the settings' controls and display pages ----

// A settings slider row: the setting's name on the left, its value on the right, the track beneath.
struct SliderRow {
    // Both belong to the card's objects in the scene; the row only points at them.
    Slider* slider;
    Text* value;
};

// `at.x` is the row's left edge and `at.y` the middle of its text line, from the card's top left
// with y downwards. The name takes the left 70% of the width and the value the right 30%, which is
// where the centres at 0.35 and 0.85 come from. The value text starts empty and is for the page to
// fill in.
SliderRow sliderRow(GameObject& card, const std::string& name, const std::string& caption, vec2 at, float width, float lo,
                    float hi) {
    label(card, name + "Name", caption, 22, {0, 0}, {at.x + width * 0.35f, at.y}, {width * 0.7f, 32}, TextAnchor::MiddleLeft, kDim);
    Text& value = label(card, name + "Value", "", 22, {0, 0}, {at.x + width * 0.85f, at.y}, {width * 0.3f, 32},
                        TextAnchor::MiddleRight, kText, true);
    GameObject& g = node(card, name);
    rectAt(g, {0, 0}, {at.x + width * 0.5f, at.y + 36}, {width, 40});
    Slider& slider = g.addComponent<Slider>();
    // The range goes in before any listener: a slider reports the change that a new range makes.
    slider.setMinValue(lo);
    slider.setMaxValue(hi);
    return {&slider, &value};
}

// Choices side by side or stacked, one of them on: a toggle group. Each is {object name, caption}.
std::vector<Toggle*> choices(GameObject& card, const std::string& groupName,
                             const std::vector<std::pair<std::string, std::string>>& options, vec2 at, float width,
                             bool stacked) {
    // The returned toggles are in the order of `options`, and callers rely on that to turn an
    // index into a setting. For a row, `width` is the width of one choice: at x = 385 with 155 the
    // centres fall on 462.5 and 617.5. Stacked choices are 56 apart.
    ToggleGroup& group = node(card, groupName).addComponent<ToggleGroup>();
    std::vector<Toggle*> out;
    for (size_t i = 0; i < options.size(); ++i) {
        const float k = static_cast<float>(i);
        const vec2 centre = stacked ? vec2{at.x + width * 0.5f, at.y + k * 56} : vec2{at.x + width * (k + 0.5f), at.y};
        Toggle& t = toggle(card, options[i].first, options[i].second, {0, 0}, centre, width);
        // Joining the group is what makes the choices exclude one another. No listener is attached
        // yet, so joining cannot reach a page's handlers.
        t.group = group;
        out.push_back(&t);
    }
    return out;
}

// Builds the controls page: three columns of rows, each wired to a handler of the ControlsSettings
// on the screen. The controls carry no stored values here; this code sets just their ranges and
// leaves the values to the page. buildMenus later looks for the child called "Card" to add the
// touch layout button.
void buildControlsPage(GameObject& screen, const Ref<AudioSource>& click) {
    using C = ControlSettings;
    GameObject& card = box(screen, "Card", {0.5f, 0.5f}, {60, 40}, {1080, 530}, kPanel);
    ControlsSettings& page = screen.addComponent<ControlsSettings>();
    // Listeners capture this Ref and test it, so a control that reports a change after the page is
    // gone does nothing.
    Ref<ControlsSettings> p = page;
    page.buttonAudioSource = click;
    label(card, "Heading", "CONTROLS", 40, {0.5f, 0}, {0, 44}, {600, 56}, TextAnchor::MiddleCenter, kText, true);

    const float w = 310;
    const float col[3] = {45, 385, 725};
    label(card, "LookHead", "LOOK", 24, {0, 0}, {col[0] + 140, 100}, {280, 36}, TextAnchor::MiddleLeft, kAccent, true);
    // Builds one slider row, stores it in the page's Number and connects it. sliderRow sets the
    // range first and the listener is added afterwards, so setting up the range does not call the
    // handler as if the player had moved the slider. The handler takes no value, hence the float
    // is dropped.
    const auto number = [&](ControlsSettings::Number& n, const char* name, const char* caption, float x, float y, float lo, float hi,
                            void (ControlsSettings::*handler)()) {
        const SliderRow row = sliderRow(card, name, caption, {x, y}, w, lo, hi);
        n.slider = row.slider;
        n.valueText = row.value;
        row.slider->onValueChanged.addListener([p, handler](float) { if (p) (p.get()->*handler)(); });
    };
    number(page.lookScaleX, "LookScaleX", "Horizontal speed", col[0], 145, C::kLookScaleMin, C::kLookScaleMax,
           &ControlsSettings::SetLookScaleX);
    number(page.lookScaleY, "LookScaleY", "Vertical speed", col[0], 230, C::kLookScaleMin, C::kLookScaleMax,
           &ControlsSettings::SetLookScaleY);
    number(page.fieldOfView, "FieldOfView", "Field of view", col[0], 315, static_cast<float>(C::kFieldOfViewMin),
           static_cast<float>(C::kFieldOfViewMax), &ControlsSettings::SetFieldOfView);
    // The range was cast from the settings' own limits; with whole numbers on, the player steps
    // through full degrees.
    page.fieldOfView.slider->setWholeNumbers(true);
    Toggle& invert = toggle(card, "InvertLook", "Invert vertical look", {0, 0}, {col[0] + w * 0.5f, 420}, w);
    invert.onValueChanged.addListener([p](bool) { if (p) p->SetInvertLook(); });
    page.invertLookToggle = invert;

    label(card, "ButtonsHead", "BUTTONS", 24, {0, 0}, {col[1] + 140, 100}, {280, 36}, TextAnchor::MiddleLeft, kAccent, true);
    label(card, "CrouchName", "Crouch", 22, {0, 0}, {col[1] + 60, 145}, {120, 32}, TextAnchor::MiddleLeft, kDim);
    const std::vector<Toggle*> crouch =
        choices(card, "CrouchGroup", {{"CrouchHold", "Hold"}, {"CrouchToggle", "Toggle"}}, {col[1], 185}, w * 0.5f, false);
    label(card, "AimName", "Aim", 22, {0, 0}, {col[1] + 60, 235}, {120, 32}, TextAnchor::MiddleLeft, kDim);
    const std::vector<Toggle*> aim =
        choices(card, "AimGroup", {{"AimHold", "Hold"}, {"AimToggle", "Toggle"}}, {col[1], 275}, w * 0.5f, false);
    // Changing the choice in a group reports twice, off for the old toggle and on for the new.
    // Acting on `on` alone gives one call per choice. Index 0 is Hold and 1 is Toggle, as listed
    // in the two calls above.
    for (int i = 0; i < 2; ++i) {
        const bool isToggle = i == 1;
        crouch[static_cast<size_t>(i)]->onValueChanged.addListener([p, isToggle](bool on) { if (on && p) p->SetCrouchToggle(isToggle); });
        aim[static_cast<size_t>(i)]->onValueChanged.addListener([p, isToggle](bool on) { if (on && p) p->SetAimToggle(isToggle); });
    }
    page.crouchHoldToggle = crouch[0];
    page.crouchToggleToggle = crouch[1];
    page.aimHoldToggle = aim[0];
    page.aimToggleToggle = aim[1];
    label(card, "PadHead", "GAMEPAD", 24, {0, 0}, {col[1] + 140, 330}, {280, 36}, TextAnchor::MiddleLeft, kAccent, true);
    number(page.padDeadZone, "PadDeadZone", "Stick dead zone", col[1], 370, C::kPadDeadZoneMin, C::kPadDeadZoneMax,
           &ControlsSettings::SetPadDeadZone);
    number(page.padLookSpeed, "PadLookSpeed", "Look speed", col[1], 450, C::kPadLookSpeedMin, C::kPadLookSpeedMax,
           &ControlsSettings::SetPadLookSpeed);

    label(card, "GyroHead", "GYRO AIM", 24, {0, 0}, {col[2] + 140, 100}, {280, 36}, TextAnchor::MiddleLeft, kAccent, true);
    // Starts empty, beside the heading; the page writes into it when there is something to say
    // about the gyro.
    page.gyroNote = &label(card, "GyroNote", "", 20, {0, 0}, {col[2] + 225, 100}, {170, 36}, TextAnchor::MiddleRight, kAccent);
    const std::vector<Toggle*> gyro = choices(
        card, "GyroGroup", {{"GyroOff", "Off"}, {"GyroWhileAiming", "While aiming"}, {"GyroWhileButton", "While button held"}},
        {col[2], 150}, w, true);
    // The position in the list is the value handed to SetGyroAim: 0 off, 1 while aiming, 2 while
    // the button is held. Reordering the captions would change what they store.
    for (int mode = 0; mode < 3; ++mode)
        gyro[static_cast<size_t>(mode)]->onValueChanged.addListener([p, mode](bool on) { if (on && p) p->SetGyroAim(mode); });
    page.gyroOffToggle = gyro[0];
    page.gyroWhileAimingToggle = gyro[1];
    page.gyroWhileButtonToggle = gyro[2];
    number(page.gyroSpeed, "GyroSpeed", "Gyro speed", col[2], 315, C::kGyroSpeedMin, C::kGyroSpeedMax, &ControlsSettings::SetGyroSpeed);
    // Just the heading. Its button opens the layout editor, which does not exist yet, so
    // buildMenus adds it under this heading later.
    label(card, "TouchHead", "TOUCH", 24, {0, 0}, {col[2] + 140, 400}, {280, 36}, TextAnchor::MiddleLeft, kAccent, true);
}

// Builds the display page in the same way as the controls page: toggles report to a
// DisplaySettings on the screen through a checked Ref, and the page fills in the current choices.
void buildDisplayPage(GameObject& screen, const Ref<AudioSource>& click) {
    GameObject& card = box(screen, "Card", {0.5f, 0.5f}, {60, 40}, {1080, 530}, kPanel);
    DisplaySettings& page = screen.addComponent<DisplaySettings>();
    Ref<DisplaySettings> p = page;
    page.buttonAudioSource = click;
    label(card, "Heading", "DISPLAY", 40, {0.5f, 0}, {0, 44}, {600, 56}, TextAnchor::MiddleCenter, kText, true);

    const float w = 300;
    const float col[3] = {50, 390, 730};
    label(card, "CrosshairHead", "CROSSHAIR", 24, {0, 0}, {col[0] + 140, 110}, {280, 36}, TextAnchor::MiddleLeft, kAccent, true);
    const std::vector<Toggle*> colours = choices(
        card, "CrosshairGroup",
        {{"CrosshairWhite", "White"}, {"CrosshairGreen", "Green"}, {"CrosshairYellow", "Yellow"}, {"CrosshairMagenta", "Magenta"}},
        {col[0], 170}, w, true);
    // The loop index is both the place in the list above and the colour's number for
    // SetCrosshairColor and crosshairTint. The captions must therefore follow that numbering, and
    // there must be as many of them as kCrosshairColorCount.
    for (int i = 0; i < ControlSettings::kCrosshairColorCount; ++i) {
        Toggle& t = *colours[static_cast<size_t>(i)];
        // The check mark shows the colour itself; white keeps the accent so it stands out on its box.
        if (i != ControlSettings::CrosshairWhite) t.graphic->color = ControlSettings::crosshairTint(i);
        t.onValueChanged.addListener([p, i](bool on) { if (on && p) p->SetCrosshairColor(i); });
        page.crosshairToggles[i] = t;
    }
    GameObject& previewBox = box(card, "CrosshairPreviewBox", {0, 0}, {col[0] + 60, 440}, {100, 100}, Color{0.20f, 0.24f, 0.28f, 1});
    // A plain "+" stands in for the crosshair. The page holds the text so it can show the chosen
    // colour on it.
    page.crosshairPreview = &label(previewBox, "CrosshairPreview", "+", 64, {0.5f, 0.5f}, {0, -4}, {100, 100});
    label(card, "CrosshairPreviewNote", "How the crosshair looks in a match.", 20, {0, 0}, {col[0] + 230, 440}, {220, 90},
          TextAnchor::MiddleLeft, kDim);

    label(card, "FrameRateHead", "FRAME RATE", 24, {0, 0}, {col[1] + 140, 110}, {280, 36}, TextAnchor::MiddleLeft, kAccent, true);
    const std::vector<Toggle*> caps = choices(
        card, "FrameRateGroup", {{"FrameRate30", "30 fps"}, {"FrameRate60", "60 fps"}, {"FrameRateUnlimited", "Unlimited"}},
        {col[1], 170}, w, true);
    // The caps are named constants and not list positions, so the captions are matched to them
    // here. Each listener captures its own copy of the value.
    const int capIds[3] = {ComfortSettings::Cap30, ComfortSettings::Cap60, ComfortSettings::Unlimited};
    for (int i = 0; i < 3; ++i) {
        const int cap = capIds[i];
        caps[static_cast<size_t>(i)]->onValueChanged.addListener([p, cap](bool on) { if (on && p) p->SetFrameRateCap(cap); });
    }
    page.cap30Toggle = caps[0];
    page.cap60Toggle = caps[1];
    page.unlimitedToggle = caps[2];

    label(card, "BatteryHead", "BATTERY", 24, {0, 0}, {col[2] + 140, 110}, {280, 36}, TextAnchor::MiddleLeft, kAccent, true);
    Toggle& saver = toggle(card, "BatterySaver", "Battery saver", {0, 0}, {col[2] + w * 0.5f, 170}, w);
    saver.onValueChanged.addListener([p](bool) { if (p) p->SetBatterySaver(); });
    page.batterySaverToggle = saver;
    label(card, "BatteryNote", "Keeps to 30 frames a second and draws the 3D view a little softer, so the phone stays cool.",
          20, {0, 0}, {col[2] + w * 0.5f, 260}, {w, 110}, TextAnchor::UpperLeft, kDim);
}

// The touch layout editor: the whole screen, the controls where a match puts them, and a bar of tools
// near the top that the controls keep clear of.
TouchLayoutEditor& buildTouchLayoutEditor(GameObject& editorObj, const Ref<AudioSource>& click,
                                          const std::function<void()>& done) {
    // An almost neutral, opaque backdrop that hides the menus behind the editor.
    Image& back = editorObj.addComponent<Image>();
    back.color = Color{0.10f, 0.13f, 0.17f, 1};
    // A horizon and a crosshair, so the controls are seen against something like a match.
    box(editorObj, "Horizon", {0.5f, 0.5f}, {0, 90}, {2000, 2}, Color{1, 1, 1, 0.08f}).getComponent<Image>()->raycastTarget = false;
    label(editorObj, "Crosshair", "+", 40, {0.5f, 0.5f}, {0, 0}, {60, 60}, TextAnchor::MiddleCenter, Color{1, 1, 1, 0.5f});
    // With the bar's top edge at 125 its centre lies at 125 + 75 = 200, and it ends at 275.
    const vec2 barSize{720, 150};
    // Below the ad banner's strip (100 units of the menus' canvas, never more than 125 of this one on any
    // shape), so RESET and DONE are never under it.
    GameObject& bar = box(editorObj, "Tools", {0.5f, 0}, {0, 125 + barSize.y * 0.5f}, barSize, kPanel);
    box(bar, "Accent", {0.5f, 1}, {0, -3}, {barSize.x, 6}, kAccent);
    TouchLayoutEditor& editor = editorObj.addComponent<TouchLayoutEditor>();
    Ref<TouchLayoutEditor> e = editor;
    // The editor gets the bar's own rect, so a bar that is moved or resized takes the kept-clear
    // area with it.
    editor.keepClear = bar.getComponent<UiRect>();
    editor.highlight = kAccent;
    editor.buttonAudioSource = click;
    editor.selectedText = &label(bar, "Selected", "", 22, {0, 0}, {220, 38}, {400, 40}, TextAnchor::MiddleLeft, kText, true);
    // No click sound is passed for RESET, since the editor has its own source below its wiring,
    // while DONE runs the caller's plain screen switch and needs the button to play it.
    button(bar, "Reset", "RESET", {1, 0}, {-215, 38}, {150, 56}, kButton, [e] { if (e) e->ResetLayout(); }, nullptr, 22);
    button(bar, "Done", "DONE", {1, 0}, {-70, 38}, {120, 56}, kAccent, done, click, 22);
    label(bar, "SizeName", "SIZE", 20, {0, 0}, {50, 105}, {70, 32}, TextAnchor::MiddleLeft, kDim, true);
    GameObject& sizeObj = node(bar, "Size");
    rectAt(sizeObj, {0, 0}, {185, 105}, {180, 40});
    Slider& size = sizeObj.addComponent<Slider>();
    // The range is set before the listener is added, so SetSize is not called while the bar is
    // still being built. The opacity slider below follows the same order.
    size.setMinValue(TouchLayoutStore::kMinSize);
    size.setMaxValue(TouchLayoutStore::kMaxSize);
    size.onValueChanged.addListener([e](float) { if (e) e->SetSize(); });
    editor.sizeSlider = size;
    editor.sizeText = &label(bar, "SizeValue", "", 22, {0, 0}, {315, 105}, {70, 32}, TextAnchor::MiddleCenter, kText, true);
    label(bar, "OpacityName", "OPACITY", 20, {0, 0}, {420, 105}, {110, 32}, TextAnchor::MiddleLeft, kDim, true);
    GameObject& opacityObj = node(bar, "Opacity");
    rectAt(opacityObj, {0, 0}, {565, 105}, {160, 40});
    Slider& opacity = opacityObj.addComponent<Slider>();
    opacity.setMinValue(TouchLayoutStore::kMinOpacity);
    opacity.setMaxValue(TouchLayoutStore::kMaxOpacity);
    opacity.onValueChanged.addListener([e](float) { if (e) e->SetOpacity(); });
    editor.opacitySlider = opacity;
    editor.opacityText = &label(bar, "OpacityValue", "", 22, {0, 0}, {683, 105}, {66, 32}, TextAnchor::MiddleCenter, kText, true);
    return editor;
}

// Builds the whole menu scene in one pass: lights, camera and sound, then the backdrop and
// showrooms, then the canvas with its screens and dialogs, and last the draw order. Objects are
// made before the components that need them are wired, so handlers refer to one another through
// Refs. Screens stay active while they are built and are hidden at the end.
void buildMenus(Scene& scene) {
    World& world = scene.world();
    RenderSettings& rs = RenderSystem::of(world).settings();
    // Fog is off for the menu itself. Colour and density are set all the same, so they are ready
    // for whoever turns it on.
    rs.fog = false;
    rs.fogColor = Color{0.55f, 0.62f, 0.58f, 1};
    rs.fogDensity = 0.006f;  // the foggy map's preview: its whole miniature still shows
    rs.ambientLight = Color{0.45f, 0.48f, 0.55f, 1};

    GameObject& sun = scene.createObject("Sun");
    sun.transform().setEulerAngles({48, 35, 0});
    sun.addComponent<Light>().intensity = 0.95f;

    GameObject& camObj = scene.createObject("Main Camera");
    camObj.setTag("MainCamera");
    // World coordinates beside the yard, which stands at x = 600. This is the still view used when
    // no camera path is running.
    camObj.transform().setPosition({585, 9, -14});
    camObj.transform().lookAt({600, 1, 14});
    Camera& cam = camObj.addComponent<Camera>();
    cam.farClipPlane = 400;
    camObj.addComponent<AudioListener>();
    // Carries the camera along the backdrop's paths; MainMenu receives it as `cam` further down.
    PathFollower& follower = camObj.addComponent<PathFollower>();
    follower.speed = 3.0f;

    // Sound: the click of every button and the music; settings switch their objects.
    GameObject& clickObj = scene.createObject("ButtonClick");
    AudioSource& click = clickObj.addComponent<AudioSource>();
    click.clip = synth::clip(synth::SoundId::UiClick);
    click.volume = 0.8f;
    GameObject& musicObj = scene.createObject("Music");
    AudioSource& music = musicObj.addComponent<AudioSource>();
    music.clip = synth::clip(synth::SoundId::Music);
    music.loop = true;
    music.playOnAwake = true;
    // On the music bus, apart from the sound effects, so the two can be mixed separately.
    music.bus = AudioBus::Music;
    music.volume = 0.45f;
    // Copies of this Ref go into the button handlers, which outlive this function's local names.
    Ref<AudioSource> clickRef = click;

    BackdropSet backdrop = buildBackdrop(scene);
    GunShowroom gunRoom = buildGunShowroom(scene);
    MapPreviews previews = buildMapPreviews(scene);

    scene.createObject("Energy").addComponent<EnergyBar>();

    GameObject& canvas = scene.createObject("Canvas");
    menuCanvas(canvas);
    // The screens and the top bar: in the safe area, their backdrops under the whole screen.
    GameObject& safe = safeFrame(canvas, "SafeFrame");

    // Switching screens: the button clicks, then one screen goes and another comes.
    const auto go = [](Ref<GameObject> from, Ref<GameObject> to) {
        return [from, to] {
            if (from) from->setActive(false);
            if (to) to->setActive(true);
        };
    };

    // ---- top bar ----
    GameObject& bar = fill(safe, "TopBar", Color{0.05f, 0.06f, 0.09f, 0.88f});
    {
        // fill() stretched the bar over the whole safe area. Here both anchors go to the top edge,
        // and the pivot at the top makes the height extend downwards. A sizeDelta of 0 across
        // means as wide as the anchors span.
        UiRect& r = *bar.getComponent<UiRect>();
        r.anchorMin = {0, 0};
        r.anchorMax = {1, 0};
        r.pivot = {0.5f, 0};
        r.anchoredPosition = {0, 0};
        r.sizeDelta = {0, kTopBarHeight};
    }
    box(bar, "Underline", {0.5f, 1}, {0, -2}, {2000, 4}, kAccent);
    GameObject& avatar = box(bar, "Avatar", {0, 0.5f}, {60, 0}, {54, 54}, kAccent);
    avatar.getComponent<Image>()->sprite = textures::circle(128);
    TopBarScript& topBar = bar.addComponent<TopBarScript>();
    const Ref<TopBarScript> barRef = topBar;
    // The name keeps left of the banner, which the ads put at the top centre.
    topBar.nameText = &label(bar, "Name", "", 30, {0, 0.5f}, {207, 0}, {210, 60}, TextAnchor::MiddleLeft, kText, true);
    // The name stays on one line and may run past its rect, so FitText can measure its full width
    // and shrink the font until it fits.
    topBar.nameText->horizontalOverflow = Text::HorizontalOverflow::Overflow;
    bar.addComponent<FitText>().text = topBar.nameText;
    GameObject& coin = box(bar, "Coin", {1, 0.5f}, {-260, 0}, {44, 44}, Color{1.0f, 0.80f, 0.20f, 1});
    coin.getComponent<Image>()->sprite = textures::circle(128);
    topBar.cashText = &label(bar, "Cash", "", 32, {1, 0.5f}, {-130, 0}, {200, 60}, TextAnchor::MiddleLeft, kText, true);
    // Under the bar: says when progress cannot be saved, empty otherwise.
    bar.addComponent<ProfileSaveNotice>().text =
        &label(bar, "SaveNotice", "", 18, {0.5f, 1}, {0, 17}, {1000, 28}, TextAnchor::MiddleCenter, Color{1.0f, 0.78f, 0.30f, 1});

    // ---- dialogs that several screens share (made first, drawn last: moved to the end below) ----
    GameObject* infoCard = nullptr;
    GameObject& infoVeil = dialog(canvas, "InfoDialog", {680, 300}, &infoCard);
    // The component sits on an object of its own and not on the veil. The veil is switched off
    // while the dialog is closed, and the component must stay active to be able to open it.
    GameObject& infoObj = scene.createObject("InfoDialoge");
    InfoDialoge& info = infoObj.addComponent<InfoDialoge>();
    info.infoDialogeMenu = infoVeil;
    info.infoText = &label(*infoCard, "Message", "", 28, {0.5f, 0}, {0, 110}, {620, 140});
    Ref<InfoDialoge> infoRef = info;
    button(*infoCard, "OK", "OK", {0.5f, 1}, {0, -60}, {240, 76}, kAccent, [infoRef] { if (infoRef) infoRef->HideDialoges(); },
           clickRef);

    // ---- main panel ----
    GameObject& main = screenPanel(safe, "MainPanel", false);
    // MainMenu is on the panel, so it is enabled and disabled with it. Its fields are filled in at
    // the very end, once the objects they name exist.
    MainMenu& mm = main.addComponent<MainMenu>();
    Ref<MainMenu> mmRef = mm;
    label(main, "Title", "ZENTRA", 92, {0, 0}, {330, 70}, {560, 110}, TextAnchor::MiddleLeft, kText, true);
    label(main, "Tagline", "HOLD THE ARENA", 26, {0, 0}, {330, 135}, {560, 40}, TextAnchor::MiddleLeft, kAccent, true);

    // ---- level selection ----
    GameObject& levelScreen = screenPanel(safe, "LevelSelection");
    LevelSelect& ls = levelScreen.addComponent<LevelSelect>();
    Ref<LevelSelect> lsRef = ls;
    GameObject& modePage = node(levelScreen, "ModePage");
    modePage.addComponent<UiRect>().stretch();
    label(modePage, "Heading", "CHOOSE YOUR STORY", 40, {0.5f, 0}, {0, 120}, {900, 60}, TextAnchor::MiddleCenter, kText, true);
    const char* lineNames[2] = {"BLACK HARBOUR", "OPERATION DUSK"};
    const char* lineBlurbs[2] = {"Take the harbour district back from the terrorists.",
                                 "Find out what broke loose at the desert outpost."};
    // Two cards side by side, 540 apart and 480 wide, which leaves a gap of 60.
    for (int line = 0; line < 2; ++line) {
        const float x = line == 0 ? -270.0f : 270.0f;
        GameObject& card = box(modePage, std::string("Story") + std::to_string(line + 1), {0.5f, 0.5f}, {x, 50}, {480, 330}, kCard);
        box(card, "Band", {0.5f, 0}, {0, 4}, {480, 8}, line == 0 ? kAccent : Color{0.30f, 0.65f, 1.0f, 1});
        label(card, "Name", lineNames[line], 34, {0.5f, 0}, {0, 70}, {440, 50}, TextAnchor::MiddleCenter, kText, true);
        label(card, "Blurb", lineBlurbs[line], 22, {0.5f, 0}, {0, 140}, {420, 70}, TextAnchor::MiddleCenter, kDim);
        // SetMap counts the story lines from 1, the loop from 0.
        const int value = line + 1;
        Ref<GameObject> modeOff = modePage;
        // The choice page is hidden before SetMap runs, so the page of levels that follows does
        // not appear over it.
        button(card, "Play", "PLAY", {0.5f, 1}, {0, -60}, {260, 76}, kAccent, [lsRef, value, modeOff] {
            if (modeOff) modeOff->setActive(false);
            if (lsRef) lsRef->SetMap(value);
        });
    }

    // Briefing shown before a level starts.
    GameObject* briefCard = nullptr;
    GameObject& briefing = dialog(canvas, "Briefing", {820, 470}, &briefCard);
    // Sits on the dialog's veil, so it is inactive while the briefing is closed. That is why the
    // level buttons open the dialog first and set the objective afterwards.
    LevelObjective& objective = briefing.addComponent<LevelObjective>();
    objective.missionCounterText = &label(*briefCard, "Mission", "", 38, {0.5f, 0}, {0, 50}, {760, 56}, TextAnchor::MiddleCenter, kAccent, true);
    Text& objectiveLabel = label(*briefCard, "Objective", "", 26, {0.5f, 0}, {0, 150}, {740, 120}, TextAnchor::MiddleCenter);
    // The objective is typed out letter by letter: the typer writes into the label, and
    // LevelObjective talks to the typer and not to the text.
    TextTyper& typer = objectiveLabel.gameObject().addComponent<TextTyper>();
    typer.textt = objectiveLabel;
    typer.letterPause = 0.03f;
    objective.objectiveText = typer;
    objective.expText = &label(*briefCard, "Exp", "", 26, {0.5f, 0}, {-250, 260}, {240, 44}, TextAnchor::MiddleCenter, kDim, true);
    objective.levelCashText = &label(*briefCard, "Cash", "", 26, {0.5f, 0}, {0, 260}, {240, 44}, TextAnchor::MiddleCenter, kDim, true);
    objective.energyCost = &label(*briefCard, "Energy", "", 26, {0.5f, 0}, {250, 260}, {240, 44}, TextAnchor::MiddleCenter, kDim, true);
    // The level waiting behind the open briefing. It is shared between the level buttons, which
    // write it, and START, which reads it, and it must outlive this function, hence the shared
    // pointer. The 0 is replaced before START can be reached, since the level buttons are what
    // open this dialog.
    auto pendingLevel = std::make_shared<int>(0);
    Ref<GameObject> briefingRef = briefing;
    Ref<LevelObjective> objectiveRef = objective;
    button(*briefCard, "Start", "START MISSION", {0.5f, 1}, {140, -64}, {320, 80}, kAccent, [lsRef, pendingLevel] {
        if (lsRef) lsRef->LoadLevel(*pendingLevel);
    });
    // Typing is stopped before the dialog goes off, while its objects are still active, so it does
    // not carry on behind the closed card.
    button(*briefCard, "Back", "BACK", {0.5f, 1}, {-200, -64}, {220, 80}, kButton, [briefingRef, objectiveRef] {
        if (objectiveRef) objectiveRef->StopTexting();
        if (briefingRef) briefingRef->setActive(false);
    }, clickRef);

    // One page of level buttons per story line.
    const GameData& data = GameData::shared();
    GameObject* pages[2] = {nullptr, nullptr};
    std::vector<Ref<GameObject>> levelButtons[2];
    Text* difficultyLabels[2] = {nullptr, nullptr};
    for (int line = 0; line < 2; ++line) {
        // One page per story, both under the level screen. LevelSelect gets them as storyOne and
        // storyTwo and decides which is shown.
        GameObject& page = node(levelScreen, line == 0 ? "StoryOne" : "StoryTwo");
        page.addComponent<UiRect>().stretch();
        pages[line] = &page;
        label(page, "Heading", lineNames[line], 40, {0.5f, 0}, {0, 125}, {700, 60}, TextAnchor::MiddleCenter, kText, true);
        // The layout has room for two rows of five, so a story with more objectives shows its
        // first ten.
        const size_t levels = std::min<size_t>(line == 0 ? data.levelObjectives_StoryOne.size()
                                                         : data.levelObjectives_StoryTwo.size(), 10);
        for (size_t k = 0; k < levels; ++k) {
            // Columns 170 apart around the middle, from -340 to 340, and rows at -60 and 90. Level
            // 8 has k = 7: column 2 at x = 0 and row 1 at y = 90.
            const float x = -340.0f + static_cast<float>(k % 5) * 170.0f;
            const float y = -60.0f + static_cast<float>(k / 5) * 150.0f;
            const int index = static_cast<int>(k);
            // The handler keeps two countings apart: LoadLevel wants the level from 1,
            // SetObjectiveIndex the entry from 0. Tapping the first button stores 1 and shows
            // objective 0. The briefing is switched on in between, so its objective and typer are
            // on an active object when the text starts.
            Button& b = button(page, "Level" + std::to_string(k + 1), std::to_string(k + 1), {0.5f, 0.5f}, {x, y}, {140, 120},
                               kCard, [briefingRef, objectiveRef, pendingLevel, index] {
                                   *pendingLevel = index + 1;
                                   if (briefingRef) briefingRef->setActive(true);
                                   if (objectiveRef) objectiveRef->SetObjectiveIndex(index);
                               }, clickRef, 44);
            // The lock goes first among the children: the screen finds it there.
            GameObject& lock = box(b.gameObject(), "Lock", {0.5f, 0.5f}, {0, 0}, {140, 120}, Color{0.02f, 0.03f, 0.05f, 0.78f});
            lock.transform().setSiblingIndex(0);
            label(lock, "Icon", "LOCKED", 20, {0.5f, 1}, {0, -18}, {130, 30}, TextAnchor::MiddleCenter, kDim, true);
            // Kept in level order, because LevelSelect goes by the position in this list.
            levelButtons[line].push_back(&b.gameObject());
        }
        difficultyLabels[line] = &label(page, "Difficulty", "", 26, {0.5f, 1}, {-150, -70}, {360, 50}, TextAnchor::MiddleCenter, kAccent, true);
        // Made with an empty handler, which button() skips. The picker it opens comes later, so
        // the real listener is added below, found by this object name. That listener plays the
        // click itself, which is why null is passed here, unlike for STORIES.
        button(page, "ChangeDifficulty", "DIFFICULTY", {0.5f, 1}, {150, -70}, {240, 70}, kButton, {}, nullptr);
        button(page, "Lines", "STORIES", {0, 1}, {130, -70}, {200, 70}, kButton, {}, clickRef);
    }
    // The difficulty picker.
    GameObject* pickerCard = nullptr;
    GameObject& pickerVeil = dialog(canvas, "DifficultyPicker", {520, 470}, &pickerCard);
    label(*pickerCard, "Heading", "DIFFICULTY", 34, {0.5f, 0}, {0, 50}, {480, 50}, TextAnchor::MiddleCenter, kText, true);
    GameObject& diffGroupObj = node(*pickerCard, "Group");
    // Toggles in this group are numbered like the names below, 0 for Easy to 3 for Impossible, and
    // that number is what SetGameDifficulty receives.
    ToggleGroup& diffGroup = diffGroupObj.addComponent<ToggleGroup>();
    const char* diffNames[4] = {"Easy", "Medium", "Hard", "Impossible"};
    Toggle* diffToggles[4];
    for (int d = 0; d < 4; ++d) {
        Toggle& t = toggle(*pickerCard, std::string(diffNames[d]), diffNames[d], {0.5f, 0}, {0, 120.0f + static_cast<float>(d) * 66.0f}, 300);
        t.group = diffGroup;
        // Medium is the choice until the stored one is read when the picker opens. It is set
        // without a report, though the listener comes later anyway, so nothing is saved while the
        // scene is built.
        t.setIsOnWithoutNotify(d == 1);
        t.onValueChanged.addListener([lsRef, d](bool on) {
            if (on && lsRef) lsRef->SetGameDifficulty(d);
        });
        // The choice already on keeps its value when tapped; choosing it again closes the picker all the same.
        Ref<Toggle> self = t;
        t.onClick.addListener([lsRef, self, d] {
            if (lsRef && self && self->isOn()) lsRef->SetGameDifficulty(d);
        });
        diffToggles[d] = &t;
    }
    Ref<GameObject> pickerRef = pickerVeil;
    button(*pickerCard, "Back", "BACK", {0.5f, 1}, {0, -50}, {220, 64}, kButton, go(pickerRef, nullptr), clickRef);
    // The raw array ends with this function, while the listeners below live as long as their
    // buttons. They get a copy as Refs.
    std::vector<Ref<Toggle>> pickerToggles(diffToggles, diffToggles + 4);
    Ref<GameObject> modeRef = modePage;
    for (int line = 0; line < 2; ++line) {
        GameObject& page = *pages[line];
        Ref<GameObject> pageRef = page;
        // Looks up the button made in the loop above by its name; the result is used unchecked, so
        // both names have to stay the same.
        page.transform().find("ChangeDifficulty")->gameObject().getComponent<Button>()->onClick.addListener([pickerRef, clickRef, pickerToggles] {
            if (clickRef && clickRef->isActiveAndEnabled()) clickRef->play();
            // The picker opens on the stored difficulty.
            const int stored = PlayerPrefsManager::GetGameDifficulty();
            // Set without a report, because a report would call SetGameDifficulty and act as if
            // the player had already chosen. A stored number that matches none of the toggles
            // leaves the picker as it was.
            for (size_t d = 0; d < pickerToggles.size(); ++d)
                if (pickerToggles[d] && static_cast<int>(d) == stored) pickerToggles[d]->setIsOnWithoutNotify(true);
            if (pickerRef) pickerRef->setActive(true);
        });
        // STORIES returns from a page of levels to the choice of story. The click has been played
        // by the button's own listener.
        page.transform().find("Lines")->gameObject().getComponent<Button>()->onClick.addListener([pageRef, modeRef] {
            if (pageRef) pageRef->setActive(false);
            if (modeRef) modeRef->setActive(true);
        });
    }
    modePage.setActive(false);  // the screen shows it while no line is chosen
    ls.modeSelection = modePage;
    // From here on LevelSelect is given the objects built above. The lists and toggles are in the
    // order of the stories, levels and difficulties used in the loops.
    ls.storyOne = *pages[0];
    ls.storyTwo = *pages[1];
    ls.levelsOfStoryOne = levelButtons[0];
    ls.levelsOfStoryTwo = levelButtons[1];
    ls.topBar = topBar;
    ls.gameDifficultyScreen = pickerVeil;
    ls.easyToggle = diffToggles[0];
    ls.mediumToggle = diffToggles[1];
    ls.HardToggle = diffToggles[2];
    ls.ImpossibleToggle = diffToggles[3];
    ls.difficultyText_One = difficultyLabels[0];
    ls.difficultyText_Two = difficultyLabels[1];
    ls.buttonAudioSource = click;
    ls.infoDialoge = info;

    // ---- gun selection ----
    GameObject& gunScreen = screenPanel(safe, "GunSelection", false);
    GearSelection& gear = gunScreen.addComponent<GearSelection>();
    Ref<GearSelection> gearRef = gear;
    // Ties the gun camera to this screen. No handler has to remember to switch it off, whichever
    // way the player leaves.
    gunScreen.addComponent<ShownWith>().targets = {gunRoom.camera};
    // An almost clear image over the part of the screen where the gun appears. It cannot be seen
    // but still receives the drag.
    GameObject& dragArea = box(gunScreen, "DragArea", {1, 0.5f}, {-330, -60}, {640, 380}, Color{0, 0, 0, 0.001f});
    RotateObject& rotate = dragArea.addComponent<RotateObject>();
    // The drag turns the turntable and not the gun, so the angle is kept while the player steps
    // from one gun to the next.
    rotate.whatToRotate = &gunRoom.turntable->transform();
    rotate.smoothing = 0.5f;
    Turntable& spin = gunRoom.turntable->addComponent<Turntable>();
    // Gives the slow spin a way to see the drag, so that it pauses while the player turns the
    // model.
    spin.drag = rotate;
    GameObject& gunCard = box(gunScreen, "InfoCard", {0, 0.5f}, {270, 40}, {440, 500}, kPanel);
    const char* gunNames[5] = {"VIPER .45", "RANGER AR", "BULLDOG 12G", "HORNET SMG", "LONGSHOT"};
    const char* gunBlurbs[5] = {"Light sidearm. Quick to draw.", "Reliable all-rounder rifle.", "Devastating up close.",
                                "Sprays fast, handles light.", "One shot, one kill."};
    std::vector<Ref<GameObject>> gunInfos;
    for (int i = 0; i < 5; ++i) {
        GameObject& infoPanel = node(gunCard, std::string("Info") + std::to_string(i));
        // Insets of 20 at the sides and top and 300 at the bottom leave 180 of the card's 500 for
        // the name and blurb. The stat bars begin below, around y = 210.
        infoPanel.addComponent<UiRect>().stretch(20, 20, 20, 300);
        label(infoPanel, "Name", gunNames[i], 36, {0.5f, 0}, {0, 40}, {400, 50}, TextAnchor::MiddleCenter, kText, true);
        label(infoPanel, "Blurb", gunBlurbs[i], 22, {0.5f, 0}, {0, 100}, {400, 60}, TextAnchor::MiddleCenter, kDim);
        infoPanel.setActive(false);
        gunInfos.push_back(&infoPanel);
    }
    Image* stats[3];
    const char* statNames[3] = {"DAMAGE", "ACCURACY", "FIRE RATE"};
    // Damage, accuracy and fire rate, 56 apart. The bars are filled images growing from the left,
    // so GearSelection shows a value by its fill amount and the rect stays as it is.
    for (int k = 0; k < 3; ++k) {
        const float y = 210.0f + static_cast<float>(k) * 56.0f;
        label(gunCard, std::string(statNames[k]), statNames[k], 20, {0, 0}, {90, y}, {150, 30}, TextAnchor::MiddleLeft, kDim, true);
        GameObject& track = box(gunCard, std::string(statNames[k]) + " Track", {0, 0}, {290, y}, {240, 18}, Color{1, 1, 1, 0.12f});
        GameObject& barObj = node(track, "Fill");
        barObj.addComponent<UiRect>().stretch();
        Image& img = barObj.addComponent<Image>();
        img.color = kAccent;
        img.type = Image::Type::Filled;
        img.fillMethod = Image::FillMethod::Horizontal;
        img.fillOrigin = Image::OriginLeft;
        stats[k] = &img;
    }
    GameObject& gunLock = label(gunCard, "Lock", "LOCKED", 26, {0.5f, 1}, {-110, -130}, {200, 44}, TextAnchor::MiddleCenter,
                                Color{1, 0.4f, 0.35f, 1}, true).gameObject();
    GameObject& gunPriceTag = box(gunCard, "PriceTag", {0.5f, 1}, {100, -130}, {190, 48}, kCard);
    Text& gunPrice = label(gunPriceTag, "Price", "", 28, {0.5f, 0.5f}, {0, 0}, {180, 44}, TextAnchor::MiddleCenter,
                           Color{1.0f, 0.82f, 0.25f, 1}, true);
    // BUY and SELECT pass no click sound, like the arrows below: GearSelection has the click
    // source and these go through its own methods.
    Button& gunBuy = button(gunCard, "Buy", "BUY", {0.5f, 1}, {-105, -56}, {200, 76}, kGood, [gearRef] { if (gearRef) gearRef->BuyCharacter(); });
    Button& gunSelect = button(gunCard, "Select", "SELECT", {0.5f, 1}, {105, -56}, {200, 76}, kAccent, [gearRef] {
        if (gearRef) gearRef->SelectCharacter();
    });
    button(gunScreen, "Previous", "<", {1, 0.5f}, {-600, 200}, {90, 90}, kButton, [gearRef] { if (gearRef) gearRef->PreviousCharacter(); }, nullptr, 44);
    button(gunScreen, "Next", ">", {1, 0.5f}, {-60, 200}, {90, 90}, kButton, [gearRef] { if (gearRef) gearRef->NextCharacter(); }, nullptr, 44);
    // A closer look at the gun: the zoom slider, whose lowest step depends on the selected gun.
    label(gunScreen, "ZoomName", "ZOOM", 20, {1, 0.5f}, {-330, 162}, {120, 30}, TextAnchor::MiddleCenter, kDim, true);
    GameObject& zoomObj = node(gunScreen, "Zoom");
    rectAt(zoomObj, {1, 0.5f}, {-330, 200}, {360, 40});
    Slider& zoomSlider = zoomObj.addComponent<Slider>();
    // The range, whole steps and starting value are in place before the listener below, and the
    // value is set without a report. 10 is the wide view, so the screen opens on the whole gun.
    zoomSlider.setMaxValue(10);
    zoomSlider.setMinValue(1);
    zoomSlider.setWholeNumbers(true);
    zoomSlider.setValueWithoutNotify(10);
    SliderSettings& zoomSettings = zoomObj.addComponent<SliderSettings>();
    zoomSettings.slider = zoomSlider;
    Ref<SliderSettings> zoomRef = zoomSettings;
    zoomSlider.onValueChanged.addListener([zoomRef](float) { if (zoomRef) zoomRef->OnChangeFunction(); });
    // Sits on the gun screen, so it runs just while that screen is shown and the camera it changes
    // is on.
    PreviewZoom& previewZoom = gunScreen.addComponent<PreviewZoom>();
    previewZoom.zoom = zoomSettings;
    previewZoom.camera = gunRoom.camera->getComponent<Camera>();
    // Goes back to the screen handed over through TakeMyReference, since this screen can be opened
    // from the main panel and from the level selection.
    button(gunScreen, "Back", "BACK", {0, 0}, {110, 50}, {180, 64}, kButton, [gearRef, barRef] {
        if (barRef) barRef->ShowAdsOnBackButton();
        if (gearRef) gearRef->GoToPreviousScreen();
    }, clickRef);
    GameObject* gunCashCard = nullptr;
    GameObject& gunNeedCash = dialog(canvas, "GunNeedCash", {640, 320}, &gunCashCard);
    label(*gunCashCard, "Message", "Not enough cash.\nWatch a video for 50 free coins?", 28, {0.5f, 0}, {0, 100}, {600, 110});
    Ref<GameObject> gunNeedRef = gunNeedCash;
    button(*gunCashCard, "FreeCoins", "FREE COINS", {0.5f, 1}, {-140, -60}, {260, 76}, kGood, [gearRef] { if (gearRef) gearRef->GetFreeCoins(); });
    button(*gunCashCard, "Close", "CLOSE", {0.5f, 1}, {140, -60}, {220, 76}, kButton, go(gunNeedRef, nullptr), clickRef);
    // Model and info panel are matched by index, so the two lists must have the same length and
    // order.
    gear.guns = gunRoom.guns;
    gear.gunsInfo = gunInfos;
    gear.lockImageOfChar = gunLock;
    gear.selectCharacterButton = gunSelect.gameObject();
    gear.purchaseCharacterButton = gunBuy.gameObject();
    gear.damageImg = stats[0];
    gear.accuracyImg = stats[1];
    gear.fireRateImg = stats[2];
    gear.topBar = topBar;
    gear.gunPriceText = gunPrice;
    gear.buttonAudioSource = click;
    gear.needCashDialoge = gunNeedCash;
    gear.infoDialoge = info;
    // Lets the level screen's GUNS button lead to this same gun screen.
    ls.gearSelection = gear;

    // ---- map selection ----
    GameObject& mapScreen = screenPanel(safe, "MapSelection", false);
    // The map shop works like the gun shop, with methods of the same names: step, buy, select, and
    // return to the screen that opened it.
    MapSelection& maps = mapScreen.addComponent<MapSelection>();
    Ref<MapSelection> mapsRef = maps;
    GameObject& mapCard = box(mapScreen, "Strip", {0.5f, 1}, {0, -105}, {1000, 190}, kPanel);
    const char* mapNames[5] = {"ARENA", "CROSSMAZE", "ZOMBIE LAND", "DESERT", "DIRT"};
    std::vector<Ref<GameObject>> mapLabels;
    // The five names lie on the same spot of the strip and start hidden; which one shows is tied
    // to the active preview just below.
    for (int i = 0; i < 5; ++i) {
        GameObject& l = label(mapCard, std::string("MapName") + std::to_string(i), mapNames[i], 34, {0, 0}, {500, 40},
                              {460, 50}, TextAnchor::MiddleCenter, kText, true).gameObject();
        l.setActive(false);
        mapLabels.push_back(&l);
    }
    // The map's name shows with its preview.
    for (int i = 0; i < 5; ++i)
        previews.maps[static_cast<size_t>(i)]->addComponent<ShownWith>().targets = {mapLabels[static_cast<size_t>(i)]};
    GameObject& mapLock = label(mapCard, "Lock", "LOCKED", 24, {0, 0}, {330, 130}, {150, 40}, TextAnchor::MiddleCenter,
                                Color{1, 0.4f, 0.35f, 1}, true).gameObject();
    GameObject& mapPriceTag = box(mapCard, "PriceTag", {0, 0}, {495, 130}, {160, 44}, kCard);
    Text& mapPrice = label(mapPriceTag, "Price", "", 26, {0.5f, 0.5f}, {0, 0}, {160, 40}, TextAnchor::MiddleCenter,
                           Color{1.0f, 0.82f, 0.25f, 1}, true);
    Button& mapBuy = button(mapCard, "Buy", "BUY", {0, 0}, {700, 130}, {180, 70}, kGood, [mapsRef] { if (mapsRef) mapsRef->BuyCharacter(); });
    Button& mapSelect = button(mapCard, "Select", "SELECT", {0, 0}, {890, 130}, {180, 70}, kAccent, [mapsRef] {
        if (mapsRef) mapsRef->SelectCharacter();
    });
    // The gun screen is given its two buttons as objects to switch, too, but here the image alone
    // may be switched, which would leave a bare caption standing.
    captionFollowsImage(mapBuy);
    captionFollowsImage(mapSelect);
    button(mapCard, "Previous", "<", {0, 0}, {70, 95}, {90, 90}, kButton, [mapsRef] { if (mapsRef) mapsRef->PreviousCharacter(); }, nullptr, 44);
    button(mapCard, "Next", ">", {0, 0}, {180, 95}, {90, 90}, kButton, [mapsRef] { if (mapsRef) mapsRef->NextCharacter(); }, nullptr, 44);
    button(mapScreen, "Back", "BACK", {0, 0}, {110, 50}, {180, 64}, kButton, [mapsRef, barRef] {
        if (barRef) barRef->ShowAdsOnBackButton();
        if (mapsRef) mapsRef->GoToPreviousScreen();
    }, clickRef);
    // A column of buttons that jump straight to a map. The index is the one used for the previews
    // and names, so the order of mapNames counts here as well.
    for (int i = 0; i < 5; ++i)
        button(mapScreen, std::string("Pick") + std::to_string(i), mapNames[i], {1, 0}, {-140, 50.0f + static_cast<float>(i) * 70.0f},
               {240, 60}, kButton, [mapsRef, i] { if (mapsRef) mapsRef->SelectCharacterByIndex(i); }, nullptr, 20);
    GameObject* mapCashCard = nullptr;
    GameObject& mapNeedCash = dialog(canvas, "MapNeedCash", {640, 320}, &mapCashCard);
    label(*mapCashCard, "Message", "Not enough cash.\nWatch a video for 50 free coins?", 28, {0.5f, 0}, {0, 100}, {600, 110});
    Ref<GameObject> mapNeedRef = mapNeedCash;
    button(*mapCashCard, "FreeCoins", "FREE COINS", {0.5f, 1}, {-140, -60}, {260, 76}, kGood, [mapsRef] { if (mapsRef) mapsRef->GetFreeCoins(); });
    button(*mapCashCard, "Close", "CLOSE", {0.5f, 1}, {140, -60}, {220, 76}, kButton, go(mapNeedRef, nullptr), clickRef);
    maps.topBar = topBar;
    // Both lists come from buildMapPreviews in shop order. Switching a preview on also brings up
    // its name through the ShownWith added to it.
    maps.maps = previews.maps;
    maps.mapCams = previews.cams;
    maps.characterPriceText = mapPrice;
    maps.lockImageOfChar = mapLock;
    maps.selectCharacterButton = mapSelect.gameObject();
    maps.purchaseCharacterButton = mapBuy.gameObject();
    maps.buttonAudioSource = click;
    maps.needCashDialoge = mapNeedCash;
    maps.infoDialoge = info;

    // ---- settings ----
    GameObject& settingsScreen = screenPanel(safe, "SettingsPanel");
    const Ref<GameObject> settingsPanelRef = settingsScreen;
    GameObject& setCard = box(settingsScreen, "Card", {0.5f, 0.5f}, {60, 40}, {1080, 530}, kPanel);
    Settings& settings = settingsScreen.addComponent<Settings>();
    Ref<Settings> setRef = settings;
    label(setCard, "Heading", "SETTINGS", 40, {0.5f, 0}, {0, 44}, {600, 56}, TextAnchor::MiddleCenter, kText, true);
    label(setCard, "AudioHead", "AUDIO", 24, {0, 0}, {170, 110}, {280, 36}, TextAnchor::MiddleLeft, kAccent, true);
    // The settings component holds the toggles and the handlers take no value, so the listener's
    // bool is dropped. The toggles get their stored state from the component and not from this
    // code.
    settings.AmbientSound = &toggle(setCard, "Sound", "Sound effects", {0, 0}, {190, 170}, 300);
    settings.AmbientMusic = &toggle(setCard, "MusicToggle", "Music", {0, 0}, {190, 236}, 300);
    settings.amplifyColor = &toggle(setCard, "Colour", "Vivid colour", {0, 0}, {190, 302}, 300);
    settings.AmbientSound->onValueChanged.addListener([setRef](bool) { if (setRef) setRef->Set_AmbientSound(); });
    settings.AmbientMusic->onValueChanged.addListener([setRef](bool) { if (setRef) setRef->Set_AmbientMusic(); });
    settings.amplifyColor->onValueChanged.addListener([setRef](bool) { if (setRef) setRef->Set_AmplifyColor(); });
    label(setCard, "QualityHead", "GRAPHICS", 24, {0, 0}, {510, 110}, {280, 36}, TextAnchor::MiddleLeft, kAccent, true);
    ToggleGroup& qGroup = node(setCard, "QualityGroup").addComponent<ToggleGroup>();
    // The second number is the level handed to SetQualityLevel. The three choices skip some
    // levels, so the loop index cannot be used in its place.
    const std::pair<const char*, int> qualities[3] = {{"Low", 0}, {"Medium", 3}, {"High", 5}};
    Toggle* q[3];
    for (int i = 0; i < 3; ++i) {
        q[i] = &toggle(setCard, std::string("Quality") + qualities[i].first, qualities[i].first, {0, 0},
                       {530, 170.0f + static_cast<float>(i) * 66.0f}, 300);
        q[i]->group = qGroup;
        const int id = qualities[i].second;
        q[i]->onValueChanged.addListener([setRef, id](bool on) { if (on && setRef) setRef->SetQualityLevel(id); });
    }
    settings.lowQualityToggle = q[0];
    settings.midQualityToggle = q[1];
    settings.highQualityToggle = q[2];
    label(setCard, "ResHead", "RESOLUTION", 24, {0, 0}, {850, 110}, {280, 36}, TextAnchor::MiddleLeft, kAccent, true);
    ToggleGroup& rGroup = node(setCard, "ResGroup").addComponent<ToggleGroup>();
    // Passed to SetResolution as they stand: choosing Medium calls it with 720.
    const std::pair<const char*, int> resolutions[3] = {{"Low", 506}, {"Medium", 720}, {"High", 1080}};
    Toggle* r[3];
    for (int i = 0; i < 3; ++i) {
        r[i] = &toggle(setCard, std::string("Res") + resolutions[i].first, resolutions[i].first, {0, 0},
                       {870, 170.0f + static_cast<float>(i) * 66.0f}, 300);
        r[i]->group = rGroup;
        const int id = resolutions[i].second;
        r[i]->onValueChanged.addListener([setRef, id](bool on) { if (on && setRef) setRef->SetResolution(id); });
    }
    settings.lowResToggle = r[0];
    settings.medResToggle = r[1];
    settings.highResToggle = r[2];
    label(setCard, "SensHead", "LOOK SENSITIVITY", 24, {0, 0}, {200, 400}, {320, 36}, TextAnchor::MiddleLeft, kAccent, true);
    GameObject& sensObj = node(setCard, "Sensitivity");
    rectAt(sensObj, {0, 0}, {500, 450}, {440, 40});
    // The range of 1 to 10 goes in before the listener, so building the slider does not play the
    // click or store a value.
    Slider& sensSlider = sensObj.addComponent<Slider>();
    sensSlider.setMinValue(1);
    sensSlider.setMaxValue(10);
    SenstivitySettings& sens = sensObj.addComponent<SenstivitySettings>();
    sens.slider = sensSlider;
    sens.source = click;
    sens.settingText = &label(setCard, "SensValue", "", 30, {0, 0}, {775, 450}, {80, 44}, TextAnchor::MiddleCenter, kText, true);
    Ref<SenstivitySettings> sensRef = sens;
    sensSlider.onValueChanged.addListener([sensRef](float) { if (sensRef) sensRef->Test(); });
    settings.buttonAudioSource = click;
    settings.bgMusicAudioSource = music;
    GameObject* privacyCard = nullptr;
    GameObject& privacy = dialog(canvas, "PrivacyDialog", {900, 520}, &privacyCard);
    PrivacyPolicy& policy = privacy.addComponent<PrivacyPolicy>();
    // The text is kept in the component, and the label below starts empty for the component to
    // fill.
    policy.AgrementText =
        "Zentra keeps your profile (name, cash, unlocks and settings) on this device only. Ads are served by our ad "
        "partners; your consent choice decides whether they may personalise them. We sell no data. Remove the app "
        "to erase everything it stored.";
    policy.m_Text_privacyPolicy = &label(*privacyCard, "Text", "", 24, {0.5f, 0}, {0, 200}, {820, 300});
    label(*privacyCard, "Heading", "PRIVACY", 36, {0.5f, 0}, {0, 50}, {600, 50}, TextAnchor::MiddleCenter, kAccent, true);
    Ref<GameObject> privacyRef = privacy;
    button(*privacyCard, "Close", "CLOSE", {0.5f, 1}, {0, -56}, {220, 72}, kButton, go(privacyRef, nullptr), clickRef);
    // Opens over the settings, which stay active underneath, so CLOSE has just the dialog to hide.
    button(setCard, "Privacy", "PRIVACY", {1, 1}, {-130, -60}, {200, 64}, kButton, go(nullptr, privacyRef), clickRef);

    // ---- the controls and display pages and the touch layout editor, reached from the settings ----
    GameObject& controlsScreen = screenPanel(safe, "ControlsPanel");
    buildControlsPage(controlsScreen, click);
    GameObject& displayScreen = screenPanel(safe, "DisplayPanel");
    buildDisplayPage(displayScreen, click);
    // The editor works in the touch layout's own units, so it has a canvas scaled as the touch controls are.
    GameObject& editorCanvas = scene.createObject("TouchLayoutCanvas");
    // Sorted above the menus' canvas. Its scale mode is left at the default, unlike menuCanvas,
    // which sets Expand.
    editorCanvas.addComponent<Canvas>().sortOrder = 1;
    GameObject& editorScreen = node(editorCanvas, "TouchLayoutEditor");
    editorScreen.addComponent<UiRect>().stretch();
    Ref<GameObject> controlsRef = controlsScreen, displayRef = displayScreen, editorRef = editorScreen;
    // The editor screen covers everything, so DONE swaps it for the controls page. Both Refs are
    // made above, before either handler needs them.
    buildTouchLayoutEditor(editorScreen, click, go(editorRef, controlsRef));
    GameObject& controlsCard = controlsScreen.transform().find("Card")->gameObject();
    // Centred in the third column of the controls page: it starts at 725 and is 310 wide, so the
    // middle is 725 + 155 = 880.
    button(controlsCard, "TouchLayout", "TOUCH LAYOUT", {0, 0}, {725 + 155, 462}, {310, 64}, kAccent, go(controlsRef, editorRef),
           clickRef, 24);
    // The buttons along the top right are 220 wide and 240 apart, at -130, -370, -610 and -850,
    // which leaves 20 between them.
    button(settingsScreen, "Controls", "CONTROLS", {1, 0}, {-130, 50}, {220, 64}, kButton, go(settingsPanelRef, controlsRef), clickRef);
    button(settingsScreen, "Display", "DISPLAY", {1, 0}, {-370, 50}, {220, 64}, kButton, go(settingsPanelRef, displayRef), clickRef);
    // The profile as a file to keep and to bring back, where the platform offers it (the browser).
    ProfileFilesSettings& profileFiles = settingsScreen.addComponent<ProfileFilesSettings>();
    Ref<ProfileFilesSettings> profileFilesRef = profileFiles;
    GameObject& importButton = button(settingsScreen, "ImportProfile", "IMPORT", {1, 0}, {-850, 50}, {220, 64}, kButton,
                                      [profileFilesRef] { if (profileFilesRef) profileFilesRef->Import(); }).gameObject();
    GameObject& exportButton = button(settingsScreen, "ExportProfile", "EXPORT", {1, 0}, {-610, 50}, {220, 64}, kButton,
                                      [profileFilesRef] { if (profileFilesRef) profileFilesRef->Export(); }).gameObject();
    Text& profileOutcome = label(setCard, "ProfileFileOutcome", "", 18, {1, 0}, {-200, 44}, {360, 60}, TextAnchor::MiddleCenter,
                                 kText, true);
    // Hidden until ProfileFilesSettings finds that the platform can handle files; elsewhere the
    // row simply ends with DISPLAY.
    importButton.setActive(false);
    exportButton.setActive(false);
    profileOutcome.gameObject().setActive(false);
    profileFiles.importButton = importButton;
    profileFiles.exportButton = exportButton;
    profileFiles.outcomeText = profileOutcome;
    profileFiles.buttonAudioSource = click;
    button(controlsScreen, "Back", "BACK", {0, 0}, {110, 50}, {180, 64}, kButton, go(controlsRef, settingsPanelRef), clickRef);
    button(displayScreen, "Back", "BACK", {0, 0}, {110, 50}, {180, 64}, kButton, go(displayRef, settingsPanelRef), clickRef);

    // ---- name, rating ----
    GameObject* nameCard = nullptr;
    // NameManager sits on the dialog it controls and also gets it as namePanel, so it can close
    // itself. MainMenu holds the same object to open it.
    GameObject& nameDialog = dialog(canvas, "NameDialog", {720, 400}, &nameCard);
    NameManager& names = nameDialog.addComponent<NameManager>();
    Ref<NameManager> namesRef = names;
    Text& prompt = label(*nameCard, "Prompt", "", 32, {0.5f, 0}, {0, 60}, {660, 56}, TextAnchor::MiddleCenter, kText, true);
    // The prompt is typed with a tick per letter, from a source on the label itself. It is apart
    // from the button click, so the two can sound together.
    TextTyper& promptTyper = prompt.gameObject().addComponent<TextTyper>();
    promptTyper.textt = prompt;
    promptTyper.letterPause = 0.05f;
    AudioSource& typeSound = prompt.gameObject().addComponent<AudioSource>();
    promptTyper.audioSource = typeSound;
    promptTyper.typingSound = synth::clip(synth::SoundId::TypingTick);
    GameObject& inputObj = box(*nameCard, "NameInput", {0.5f, 0}, {0, 170}, {520, 72}, Color{0.92f, 0.94f, 0.97f, 1});
    InputField& field = inputObj.addComponent<InputField>();
    // The limit comes from NameManager, so the field cannot accept a longer name than the manager
    // allows.
    field.characterLimit = NameManager::kNameLimit;
    field.fontSize = 32;
    field.textColor = Color{0.06f, 0.08f, 0.12f, 1};
    Text& placeholder = label(inputObj, "Placeholder", "", 30, {0.5f, 0.5f}, {0, 0}, {500, 60}, TextAnchor::MiddleCenter,
                              Color{0.45f, 0.50f, 0.58f, 1});
    field.placeholder = placeholder;
    Button& okButton = button(*nameCard, "OK", "OK", {0.5f, 1}, {0, -60}, {240, 76}, kAccent, [namesRef] {
        if (namesRef) namesRef->SetName();
    });
    GameObject& required = label(*nameCard, "Required", "Please enter a name", 22, {0.5f, 0}, {0, 232}, {520, 34},
                                 TextAnchor::MiddleCenter, Color{1, 0.45f, 0.4f, 1}, true).gameObject();
    names.namePanel = nameDialog;
    names.nameText = promptTyper;
    names.nameInput = inputObj;
    names.okButton = okButton.gameObject();
    names.placeholderText = placeholder.gameObject();
    names.required = required;
    names.buttonAudioSource = click;

    GameObject* rateCard = nullptr;
    GameObject& rateDialog = dialog(canvas, "RateDialog", {680, 340}, &rateCard);
    RateUs& rate = rateDialog.addComponent<RateUs>();
    Ref<RateUs> rateRef = rate;
    Ref<GameObject> rateDialogRef = rateDialog;
    // The dialog has two steps on one card, a question and then the request to rate. Each fills
    // the card, so one must be off while the other shows; YES makes that switch, and RateUs holds
    // both.
    GameObject& like = node(*rateCard, "Like");
    like.addComponent<UiRect>().stretch();
    label(like, "Question", "Enjoying Zentra?", 34, {0.5f, 0}, {0, 100}, {600, 60}, TextAnchor::MiddleCenter, kText, true);
    GameObject& rateStep = node(*rateCard, "Rate");
    rateStep.addComponent<UiRect>().stretch();
    label(rateStep, "Question", "Would you rate us on the store?\nIt helps a lot.", 28, {0.5f, 0}, {0, 110}, {600, 100});
    Ref<GameObject> likeRef = like, rateStepRef = rateStep;
    button(like, "Yes", "YES!", {0.5f, 1}, {-140, -60}, {220, 76}, kGood, go(likeRef, rateStepRef), clickRef);
    // A refusal, here or with NO THANKS in the second step, is recorded before the dialog closes,
    // while RateUs on that dialog is still active.
    button(like, "No", "NOT REALLY", {0.5f, 1}, {140, -60}, {220, 76}, kButton, [rateRef, rateDialogRef] {
        if (rateRef) rateRef->SetRatePref();
        if (rateDialogRef) rateDialogRef->setActive(false);
    }, clickRef);
    button(rateStep, "RateNow", "RATE NOW", {0.5f, 1}, {-140, -60}, {220, 76}, kAccent, [rateRef] { if (rateRef) rateRef->RateUsButton(); }, clickRef);
    button(rateStep, "Later", "NO THANKS", {0.5f, 1}, {140, -60}, {220, 76}, kButton, [rateRef, rateDialogRef] {
        if (rateRef) rateRef->SetRatePref();
        if (rateDialogRef) rateDialogRef->setActive(false);
    }, clickRef);
    rate.likeScreen = like;
    rate.rateScreen = rateStep;

    // ---- main panel buttons ----
    Ref<GameObject> mainRef = main, levelRef = levelScreen, gunRef = gunScreen, mapRef = mapScreen, settingsRef = settingsScreen;
    button(main, "Survival", "SURVIVAL", {0, 0}, {250, 220}, {400, 90}, kAccent, [mmRef] { if (mmRef) mmRef->LoadSurvivalLevel(); },
           clickRef, 34);
    button(main, "Versus", "VERSUS", {0, 0}, {250, 320}, {400, 90}, kButton, [mmRef] { if (mmRef) mmRef->LoadVSMode(); }, clickRef, 34);
    button(main, "Story", "STORY", {0, 0}, {250, 420}, {400, 90}, kButton, go(mainRef, levelRef), clickRef, 34);
    Ref<GearSelection> gearOpen = gear;
    Ref<MapSelection> mapOpen = maps;
    // The main panel is handed over first as the place to return to; BACK on the gun screen has no
    // other way to know it. Then the panel goes and the screen comes. The map button below does
    // the same.
    button(main, "Guns", "GUNS", {1, 0}, {-190, 220}, {260, 80}, kButton, [gearOpen, mainRef, gunRef] {
        if (gearOpen) gearOpen->TakeMyReference(mainRef.get());
        if (mainRef) mainRef->setActive(false);
        if (gunRef) gunRef->setActive(true);
    }, clickRef);
    button(main, "Maps", "MAPS", {1, 0}, {-190, 315}, {260, 80}, kButton, [mapOpen, mainRef, mapRef] {
        if (mapOpen) mapOpen->TakeMyReference(mainRef.get());
        if (mainRef) mainRef->setActive(false);
        if (mapRef) mapRef->setActive(true);
    }, clickRef);
    button(main, "Settings", "SETTINGS", {1, 0}, {-190, 410}, {260, 80}, kButton, go(mainRef, settingsRef), clickRef);
    button(main, "FreeCoins", "FREE COINS", {0.5f, 1}, {-330, -60}, {220, 68}, kGood, [mmRef] { if (mmRef) mmRef->GetFreeCoins(); }, nullptr, 22);
    // Opens the dialog and leaves the main panel on underneath.
    button(main, "Rate", "RATE", {0.5f, 1}, {-100, -60}, {200, 68}, kButton, go(nullptr, rateDialogRef), clickRef, 22);
    button(main, "MoreGames", "MORE GAMES", {0.5f, 1}, {120, -60}, {200, 68}, kButton, [mmRef] { if (mmRef) mmRef->MoreGames(); }, nullptr, 22);
    Button& exit = button(main, "Exit", "EXIT", {1, 1}, {-110, -60}, {160, 68}, Color{0.55f, 0.18f, 0.16f, 1}, [mmRef] {
        if (mmRef) mmRef->Exit();
    }, nullptr, 22);
    // Back buttons of the level and settings screens; the carousels return on their own.
    // Leaving the level screen resets its pages; it opens again on the line stored in the profile.
    button(levelScreen, "Back", "BACK", {0, 0}, {110, 50}, {180, 64}, kButton, [levelRef, mainRef, modeRef, barRef] {
        if (barRef) barRef->ShowAdsOnBackButton();
        if (modeRef) modeRef->setActive(false);
        if (levelRef) levelRef->setActive(false);
        if (mainRef) mainRef->setActive(true);
    }, clickRef);
    // Goes through LevelSelect, which opens the gun screen with itself as the place to return to,
    // and not through the main panel's handler.
    button(levelScreen, "Guns", "GUNS", {1, 0}, {-110, 50}, {180, 64}, kButton, [lsRef] { if (lsRef) lsRef->CharacterSelection(); }, clickRef);
    button(levelScreen, "FreeCoins", "FREE COINS", {1, 0}, {-320, 50}, {210, 64}, kGood, [lsRef] { if (lsRef) lsRef->GetFreeCoins(); });
    button(settingsScreen, "Back", "BACK", {0, 0}, {110, 50}, {180, 64}, kButton, go(settingsRef, mainRef), clickRef);

    mm.buttonAudioSource = click;
    mm.topBar = topBar;
    mm.settings = settings;
    mm.cam = follower;
    // Environments and paths go together by index: the first list of paths is for environment 0,
    // the second for environment 1. Environment 2 has no path and is seen from the camera's
    // starting place.
    mm.environments = backdrop.environments;
    mm.pathsEnvironment_1 = backdrop.paths1;
    mm.pathsEnvironment_2 = backdrop.paths2;
    mm.nameDialouge = nameDialog;
    mm.exitButton = exit.gameObject();
    mm.infoDialoge = info;
    // Hidden to begin with; MainMenu has the reference and shows it where leaving the app makes
    // sense.
    exit.gameObject().setActive(false);

    // The loading overlay, over everything but the dialogs.
    GameObject& loading = safeFrame(canvas, "Loading", Color{0.03f, 0.04f, 0.06f, 0.97f});
    label(loading, "Title", "ZENTRA", 80, {0.5f, 0.5f}, {0, -210}, {700, 110}, TextAnchor::MiddleCenter, kText, true);
    // The faint ring is the track. The radial image inside it uses the same sprite and size, so
    // the accent colour covers the track exactly as it fills.
    GameObject& ring = box(loading, "Ring", {0.5f, 0.5f}, {0, 20}, {190, 190}, Color{1, 1, 1, 0.12f});
    ring.getComponent<Image>()->sprite = textures::circle(256, 0.78f);
    GameObject& radialObj = node(ring, "Radial");
    radialObj.addComponent<UiRect>().stretch();
    Image& radial = radialObj.addComponent<Image>();
    radial.sprite = textures::circle(256, 0.78f);
    // Fills around the circle starting at the top; the loading code changes the fill amount and
    // not the sprite.
    radial.type = Image::Type::Filled;
    radial.fillMethod = Image::FillMethod::Radial360;
    radial.fillOrigin = Image::RadialTop;
    radial.color = kAccent;
    Text& percent = label(ring, "Percent", "", 36, {0.5f, 0.5f}, {0, 0}, {180, 60}, TextAnchor::MiddleCenter, kText, true);
    // The line kept for tips under the ring; it shows blank.
    Text& tipLine = label(loading, "Tip", "", 24, {0.5f, 0.5f}, {0, 170}, {900, 40}, TextAnchor::MiddleCenter, kDim);
    tipLine.gameObject().addComponent<Tips>().tips = {"Aim for the head: it costs four times the damage.",
                                                      "Crouch behind cover while you reload.",
                                                      "Every kill in survival pays 20 cash."};
    loading.setActive(false);
    // One overlay serves both ways into a match: MainMenu for survival and versus, LevelSelect for
    // the story. They share the ring and the percentage too.
    for (auto* screen : {&mm.Loading, &ls.Loading}) *screen = loading;
    mm.loadingRadial = radial;
    mm.loadingText = percent;
    ls.loadingRadial = radial;
    ls.loadingText = percent;

    // Only the main panel shows at first; dialogs draw over the screens, the info dialog over them all.
    for (GameObject* g : {&levelScreen, &gunScreen, &mapScreen, &settingsScreen, &controlsScreen, &displayScreen, &editorScreen})
        g->setActive(false);
    // Each call moves one veil to the end of the canvas, so the order of this list is the drawing
    // order, and the info dialog, last here, covers the others. It can therefore report on
    // something that happened in another dialog.
    for (GameObject* g : {&briefing, &pickerVeil, &gunNeedCash, &mapNeedCash, &privacy, &nameDialog, &rateDialog, &infoVeil})
        g->transform().setAsLastSibling();
    bar.transform().setAsLastSibling();  // over every screen's backdrop
    // Moved after the dialogs have been moved, so it becomes the last child of the canvas and is
    // drawn over them as well. The top bar's move above counts just within the safe frame, its own
    // parent.
    loading.transform().setAsLastSibling();
}

}  // namespace

// Registers the scene by name and build index, with buildMenus as its builder. The index matches
// the one given for this scene in the header and has to stay unique among the scenes.
void registerMenusScene(World& world) { world.registerScene({"Menus", 1, {buildMenus}}); }

}  // namespace zen
