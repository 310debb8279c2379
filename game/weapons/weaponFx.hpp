#pragma once
// Small pieces shared by the weapons: the first-person layer, timed effect copies, flashes, impacts by
// surface and tracer lines.
#include <string>
#include <utility>
#include <vector>

#include "engine/core/engine.hpp"
#include "game/combat/HitSurface.hpp"

namespace zen {
class MeshRenderer;
class PointLight;
struct RaycastHit;
}

namespace zen::weaponFx {

// Below this time scale play stands still (paused, or frozen behind a results screen): no weapon fires,
// reloads or is thrown then, whatever the buttons say.
inline constexpr float kFrozenTimeScale = 0.01f;
inline bool playFrozen(World& world) { return world.time().timeScale < kFrozenTimeScale; }

// Puts every object under `root` (itself included) that carries a mesh renderer on `layer`.
void setRendererLayer(GameObject& root, int layer);
// A copy of `prefab` for `seconds`: lent by the scene's effect pool when it holds the template, otherwise
// a fresh copy that removes itself. Null when there is no template.
GameObject* spawnTimed(World& world, const PrefabRef& prefab, const vec3& position, const quat& rotation,
                       double seconds);
// The flash of a shot: a copy of `prefab` at the muzzle that follows `weapon` and lives `seconds`, while
// what it draws shows only for kFlashShowSeconds at its start (turned a random way about the barrel, so
// automatic fire flickers instead of holding one still shape at the muzzle). Null without a template.
inline constexpr float kFlashShowSeconds = 0.05f;
GameObject* spawnMuzzleFlash(World& world, const PrefabRef& prefab, const Transform& muzzle, Transform& weapon,
                             double seconds);

// On a muzzle flash copy: switches its renderers and lights off once the flash is over (and it has been
// drawn once); the light dims over the flash, so a burst flickers on the walls instead of strobing.
class MuzzleFlashLife : public Component {
public:
    float showSeconds = kFlashShowSeconds;
    float age() const { return age_; }
    bool showing() const { return showing_; }
    // A pooled copy handed out again: it shows from the start.
    void restart();

protected:
    void awake() override;
    void update() override;
    unsigned frameHooks() const override { return kUpdate; }

private:
    float age_ = 0;
    bool showing_ = true;
    std::vector<Ref<MeshRenderer>> renderers_;  // the copy's own, found once
    std::vector<std::pair<Ref<PointLight>, float>> lights_;  // with the intensity each starts at
};

// On an impact copy: its looks, one group per kind of surface. Showing one hides the other, and a group
// switched on plays from its start.
class SurfaceImpact : public Component {
public:
    Ref<GameObject> sparks;  // metal
    Ref<GameObject> dust;    // everything else, in the surface's colour
    SurfaceKind shown = SurfaceKind::Concrete;

    void show(SurfaceKind kind);
    // The colour of the dust a round knocks off a surface of that kind.
    static Color dustColor(SurfaceKind kind);

protected:
    unsigned frameHooks() const override { return 0; }
};

// The impact of a round on the scenery at `hit`: a copy of `prefab` along the surface for `seconds`, in
// the look of what it struck, and a bullet hole where the scene keeps them. Null without a template.
GameObject* spawnImpact(World& world, const PrefabRef& prefab, const RaycastHit& hit, double seconds);

// A glowing line from `from` to `to` that lasts `seconds` (pooled where the scene has a pool).
void drawTracer(World& world, const vec3& from, const vec3& to, double seconds);
// The rotation that turns the up axis onto `normal`.
quat upTo(const vec3& normal);

}  // namespace zen::weaponFx
