// The real splash and menu scenes as a finger meets them: on every phone shape each screen's controls are
// inside the safe area and none lies over another; the map shop's buy button, the difficulty picker's way
// out and the components that the scenes carry.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "app/autopilot.hpp"
#include "content/scenes/arena_map.hpp"
#include "content/scenes/menu_scenes.hpp"
#include "engine/input/input.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/renderers.hpp"
#include "engine/ui/ui_system.hpp"
#include "game/menus/LevelSelect.hpp"
#include "game/menus/MainMenu.hpp"
#include "game/menus/MapSelection.hpp"
#include "game/menus/SliderSettings.hpp"
#include "game/menus/Tips.hpp"
#include "game/misc/PlayServices.hpp"
#include "game/profile/GameData.hpp"
#include "game/profile/PlayerPrefsManager.hpp"
#include "support/screen_shape.hpp"
#include "unit/menus_fixture.hpp"

using namespace zen;
using P = PlayerPrefsManager;

namespace {

using Shape = test::ScreenShape;

// 16:9, 19.5:9, 20:9 with a notch on each side, 21:9, a short wide window and a 4:3 tablet.
const Shape kShapes[] = {{"1280x720", {1280, 720}, {}},
                         {"1920x1080", {1920, 1080}, {}},
                         {"2340x1080", {2340, 1080}, {}},
                         {"2400x1080 notched", {2400, 1080}, {110, 0, 110, 30}},
                         {"2520x1080", {2520, 1080}, {}},
                         {"1920x886", {1920, 886}, {}},
                         {"2048x1536", {2048, 1536}, {0, 48, 0, 0}}};

struct Menus {
    test::MenusWorld m;
    std::shared_ptr<ScriptedDevice> finger = std::make_shared<ScriptedDevice>();

    explicit Menus(const Shape& shape = kShapes[0]) {
        m.app->setScreenSize(shape.size);
        m.app->setSafeAreaInsets(shape.insets);
        m.world.ensureSystem<UiSystem>();
        m.world.input().addDevice(finger);
        registerSplashScene(m.world);
        registerMenusScene(m.world);
        // What the first run leaves behind.
        P::SetIsPlayerNameSet(P::FlagYes);
        P::SetPlayerName("Agent");
        P::SetUnlockGun(0, P::FlagYes);
        P::SetUnlockMap(0, P::FlagYes);
        P::SetLevelsOfStory_One(1);
        P::SetLevelsOfStory_Two(1);
        P::SetGameDifficulty(1);
    }
    World& world() { return m.world; }
    GameObject& obj(const std::string& path) {
        const size_t slash = path.find('/');
        GameObject* root = world().activeScene().findInScene(path.substr(0, slash));
        if (root && slash != std::string::npos) {
            Transform* t = root->transform().find(path.substr(slash + 1));
            root = t ? &t->gameObject() : nullptr;
        }
        if (!root) throw std::runtime_error("no object " + path);
        return *root;
    }
    void show(const std::string& path, bool on = true) {
        obj(path).setActive(on);
        m.frames(2);
    }
    // A finger on what the screen shows: false when the control cannot be seen and pressed.
    bool tap(const std::string& path) {
        m.frames(1);
        const std::optional<vec2> at = app::tapPointOf(world(), obj(path));
        if (!at) return false;
        finger->tap(*at);
        m.frames(3);
        return true;
    }
};

// Every control a finger can reach on the screen as it stands lies inside the safe area, and no two of them
// overlap.
void expectTidy(World& world, const std::string& where) {
    SCOPED_TRACE(where);
    UiSystem& ui = *world.system<UiSystem>();
    ui.layout();
    const ivec2 screen = ui.screenSize();
    const SafeInsets in = world.app().safeAreaInsets();
    const ScreenRect safe{in.left, in.top, screen.x - in.left - in.right, screen.y - in.top - in.bottom};
    struct Shown {
        const GameObject* object;
        ScreenRect rect;
    };
    std::vector<Shown> shown;
    const auto collect = [&](auto controls) {
        for (const Component* c : controls) {
            const GameObject& g = c->gameObject();
            if (!app::tapPointOf(world, g)) continue;  // hidden, covered or not taking taps
            const ScreenRect r = g.getComponent<UiRect>()->screenRect();
            EXPECT_TRUE(r.x >= safe.x - 0.5f && r.y >= safe.y - 0.5f && r.max().x <= safe.max().x + 0.5f &&
                        r.max().y <= safe.max().y + 0.5f)
                << g.name() << " at " << r.x << "," << r.y << " " << r.width << "x" << r.height << " is outside the safe area";
            shown.push_back({&g, r});
        }
    };
    collect(world.findObjectsOfType<Button>());
    collect(world.findObjectsOfType<Toggle>());
    collect(world.findObjectsOfType<Slider>());
    collect(world.findObjectsOfType<InputField>());
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j) {
            const ScreenRect& a = shown[i].rect;
            const ScreenRect& b = shown[j].rect;
            const float w = std::min(a.max().x, b.max().x) - std::max(a.x, b.x);
            const float h = std::min(a.max().y, b.max().y) - std::max(a.y, b.y);
            EXPECT_FALSE(w > 0.5f && h > 0.5f) << shown[i].object->name() << " overlaps " << shown[j].object->name();
        }
    EXPECT_FALSE(shown.empty()) << "nothing to press";
}

}  // namespace

