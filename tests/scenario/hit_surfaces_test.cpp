// Every arena's scenery tells a round what it struck: each collider of the map carries its surface, taken
// from its material, so metal throws sparks and sand, earth, timber and stone each puff their own dust.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "engine/physics/collider.hpp"
#include "engine/prefs/pref_store.hpp"
#include "game/combat/HitSurface.hpp"
#include "game/misc/BulletHoles.hpp"
#include "support/headless_game.hpp"

using namespace zen;

TEST(HitSurfaces, EveryArenaColliderCarriesTheSurfaceOfItsMaterial) {
    struct Case {
        const char* scene;
        std::vector<SurfaceKind> has;
    };
    const Case cases[] = {
        {"Arena", {SurfaceKind::Metal, SurfaceKind::Concrete, SurfaceKind::Wood}},
        {"Crossmaze", {SurfaceKind::Concrete, SurfaceKind::Wood}},
        {"Zombie Land", {SurfaceKind::Dirt, SurfaceKind::Metal, SurfaceKind::Wood}},
        {"Desert", {SurfaceKind::Sand, SurfaceKind::Concrete}},
        {"Dirt", {SurfaceKind::Dirt, SurfaceKind::Metal, SurfaceKind::Wood}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        test::HeadlessGame game(std::make_shared<MemoryPrefStore>());
        ASSERT_TRUE(game.world.loadScene(c.scene));
        game.world.step(1.0f / 60);
        game.world.step(1.0f / 60);
        const Transform* shapes = game.world.find("Environment") ? game.world.find("Environment")->transform().find("Shapes") : nullptr;
        ASSERT_NE(shapes, nullptr);
        std::map<SurfaceKind, int> kinds;
        for (int i = 0; i < shapes->childCount(); ++i) {
            const GameObject& shape = shapes->child(i).gameObject();
            const auto* surface = shape.getComponent<HitSurface>();
            ASSERT_NE(surface, nullptr) << shape.name();
            EXPECT_EQ(HitSurface::of(shape.getComponent<Collider>()), surface->kind) << shape.name();
            ++kinds[surface->kind];
        }
        for (SurfaceKind k : c.has) EXPECT_GT(kinds[k], 0) << "no surface of kind " << static_cast<int>(k);
        // The scene keeps its bullet holes ready.
        ASSERT_TRUE(BulletHoles::instance);
        EXPECT_EQ(&BulletHoles::instance->world(), &game.world);
    }
}
