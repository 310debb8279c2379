/*
 * Builds a whole gameplay scene in memory for the scenario tests and wires it field by field. The
 * constructor points the global preference store at a fresh in-memory one, writes the profile,
 * makes the templates, then creates the controller, its dialog and, on request, the level manager
 * with both spawners. Tests step the world, call the controller's button methods and read the
 * results through the public pointers. A fake ad network counts the shows and keeps the video
 * callback, so that a test decides how a video ends.
 */
#pragma once
// A small gameplay scene built in code: the game state controller with its screens and labels, a level
// manager with preview cameras, and the two spawners with spawn points and templates.
#include <memory>
#include <string>

#include "engine/core/engine.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/ui/controls.hpp"
#include "game/ads/AdsManager.hpp"
#include "game/gameplay/GameStateManager.hpp"
#include "game/menus/InfoDialoge.hpp"
#include "game/gameplay/LevelManager.hpp"
#include "game/combat/SetName.hpp"
#include "game/gameplay/SetPlayerInfo.hpp"
#include "game/gameplay/SurvivalMode.hpp"
#include "game/gameplay/VSMode.hpp"
#include "game/player/characterControls.hpp"
#include "game/profile/PlayerPrefsManager.hpp"
#include "support/probe.hpp"

namespace zen::test {

// Marks an opponent; in survival it registers with the spawner when it appears, as opponents do.
class FakeOpponent : public Component {
protected:
    // Registers only in mode 0 and only while a spawner instance exists, so the same template also
    // serves versus, where nothing is added to activeBots this way.
    void awake() override {
        if (PlayerPrefsManager::GetGameMode() == 0 && SurvivalMode::instance)
            SurvivalMode::instance->OnBotActive(gameObject());
    }
    unsigned frameHooks() const override { return 0; }
};

// Records what the game asked of the ad SDKs.
class FakeAdNetworks : public AdNetworks {
public:
    bool vexelReady = false;
    bool interstitialLoaded = true;
    bool rewardedLoaded = false;
    int vexelShows = 0, interstitialShows = 0, rewardedShows = 0;
    // Empty until a video with a callback is shown. A later show replaces it, and calling it does
    // not clear it.
    std::function<void(ShowResult)> pendingResult;

    bool vexelIsReady() override { return vexelReady; }
    bool vexelIsReady(std::string_view) override { return vexelReady; }
    void vexelShow() override { ++vexelShows; }
    // The callback is stored and not called, so a test can look at the state while the video is
    // still open and then pass Finished or Skipped.
    void vexelShow(std::string_view, std::function<void(ShowResult)> onResult) override {
        ++vexelShows;
        pendingResult = std::move(onResult);
    }
    bool orbixInterstitialLoaded() override { return interstitialLoaded; }
    void orbixShowInterstitial() override { ++interstitialShows; }
    // Requests change nothing here: the loaded flags stay as the test set them.
    void orbixRequestInterstitial() override {}
    bool orbixRewardedLoaded() override { return rewardedLoaded; }
    void orbixShowRewarded() override { ++rewardedShows; }
    void orbixRequestRewarded() override {}
};

// The raw pointers own nothing; they refer to objects created in the world, so a test must read
// them before it lets the Menus scene replace the gameplay one.
struct GameplayScene {
    World world;
    std::shared_ptr<MemoryPrefStore> store = std::make_shared<MemoryPrefStore>();
    GameStateManager* gsm = nullptr;
    LevelManager* level = nullptr;
    SurvivalMode* survival = nullptr;
    VSMode* versus = nullptr;
    InfoDialoge* dialog = nullptr;
    GameObject* panel = nullptr;  // scoreboard
    std::vector<GameObject*> previewCams;
    PrefabRef playerPrefab;
    PrefabRef botPrefab;
    PrefabRef rowPrefab;
    int menusLoaded = 0;

