#pragma once
// The game as the application builds it for a headless run (a 1280x720 screen, the app's systems, every
// scene), started from the splash on the given profile store, which it hands back when it goes.
#include <cstdint>
#include <memory>

#include "content/content.hpp"
#include "engine/anim/animation.hpp"
#include "engine/audio/audio.hpp"
#include "engine/core/world.hpp"
#include "engine/nav/nav_mesh.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/render/render_system.hpp"
#include "engine/ui/ui_system.hpp"
#include "game/profile/ProfileSchema.hpp"

namespace zen::test {

struct HeadlessGame {
    World world;

    explicit HeadlessGame(std::shared_ptr<PrefStore> store, std::uint64_t seed = 7) {
        profile::useStore(std::move(store));
        auto services = std::make_shared<HeadlessServices>();
        services->setScreenSize({1280, 720});
        world.setApp(services);
        world.addSystem<RenderSystem>(world);
        world.ensureSystem<PhysicsWorld>();
        world.ensureSystem<NavMeshSystem>();
        world.ensureSystem<AnimationSystem>();
        world.ensureSystem<AudioSystem>();
        world.ensureSystem<UiSystem>();
        content::registerScenes(world);
        world.random().setSeed(seed);
        world.loadScene(0);
    }
    ~HeadlessGame() { profile::useStore(nullptr); }
};

}  // namespace zen::test
