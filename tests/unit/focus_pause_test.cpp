// Looking away from the game (a call, the home button, another window) pauses the match and its sound;
// only the player's own resume brings them back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "content/scenes/gameplay_hud.hpp"
#include "engine/audio/audio.hpp"
#include "engine/input/input.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/ui/ui_system.hpp"
#include "game/gameplay/FocusPause.hpp"
#include "game/gameplay/GameStateManager.hpp"
#include "game/gameplay/LevelManager.hpp"
#include "game/profile/PlayerPrefsManager.hpp"
#include "support/probe.hpp"

using namespace zen;
namespace hud = zen::content::hud;
using P = PlayerPrefsManager;

namespace {

float loudest(const std::vector<float>& samples) {
    float peak = 0;
    for (float v : samples) peak = std::max(peak, std::fabs(v));
    return peak;
}

// The real gameplay screens with music on, a level manager to announce the objective (no spawners: play
// starts without a player), a finger for the taps and a stand-in for the menus.
struct FocusScene {
    World world;
    std::shared_ptr<MemoryPrefStore> store = std::make_shared<MemoryPrefStore>();
    std::shared_ptr<HeadlessServices> device = std::make_shared<HeadlessServices>();
    std::shared_ptr<ScriptedDevice> finger = std::make_shared<ScriptedDevice>();
    hud::Built built;

    FocusScene() {
        PlayerPrefs::setStore(store);
        P::SetGameMode(0);
        P::SetPlayerName("Ace");
        P::SetAmbientSound(P::FlagYes);
        P::SetAmbientMusic(P::FlagYes);
        P::SetSMap(1);
        GameStateManager::rateScreenCounter = 1;
        world.setApp(device);
        world.input().addDevice(finger);
        world.registerScene({"Menus", 1, {[](Scene& s) { s.createObject("MenuRoot"); }}});
        world.registerScene({"Gameplay", 2, {[this](Scene& s) {
                                 built = hud::build(s, {"Crossmaze", "", false});
                                 GameObject& level = s.createObject("LevelManager");
                                 GameObject& cam = s.createObject("PreviewCam");
                                 cam.setActive(false);
                                 level.addComponent<LevelManager>().cameras.emplace_back(&cam);
                             }}});
        world.loadScene("Gameplay");
        frames(2);
    }
    ~FocusScene() { PlayerPrefs::setStore(nullptr); }

    void frames(int n) { test::run(world, n); }
    GameStateManager& gsm() { return *built.controller; }
    AudioSystem& audio() { return *world.system<AudioSystem>(); }
    bool shown(const char* name) {
        GameObject* g = world.activeScene().findInScene(name);
        return g && g->activeInHierarchy();
    }
    bool tap(const char* name) {
        GameObject* g = world.activeScene().findInScene(name);
        if (!g || !g->activeInHierarchy() || !g->getComponent<UiRect>()) return false;
        const vec2 at = g->getComponent<UiRect>()->screenRect().center();
        if (world.system<UiSystem>()->handlerAt(at) != g->getComponent<PointerHandler>()) return false;
        finger->tap(at);
        frames(3);
        return true;
    }
    // The next tenth of a second of what the speakers would have played.
    float heard() { return loudest(audio().silentBackend()->render(4800)); }
    void lookAway() {
        device->setFocus(false);
        frames(2);
    }
    void lookBack() {
        device->setFocus(true);
        frames(2);
    }
};

}  // namespace

TEST(FocusPause, LosingFocusInPlayPausesTimeAndSoundUntilThePlayerResumes) {
    FocusScene s;
    ASSERT_NE(s.gsm().getComponent<FocusPause>(), nullptr);  // every gameplay scene has one
    ASSERT_TRUE(s.tap(hud::kPlayButton));
    s.frames(30);
    ASSERT_EQ(s.world.time().timeScale, 1);
    ASSERT_GT(s.heard(), 0.0f) << "the music should be playing in the match";

    s.lookAway();
    EXPECT_EQ(s.world.time().timeScale, 0);
    EXPECT_TRUE(s.shown(hud::kPauseScreen));
    EXPECT_TRUE(s.audio().paused());
    EXPECT_EQ(s.heard(), 0.0f);

    // Coming back is not the player saying "go on": they may not be holding the phone yet.
    s.lookBack();
    s.frames(60);
    EXPECT_EQ(s.world.time().timeScale, 0);
    EXPECT_TRUE(s.shown(hud::kPauseScreen));
    EXPECT_TRUE(s.audio().paused());
    EXPECT_EQ(s.heard(), 0.0f);
    EXPECT_TRUE(s.gsm().bgMusicAudioSource->isPlaying()) << "the music is held, not stopped";

    ASSERT_TRUE(s.tap(hud::kResumeButton));
    EXPECT_EQ(s.world.time().timeScale, 1);
    EXPECT_FALSE(s.shown(hud::kPauseScreen));
    EXPECT_FALSE(s.audio().paused());
    EXPECT_GT(s.heard(), 0.0f);

    // A second look away works like the first.
    s.lookAway();
    EXPECT_EQ(s.world.time().timeScale, 0);
    EXPECT_TRUE(s.audio().paused());
}