    GameObject& obj(const std::string& name, bool active = false, Transform* parent = nullptr) {
        GameObject& g = world.createObject(name, parent);
        g.setActive(active);
        return g;
    }
    Text& label(const std::string& name) { return world.createObject(name).addComponent<Text>(); }

    // `withLevel` false leaves out the level manager and spawners (story scenes call the flows directly).
    explicit GameplayScene(int gameMode, bool withLevel = true, int map = 0) {
        // The store comes first because the profile setters below write into it. A new one for
        // each scene is why cash starts at 0.
        PlayerPrefs::setStore(store);
        PlayerPrefsManager::SetGameMode(gameMode);
        PlayerPrefsManager::SetSMap(map);
        PlayerPrefsManager::SetPlayerName("Ace");
        // A fixed seed makes the random draws repeat from run to run.
        world.random().setSeed(1234);
        // The callback captures this, so the fixture must stay at one address for as long as the
        // world can load the scene.
        world.registerScene({"Menus", 1, {[this](Scene& s) {
                                 ++menusLoaded;
                                 s.createObject("MenuRoot");
                             }}});
        // The counter is static and outlives a scene. Without this reset the rating request would
        // depend on how many levels earlier tests completed.
        GameStateManager::rateScreenCounter = 1;

        playerPrefab = makePrefab("Player", [](GameObject& root) {
            auto& cc = root.addComponent<characterControls>();
            // Controls and camera start off so that a test can see the spawn switch them on.
            cc.setEnabled(false);
            GameObject& cam = root.addChild("FpsCam");
            cam.setActive(false);
            cc.fpsCam = &cam;
            GameObject& body = root.addChild("Body");
            cc.mesh = &body.addComponent<MeshRenderer>();
            GameObject& hat = root.addChild("Hat");
            cc.accessories.emplace_back(&hat.addComponent<MeshRenderer>());
            GameObject& head = root.addChild("Head");
            cc.head = &head.addComponent<SphereCollider>();
            auto& tag = root.addComponent<SetName>();
            tag.isPlayer = true;
        });
        botPrefab = makePrefab("Bot", [](GameObject& root) {
            root.addComponent<FakeOpponent>();
            auto& tag = root.addComponent<SetName>();
            tag.names = {"Viper", "Ghost"};
        });
        rowPrefab = makePrefab("Row", [](GameObject& root) {
            auto& row = root.addComponent<SetPlayerInfo>();
            row.playerIndex = &root.addChild("Index").addComponent<Text>();
            // The placeholder tells an unranked row from a ranked one, because sorting replaces it
            // with a rank label.
            row.playerIndex->text = "#";
            row.playerName = &root.addChild("Name").addComponent<Text>();
            row.playerScore = &root.addChild("Score").addComponent<Text>();
        });

        // The scope lasts until the constructor returns, by the early return too, so the
        // components below are added and their fields set inside it.
        World::ConstructionScope scope(world);
        GameObject& root = world.createObject("GameStateManager");
        root.addComponent<AudioSource>();
        gsm = &root.addComponent<GameStateManager>();
        gsm->gameObjectiveScreen = &obj("Objective");
        gsm->playButton = &obj("PlayButton");
        gsm->skipButton = &obj("SkipButton");
        gsm->pauseButton = &obj("PauseButton", true);
        // Some objects start active so that a test can see them being hidden: the time bar is on
        // here and expected off after the first frame.
        gsm->timeBar = &obj("TimeBar", true);
        gsm->survivalKilledBar = &obj("KilledBar", true);
        gsm->gameplayScreen = &obj("Hud", true);
        gsm->timeText = &label("TimeText");
        gsm->killedText = &label("KilledText");
        panel = &obj("LeaderBoard", true);
        gsm->leaderBoardPanel = panel;
        gsm->leaderBoardPlayerInfo = rowPrefab;
        gsm->stateText = &label("StateText");
        gsm->gamePauseScreen = &obj("Pause");
        gsm->levelCompletedScreen = &obj("LevelCompleted");
        gsm->gameRateScreen = &obj("Rate");
        gsm->currentEarnedCash = &label("CurrentEarnedCash");
        gsm->doubleRewardBtn = &obj("DoubleRewardBtn", true);
        gsm->survivalResultScreen = &obj("SurvivalResult");
        gsm->surviedTextInfo = &label("SurviedInfo");
        gsm->surviedText = &label("Survied");
        gsm->survivalKillTextInfo = &label("KillInfo");
        gsm->survivalKillText = &label("Kill");
        gsm->cashEarned = &label("CashEarned");
        gsm->skipLevel = &obj("SkipLevel", true);
        gsm->doubleReward = &obj("DoubleRewardOffer", true);
        gsm->loading = &obj("Loading");
        gsm->winEffect = makeAudioClip("win", 8000, std::vector<float>(80, 0.1f));

        GameObject& dialogObj = world.createObject("InfoDialog");
        dialog = &dialogObj.addComponent<InfoDialoge>();
        dialog->infoText = &label("InfoText");
        dialog->infoDialogeMenu = &obj("InfoPanel");
        gsm->infoDialoge = dialog;

        // After this return level, survival and versus stay null and previewCams stays empty.
        if (!withLevel) return;
        // Gives a spawner three opponent points at x = 0, 10 and 20 and one player point at (0, 1,
        // -5). The player point equals none of the others, so a position tells which list was
        // used.
        auto spawner = [&](ArenaSpawner& s, const char* tag) {
            for (int i = 0; i < 3; ++i) {
                GameObject& p = world.createObject(std::string(tag) + "Spawn" + std::to_string(i));
                p.transform().setPosition(vec3{float(i) * 10, 0, 0});
                s.spawns.emplace_back(&p.transform());
            }
            GameObject& pp = world.createObject(std::string(tag) + "PlayerSpawn");
            pp.transform().setPosition(vec3{0, 1, -5});
            s.spawnsPlayer.emplace_back(&pp.transform());
            s.player = playerPrefab;
            s.bots = {botPrefab};
        };
        // Only the set-up object of the chosen mode is active, and it is switched before its
        // component is added.
        GameObject& survivalSetUp = obj("SurvivalSetUp", gameMode == 0);
        survival = &survivalSetUp.addComponent<SurvivalMode>();
        spawner(*survival, "S");
        GameObject& vsSetUp = obj("VSSetUp", gameMode == 1);
        versus = &vsSetUp.addComponent<VSMode>();
        spawner(*versus, "V");

        GameObject& levelObj = world.createObject("LevelManager");
        level = &levelObj.addComponent<LevelManager>();
        for (int i = 0; i < 3; ++i) {
            previewCams.push_back(&obj("PreviewCam" + std::to_string(i)));
            level->cameras.emplace_back(previewCams.back());
        }
        level->survivalMode = survival;
        level->vsMode = versus;
    }
    // This body runs before the members are destroyed, so the world is torn down with no store
    // set.
    ~GameplayScene() { PlayerPrefs::setStore(nullptr); }

    // Adding 0.5 before the cast rounds to the nearest frame, so a product that lands just under a
    // whole number loses none: 0.15 s gives 9 frames and 12.7 s gives 762.
    void seconds(double s) { run(world, static_cast<int>(s * 60.0 + 0.5)); }
    std::vector<SetName*> opponents() const {
        std::vector<SetName*> out;
        // Objects waiting for destruction are left out, so a victim stops counting before the
        // world has removed it.
        for (SetName* n : world.findObjectsOfType<SetName>())
            if (!n->isPlayer && !n->gameObject().destroyPending()) out.push_back(n);
        return out;
    }
    int activePreviewCams() const {
        int n = 0;
        for (auto* c : previewCams) n += c->activeSelf();
        return n;
    }
};

}  // namespace zen::test