TEST(MenusScreens, EveryScreenFitsTheSafeAreaWithNoControlOverAnotherOnEveryShape) {
    for (const Shape& shape : kShapes) {
        SCOPED_TRACE(shape.name);
        Menus s(shape);
        s.world().loadScene("Splash");
        s.m.frames(2);
        expectTidy(s.world(), "consent");

        s.world().loadScene("Menus");
        s.m.frames(3);
        expectTidy(s.world(), "main menu");
        const std::vector<std::pair<std::string, std::function<void()>>> screens = {
            {"story lines", [&] { s.show("MainPanel", false); s.show("LevelSelection"); }},
            {"story one", [&] { s.show("ModePage", false); s.show("StoryOne"); }},
            {"difficulty", [&] { s.show("DifficultyPicker"); }},
            {"briefing", [&] { s.show("DifficultyPicker", false); s.show("Briefing"); }},
            {"guns", [&] { s.show("Briefing", false); s.show("LevelSelection", false); s.show("GunSelection"); }},
            {"guns need cash", [&] { s.show("GunNeedCash"); }},
            {"maps", [&] { s.show("GunNeedCash", false); s.show("GunSelection", false); s.show("MapSelection"); }},
            {"maps locked", [&] { s.world().findObjectOfType<MapSelection>()->NextCharacter(); s.m.frames(2); }},
            {"maps need cash", [&] { s.show("MapNeedCash"); }},
            {"settings", [&] { s.show("MapNeedCash", false); s.show("MapSelection", false); s.show("SettingsPanel"); }},
            {"privacy", [&] { s.show("PrivacyDialog"); }},
            {"controls", [&] { s.show("PrivacyDialog", false); s.show("SettingsPanel", false); s.show("ControlsPanel"); }},
            {"display", [&] { s.show("ControlsPanel", false); s.show("DisplayPanel"); }},
            {"name", [&] { s.show("DisplayPanel", false); s.show("MainPanel"); s.show("NameDialog"); s.m.seconds(2.2); }},
            {"info", [&] { s.show("NameDialog", false); s.show("InfoDialog"); }},
            {"rate", [&] { s.show("InfoDialog", false); s.show("RateDialog"); }},
        };
        for (const auto& [name, enter] : screens) {
            enter();
            expectTidy(s.world(), name);
        }
    }
}

// BUY of a locked map is pressed through the pointer: without the cash it offers the free coins and sells
// nothing; with it the map is bought, and only then can it be selected.
TEST(MenusScreens, TheVisibleBuyOfALockedMapSellsItOnlyForItsPrice) {
    Menus s;
    s.world().loadScene("Menus");
    s.m.frames(3);
    const int price = GameData::shared().characterPrices.at(1);
    P::SetCash(price - 1);
    ASSERT_TRUE(s.tap("MainPanel/Maps"));
    ASSERT_TRUE(s.tap("MapSelection/Strip/Next"));
    EXPECT_FALSE(app::tapPointOf(s.world(), s.obj("MapSelection/Strip/Select")));  // its image is off: not there

    ASSERT_TRUE(s.tap("MapSelection/Strip/Buy"));
    EXPECT_TRUE(s.obj("MapNeedCash").activeInHierarchy());
    EXPECT_EQ(P::GetCash(), price - 1);
    EXPECT_NE(P::GetUnlockMap(1), P::FlagYes);
    EXPECT_EQ(P::GetCurrentlySelectedMap(), 0);
    ASSERT_TRUE(s.tap("MapNeedCash/Card/Close"));

    P::SetCash(1);
    ASSERT_TRUE(s.tap("MapSelection/Strip/Buy"));
    EXPECT_EQ(P::GetCash(), 0);
    EXPECT_EQ(P::GetUnlockMap(1), P::FlagYes);
    EXPECT_EQ(P::GetCurrentlySelectedMap(), 0);  // buying does not select
    EXPECT_FALSE(app::tapPointOf(s.world(), s.obj("MapSelection/Strip/Buy")));
    ASSERT_TRUE(s.tap("MapSelection/Strip/Select"));
    EXPECT_EQ(P::GetCurrentlySelectedMap(), 1);
}

