#pragma once
// A survival match of a real arena scene, set up the way the game binary sets up its world, for the
// match, drawing and scene-build benchmarks. The objective is confirmed by its button as a player would,
// so the player's character is in the scene; `crowd` opponents are kept on the map.
//
// For a steady crowd, the player and every opponent get a health they cannot lose in a benchmark's time:
// without that, the bots thin each other out and a frame of "100 opponents" would measure fewer.
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "content/content.hpp"
#include "content/scenes/gameplay_hud.hpp"
#include "engine/anim/animation.hpp"
#include "engine/audio/audio.hpp"
#include "engine/core/engine.hpp"
#include "engine/nav/nav_mesh.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/platform/services.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/render/render_system.hpp"
#include "engine/ui/controls.hpp"
#include "engine/ui/ui_system.hpp"
#include "game/gameplay/SurvivalMode.hpp"
#include "game/opponents/dummyAi.hpp"
#include "game/player/characterControls.hpp"
#include "game/profile/PlayerPrefsManager.hpp"

namespace zen::bench {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kImmortal = 1 << 30;

// The five arenas, maps 0 to 4.
inline const char* const kArenaScenes[] = {"Arena", "Crossmaze", "Zombie Land", "Desert", "Dirt"};

inline double nowMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

inline double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

inline double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

// The world with every system the game binary makes; `headless` gives the null render backend, otherwise
// the caller adds its RenderSystem (with a GL backend) before calling setUpSystems.
struct MatchWorld {
    std::shared_ptr<MemoryPrefStore> store = std::make_shared<MemoryPrefStore>();
    World world;

    MatchWorld() {
        PlayerPrefs::setStore(store);
        PlayerPrefsManager::SetGameMode(0);  // survival
        PlayerPrefsManager::SetPlayerName("Ace");
        world.random().setSeed(42);
    }
    ~MatchWorld() { PlayerPrefs::setStore(nullptr); }

    void setUpHeadless() {
        auto services = std::make_shared<HeadlessServices>();
        services->setScreenSize({1280, 720});
        world.setApp(services);
        world.addSystem<RenderSystem>(world);
        setUpSystems();
    }
    void setUpSystems() {
        world.ensureSystem<PhysicsWorld>();
        world.ensureSystem<NavMeshSystem>();
        world.ensureSystem<AnimationSystem>();
        world.ensureSystem<AudioSystem>();
        world.ensureSystem<UiSystem>();
        content::registerScenes(world);
    }

    // Builds the scene and makes it active (nav bake included): the first frame after the load.
    void load(const char* scene) {
        world.loadScene(scene);
        world.step(kFrame);
    }

    // Confirms the objective, tops the crowd up to `crowd` and plays `warmSeconds` so that everyone has
    // spawned, found a target and started to move.
    void play(int crowd, double warmSeconds = 3.0) {
        world.step(kFrame);
        if (GameObject* button = world.find(content::hud::kPlayButton))
            if (auto* b = button->getComponent<Button>()) b->click();
        if (SurvivalMode* s = SurvivalMode::instance.get())
            for (int i = s->enemiesInStart; i < crowd; ++i) s->SpawnOpponent();
        const int frames = static_cast<int>(warmSeconds * 60);
        for (int i = 0; i < frames; ++i) {
            world.step(kFrame);
            keepEveryoneAlive();
        }
    }

    void keepEveryoneAlive() {
        for (dummyAi* d : world.findObjectsOfType<dummyAi>()) d->health = kImmortal;
        for (characterControls* c : world.findObjectsOfType<characterControls>()) c->health = kImmortal;
    }

    int opponents() const { return static_cast<int>(world.findObjectsOfType<dummyAi>().size()); }
};

}  // namespace zen::bench
