// The first scene of every launch: the title over a dark backdrop, the consent question of a new install,
// the loading overlay and the energy clock, which has to start early in each run.
#include "content/scenes/menu_scenes.hpp"

#include "engine/render/camera.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/renderers.hpp"
#include "engine/sdk/path_follower.hpp"
#include "game/ads/AdsManager.hpp"
#include "game/menus/EnergyBar.hpp"
#include "game/menus/MainMenu.hpp"
#include "game/menus/Splash.hpp"
#include "game/misc/PlayServices.hpp"

namespace zen {
namespace {

using namespace menu_ui;

// The loading overlay: a dim veil, a ring that fills and the percentage in its middle.
struct LoadingOverlay {
    GameObject* root = nullptr;
    Image* radial = nullptr;
    Text* percent = nullptr;
};

LoadingOverlay loadingOverlay(GameObject& canvas) {
    LoadingOverlay o;
    GameObject& veil = safeFrame(canvas, "Loading", kShade);
    o.root = &veil;
    // Below the title and its subtitle, which stay readable through the veil.
    GameObject& ring = box(veil, "Ring", {0.5f, 0.5f}, {0, 120}, {170, 170}, Color{1, 1, 1, 0.12f});
    ring.getComponent<Image>()->sprite = textures::circle(256, 0.78f);
    GameObject& radial = node(ring, "Radial");
    radial.addComponent<UiRect>().stretch();
    Image& img = radial.addComponent<Image>();
    img.sprite = textures::circle(256, 0.78f);
    img.type = Image::Type::Filled;
    img.fillMethod = Image::FillMethod::Radial360;
    img.fillOrigin = Image::RadialTop;
    img.color = kAccent;
    img.setFillAmount(0);
    o.radial = &img;
    o.percent = &label(ring, "Percent", "", 36, {0.5f, 0.5f}, {0, 0}, {180, 60}, TextAnchor::MiddleCenter, kText, true);
    label(veil, "Hint", "LOADING", 24, {0.5f, 0.5f}, {0, 235}, {400, 40}, TextAnchor::MiddleCenter, kDim, true);
    return o;
}

void buildSplash(Scene& scene) {
    RenderSettings& rs = RenderSystem::of(scene.world()).settings();
    rs.fog = false;
    rs.ambientLight = Color{0.45f, 0.48f, 0.55f, 1};
    GameObject& sun = scene.createObject("Sun");
    sun.transform().setEulerAngles({48, 35, 0});
    sun.addComponent<Light>().intensity = 0.95f;

    // The title over the menu's backdrop, the camera gliding along one of its paths.
    GameObject& camObj = scene.createObject("Main Camera");
    camObj.setTag("MainCamera");
    camObj.transform().setPosition({585, 9, -14});
    camObj.transform().lookAt({600, 1, 14});
    Camera& cam = camObj.addComponent<Camera>();
    cam.farClipPlane = 400;
    cam.clearFlags = CameraClear::Color;
    cam.backgroundColor = Color{0.05f, 0.06f, 0.09f, 1};
    PathFollower& follower = camObj.addComponent<PathFollower>();
    follower.speed = 2.5f;
    const BackdropSet set = buildBackdrop(scene);
    GameObject& backdropObj = scene.createObject("Backdrop Director");
    MainMenu2& director = backdropObj.addComponent<MainMenu2>();
    director.cam = follower;
    director.environments = set.environments;
    director.pathsEnvironment_1 = set.paths1;
    director.pathsEnvironment_2 = set.paths2;

    GameObject& canvas = scene.createObject("Canvas");
    menuCanvas(canvas);
    fill(canvas, "Backdrop", Color{0.04f, 0.05f, 0.08f, 0.72f});
    box(canvas, "Stripe", {0.5f, 0.5f}, {0, -60}, {1600, 6}, kAccent);
    label(canvas, "Title", "ZENTRA", 120, {0.5f, 0.5f}, {0, -150}, {900, 150}, TextAnchor::MiddleCenter, kText, true);
    label(canvas, "Subtitle", "ARENA SHOOTER", 30, {0.5f, 0.5f}, {0, -30}, {900, 50}, TextAnchor::MiddleCenter, kDim, true);

    GameObject& splashObj = scene.createObject("Splash");
    Splash& splash = splashObj.addComponent<Splash>();

    // The consent question of a new install, on a backdrop of its own: the title above does not show through.
    GameObject& consent = safeFrame(canvas, "ConsentPanel", Color{0.05f, 0.06f, 0.09f, 1});
    label(consent, "Title", "ZENTRA", 64, {0.5f, 0}, {0, 80}, {600, 80}, TextAnchor::MiddleCenter, kText, true);
    GameObject& card = box(consent, "Card", {0.5f, 0.5f}, {0, 60}, {860, 440}, kPanelSolid);
    label(card, "Heading", "YOUR ADS, YOUR CHOICE", 34, {0.5f, 0}, {0, 50}, {800, 60}, TextAnchor::MiddleCenter,
          kAccent, true);
    label(card, "Body",
          "Zentra is free because it shows ads. May our ad partners use data from this device to show you "
          "ads that match your interests? You can play either way.",
          24, {0.5f, 0}, {0, 160}, {760, 150}, TextAnchor::MiddleCenter, kText);
    Ref<Splash> self = splash;
    button(card, "RelevantAds", "YES, RELEVANT ADS", {0.5f, 1}, {-200, -70}, {360, 80}, kGood,
           [self] { if (self) self->SeeReleventAds(); });
    button(card, "LessRelevantAds", "NO, GENERAL ADS", {0.5f, 1}, {200, -70}, {360, 80}, kButton,
           [self] { if (self) self->SeeLessReleventAds(); });
    consent.setActive(false);

    LoadingOverlay overlay = loadingOverlay(canvas);
    overlay.root->setActive(false);

    splash.gdprPanel = consent;
    splash.loadingScreen = *overlay.root;
    splash.loadingRadial = overlay.radial;
    splash.loadingText = overlay.percent;
    splash.adsManager = makePrefab("AdsManager", [](GameObject& g) { g.addComponent<AdsManager>(); });

    scene.createObject("Energy").addComponent<EnergyBar>();
    // The game services' placeholder lives from here to the end of the run.
    scene.createObject("PlayServices").addComponent<PlayServices>();
}

}  // namespace

void registerSplashScene(World& world) { world.registerScene({"Splash", 0, {buildSplash}}); }

}  // namespace zen
