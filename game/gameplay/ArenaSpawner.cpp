#include "game/gameplay/ArenaSpawner.hpp"

#include <algorithm>

#include "game/player/characterControls.hpp"

namespace zen {

namespace {

constexpr double kOpponentSpawnDelay = 0.5;
// At this many registered opponents or fewer a death is replaced.
constexpr size_t kReplaceAtOrBelow = 4;

// Gives null both for an empty list and for an entry whose object is gone, so callers have to
// check. The size is passed as the upper end of range, which must be exclusive for the index to
// stay valid.
const Transform* pickPoint(World& world, const std::vector<Ref<Transform>>& points) {
    if (points.empty()) return nullptr;
    return points[static_cast<size_t>(world.random().range(0, static_cast<int>(points.size())))].get();
}

}  // namespace

GameObject* ArenaSpawner::spawnLocalPlayer(World& world, const PrefabRef& prefab,
                                           const std::vector<Ref<Transform>>& points, const char* who) {
    if (points.empty()) {
        log::warn("{}: no player spawn points; the player is not spawned", who);
        return nullptr;
    }
    const Transform* point = pickPoint(world, points);
    if (!point) {
        log::warn("{}: the chosen player spawn point is gone; the player is not spawned", who);
        return nullptr;
    }
    if (!prefab) {
        log::warn("{}: no player template; the player is not spawned", who);
        return nullptr;
    }
    GameObject& copy = world.instantiate(*prefab, point->position(), point->rotation());
    // A character without characterControls is still returned; it just never becomes the local
    // player.
    if (auto* controls = copy.getComponent<characterControls>())
        controls->MakeLocalPlayer();
    else
        log::warn("{}: player template '{}' has no characterControls", who, prefab->name);
    return &copy;
}

void ArenaSpawner::start() {
    for (int i = 0; i < enemiesInStart; ++i) SpawnOpponent();
}

void ArenaSpawner::update() {
    if (world().input().getKeyDown(Key::I)) SpawnOpponent();
}

void ArenaSpawner::SpawnPlayer() { spawnLocalPlayer(world(), player, spawnsPlayer, gameObject().name().c_str()); }

void ArenaSpawner::OnBotActive(GameObject& val) { activeBots.emplace_back(&val); }

void ArenaSpawner::OnBotDie(GameObject& val) {
    const auto it = std::find_if(activeBots.begin(), activeBots.end(),
                                 [&val](const Ref<GameObject>& b) { return b.get() == &val; });
    if (it != activeBots.end()) activeBots.erase(it);
    // Counted after the removal: from six registered, a death leaves five and nothing spawns; from
    // five it leaves four and one is ordered.
    if (activeBots.size() <= kReplaceAtOrBelow) SpawnOpponent();
}

void ArenaSpawner::SpawnOpponent() { startRoutine(spawnOpponentAfterDelay()); }

Routine ArenaSpawner::spawnOpponentAfterDelay() {
    co_await seconds(kOpponentSpawnDelay);
    if (spawns.empty() || bots.empty()) {
        log::warn("{}: no opponent spawn points or templates; no opponent spawned", gameObject().name());
        co_return;
    }
    const Transform* point = pickPoint(world(), spawns);
    const PrefabRef& bot = bots[static_cast<size_t>(world().random().range(0, static_cast<int>(bots.size())))];
    if (!point || !bot) {
        log::warn("{}: the chosen spawn point or opponent template is missing; no opponent spawned",
                  gameObject().name());
        co_return;
    }
    world().instantiate(*bot, point->position(), point->rotation());
}

}  // namespace zen