// The picker closes by its BACK button, changing nothing, and by a tap on the difficulty already chosen.
TEST(MenusScreens, TheDifficultyPickerHasAWayBack) {
    Menus s;
    P::SetSMap(1);
    P::SetGameDifficulty(2);
    s.world().loadScene("Menus");
    s.m.frames(3);
    ASSERT_TRUE(s.tap("MainPanel/Story"));
    ASSERT_TRUE(s.tap("StoryOne/ChangeDifficulty"));
    ASSERT_TRUE(s.obj("DifficultyPicker").activeInHierarchy());
    ASSERT_TRUE(s.tap("DifficultyPicker/Card/Back"));
    EXPECT_FALSE(s.obj("DifficultyPicker").activeInHierarchy());
    EXPECT_EQ(P::GetGameDifficulty(), 2);

    ASSERT_TRUE(s.tap("StoryOne/ChangeDifficulty"));
    ASSERT_TRUE(s.obj("DifficultyPicker/Card/Hard").getComponent<Toggle>()->isOn());  // opens on the stored choice
    ASSERT_TRUE(s.tap("DifficultyPicker/Card/Hard"));
    s.m.seconds(LevelSelect::kPickerCloseDelay + 0.1);
    EXPECT_FALSE(s.obj("DifficultyPicker").activeInHierarchy());
    EXPECT_EQ(P::GetGameDifficulty(), 2);
    EXPECT_TRUE(s.obj("StoryOne").activeInHierarchy());
}

// The small components the scenes carry: the game services from the splash on, once per run; the backdrop
// director of the splash; the menus' zoom slider and tip line.
TEST(MenusScreens, TheScenesCarryTheirSmallComponents) {
    Menus s;
    s.world().loadScene("Splash");
    s.m.frames(2);
    PlayServices* services = PlayServices::instance.get();
    ASSERT_NE(services, nullptr);
    EXPECT_EQ(s.world().findObjectsOfType<MainMenu2>().size(), 1u);
    s.world().loadScene("Menus");
    s.m.frames(2);
    s.world().loadScene("Splash");  // a second splash in the same run keeps the first services
    s.m.frames(2);
    EXPECT_EQ(PlayServices::instance.get(), services);
    EXPECT_EQ(s.world().findObjectsOfType<PlayServices>(true).size(), 1u);

    s.world().loadScene("Menus");
    s.m.frames(2);
    ASSERT_EQ(s.world().findObjectsOfType<Tips>(true).size(), 1u);
    ASSERT_EQ(s.world().findObjectsOfType<SliderSettings>(true).size(), 1u);
    // The zoom slider's lowest step follows the selected gun (gun 2: 8); the tip line stays blank.
    P::SetCurrentlySelectedGun(2);
    s.show("MainPanel", false);
    s.show("GunSelection");
    SliderSettings& zoom = *s.world().findObjectOfType<SliderSettings>();
    EXPECT_EQ(zoom.slider->minValue(), 8);
    EXPECT_FALSE(zoom.shouldZoom);
    s.show("Loading");
    EXPECT_EQ(s.obj("Loading/Tip").getComponent<Text>()->text, " ");
}

namespace {

// The largest horizontal extent of a map's own shapes, and the materials they use.
std::pair<float, std::set<std::string>> footprintOf(const content::MapData& map) {
    vec3 lo{1e9f}, hi{-1e9f};
    std::set<std::string> used;
    for (const content::MapShape& s : map.shapes) {
        if (s.material < 0 || static_cast<size_t>(s.material) >= map.materials.size()) continue;
        used.insert(map.materials[static_cast<size_t>(s.material)].name);
        lo = glm::min(lo, s.position);
        hi = glm::max(hi, s.position);
    }
    return {std::max(hi.x - lo.x, hi.z - lo.z), used};
}

}  // namespace

// The map shop shows each map as it is: its preview is built from that map's own shapes and materials, so
// two maps never look alike and none is a stock set of boxes.
TEST(MenusScreens, EachMapsPreviewIsAMiniatureOfThatMap) {
    Menus s;
    s.world().loadScene("Menus");
    s.m.frames(2);
    MapSelection* shop = s.world().findObjectOfType<MapSelection>(true);
    ASSERT_NE(shop, nullptr);
    static constexpr const char* kFiles[5] = {"arena", "crossmaze", "zombie_land", "desert", "dirt"};
    ASSERT_GE(shop->maps.size(), 5u);
    std::set<std::set<std::string>> looks;
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(kFiles[i]);
        const content::MapData data = content::loadMap(kFiles[i]);
        GameObject* preview = shop->maps[i].get();
        ASSERT_NE(preview, nullptr);
        std::set<std::string> materials;
        Bounds box;
        bool any = false;
        for (const MeshRenderer* r : preview->getComponentsInChildren<MeshRenderer>(true)) {
            ASSERT_TRUE(r->mesh && r->material());
            materials.insert(r->material()->name);
            const Bounds b = transformBounds(r->mesh->bounds(), r->transform().localToWorld());
            box = any ? Bounds{glm::min(box.min, b.min), glm::max(box.max, b.max)} : b;
            any = true;
        }
        const auto [extent, used] = footprintOf(data);
        EXPECT_EQ(materials, used) << "one renderer per material the map uses";
        ASSERT_TRUE(any);
        EXPECT_GE(std::max(box.max.x - box.min.x, box.max.z - box.min.z), extent) << "the whole map, at its own size";
        looks.insert(materials);
    }
    EXPECT_EQ(looks.size(), 5u) << "each map looks like itself";
}
