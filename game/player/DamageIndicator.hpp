#pragma once
// Arcs near the edge of the view that point to where the last hits came from, so a player under fire knows
// which way to turn. Each hit adds an arc that fades out over a second; while it fades it keeps pointing at
// the spot the hit came from as the player turns. Nothing is drawn while the match stands still (pause,
// results), like the crosshair.
//
// It sits on the player's character and hears of every hit the character takes (its hit message): the arc
// points at the attacker's object as the hit found it. Code that knows where a hit came from can also
// report it directly with HitFrom.
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/ui_system.hpp"
#include "game/combat/Damage.hpp"

namespace zen {

class characterControls;

class DamageIndicator : public Component, public UiOverlay {
public:
    static constexpr float kFadeSeconds = 1.0f;
    // Hits from within this distance of a fading arc's source renew that arc instead of stacking another.
    static constexpr float kSameSourceDistance = 1.0f;
    static constexpr size_t kMaxArcs = 8;
    // Below this time scale the match is paused or over.
    static constexpr float kFrozenTimeScale = 0.01f;

    // Whose hits are shown; the characterControls on this object when empty.
    Ref<characterControls> character;
    Color color{0.95f, 0.12f, 0.08f, 0.9f};
    // Half the angle an arc spans around the direction it points to, degrees.
    float halfSpanDegrees = 20;
    // Size of the ring the arcs lie on, as fractions of the screen's half width and half height; and the
    // arc's thickness in pixels at a screen 720 pixels high (it scales with the screen).
    float ringWidth = 0.62f;
    float ringHeight = 0.74f;
    // The ring is at most this many times as wide as it is high (16:9 with the defaults: 1.49).
    static constexpr float kMaxRingAspect = 1.5f;
    float thickness = 22;

    struct Arc {
        vec3 source{0};
        float age = 0;  // seconds of game time since the hit
    };
    // What one frame draws of an arc.
    struct Shape {
        float angle = 0;    // screen degrees, see screenAngle
        float opacity = 0;  // 1 at the hit, 0 a second later
    };

    // A hit from a point in the world. A point straight above or below the character gives no direction
    // and shows nothing.
    void HitFrom(const vec3& source);
    // A hit from its attacker's object; nothing when it has none (the world) or it is gone.
    void HitBy(const Hit& hit);

    // Where a world point lies seen from the character, in screen degrees clockwise from ahead: 0 ahead
    // (top of the screen), 90 to the right, 180 or -180 behind (bottom), -90 to the left.
    float screenAngle(const vec3& source) const;

    const std::vector<Arc>& arcs() const { return arcs_; }
    // The arcs this frame draws: none while time stands still or the character is not the one played.
    std::vector<Shape> visibleArcs() const;

    void drawOverlay(UiDrawList& list, TextRenderer& text, ivec2 screen) override;

protected:
    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void update() override;
    unsigned frameHooks() const override { return kUpdate; }

private:
    characterControls* watched();
    void addArc(const vec3& source);

    std::vector<Arc> arcs_;
    EventHub::Subscription onHit_;
};

}  // namespace zen