TEST(FocusPause, ABlipShorterThanAFrameStillPauses) {
    FocusScene s;
    ASSERT_TRUE(s.tap(hud::kPlayButton));
    s.device->setFocus(false);
    s.device->setFocus(true);
    s.frames(1);
    EXPECT_EQ(s.world.time().timeScale, 0);
    EXPECT_TRUE(s.audio().paused());
}

TEST(FocusPause, OutsidePlayLosingFocusChangesNothing) {
    enum class Where { Objective, ManualPause, Results };
    for (const Where where : {Where::Objective, Where::ManualPause, Where::Results}) {
        SCOPED_TRACE(static_cast<int>(where));
        FocusScene s;
        if (where != Where::Objective) {
            ASSERT_TRUE(s.tap(hud::kPlayButton));
        }
        if (where == Where::ManualPause) {
            ASSERT_TRUE(s.tap(hud::kPauseButton));
        }
        if (where == Where::Results) {
            s.gsm().FinishedSurvivalMode(0.5f);
            s.frames(40);
            ASSERT_TRUE(s.shown(hud::kSurvivalResultScreen));
        }
        const float scale = s.world.time().timeScale;
        const bool pauseShown = s.shown(hud::kPauseScreen);

        s.lookAway();
        s.lookBack();
        EXPECT_EQ(s.world.time().timeScale, scale);
        EXPECT_EQ(s.shown(hud::kPauseScreen), pauseShown);
        EXPECT_FALSE(s.audio().paused());
        EXPECT_FALSE(s.gsm().getComponent<FocusPause>()->holding());
    }
    // A focus lost on the objective screen is not kept for later: starting play does not pause.
    FocusScene s;
    s.lookAway();
    s.lookBack();
    ASSERT_TRUE(s.tap(hud::kPlayButton));
    s.frames(5);
    EXPECT_EQ(s.world.time().timeScale, 1);
}

TEST(FocusPause, LeavingForTheMenusFromTheFocusPauseGivesTheSoundBack) {
    FocusScene s;
    ASSERT_TRUE(s.tap(hud::kPlayButton));
    s.lookAway();
    ASSERT_TRUE(s.audio().paused());
    ASSERT_TRUE(s.tap(hud::kPauseMenuButton));
    s.frames(3);
    ASSERT_EQ(s.world.activeScene().name(), "Menus");
    EXPECT_FALSE(s.audio().paused());
}

// The system's pause holds voices without touching their sources' own state.
TEST(AudioPause, HoldsEveryVoiceSilencesNewOnesAndKeepsSourcePauses) {
    World world;
    AudioSystem& audio = world.ensureSystem<AudioSystem>();
    auto tone = [](const char* name) { return makeAudioClip(name, 48000, std::vector<float>(48000 * 4, 0.5f)); };
    AudioSource& music = world.createObject("Music").addComponent<AudioSource>();
    music.clip = tone("music");
    music.loop = true;
    AudioSource& paused = world.createObject("Paused").addComponent<AudioSource>();
    paused.clip = tone("paused");
    music.play();
    paused.play();
    paused.pause();
    test::run(world, 2);
    SilentAudioBackend& out = *audio.silentBackend();
    out.render(4800);  // the fade-in
    const float musicAlone = loudest(out.render(4800));
    ASSERT_GT(musicAlone, 0.0f);

    audio.setPaused(true);
    AudioSource& shot = world.createObject("Shot").addComponent<AudioSource>();
    shot.playOneShot(tone("shot"));
    test::run(world, 2);
    EXPECT_EQ(loudest(out.render(4800)), 0.0f);
    EXPECT_TRUE(music.isPlaying());

    audio.setPaused(false);
    test::run(world, 2);
    // The sound comes back; the source the game paused stays paused.
    EXPECT_GT(loudest(out.render(4800)), 0.0f);
    EXPECT_FALSE(paused.isPlaying());
    paused.stop();
    shot.stop();
    test::run(world, 2);
    out.render(4800);  // the stopped voices fade out over one block
    EXPECT_NEAR(loudest(out.render(4800)), musicAlone, 1e-3f) << "the music alone, as loud as before";
    EXPECT_FLOAT_EQ(audio.masterVolume(), 1.0f);
}
