#pragma once
// The short life of an effect (a flash, a puff of dust, a fireball, a spray of sparks): each part shows for
// its stretch of the effect's time, growing, drifting, falling and changing colour as it goes, and a light
// may flare and die with it. A pooled copy starts over each time it is switched on, so the same object
// replays wherever the pool lends it; once every part is over it costs nothing until then.
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/render/material.hpp"

namespace zen {

class MeshRenderer;
class PointLight;

struct EffectPart {
    Ref<Transform> part;
    Ref<MeshRenderer> renderer;
    // The copy's own material (parts that change alike may share one): its colour is what fades.
    MaterialRef material;
    float from = 0;  // seconds of the effect's life in which it shows
    float to = 1;
    vec3 sizeFrom{1};  // local scale at `from` and `to`, eased out: quick at first, then settling
    vec3 sizeTo{1};
    Color colorFrom = colors::white;
    Color colorTo{1, 1, 1, 0};
    vec3 velocity{0};    // metres a second at the start, in the effect's own axes
    float drag = 0;      // how fast the velocity dies (per second)
    float gravity = 0;   // metres a second squared, down the world
    bool roll = false;   // turned a random way about rollAxis each time the effect starts
    vec3 rollAxis = math::up;
    bool tinted = true;  // takes the effect's tint

    // Set when the part is added: where it rests and how it is turned in the effect.
    vec3 rest{0};
    quat restRotation = math::identity;
};

class EffectLife : public Component {
public:
    // Multiplies the tinted parts' colours: one template serves dust of every surface.
    Color tint = colors::white;
    Ref<PointLight> light;
    float lightIntensity = 0;  // at the start, falling to none by lightSeconds
    float lightSeconds = 0;

    // Adds a part on `renderer`'s object (a child of this one), remembering its resting place.
    EffectPart& add(MeshRenderer& renderer, const MaterialRef& material);
    const std::vector<EffectPart>& parts() const { return parts_; }

    float age() const { return age_; }
    // The moment the last part (and the light) is over.
    float length() const;
    bool over() const { return over_; }
    // Back to the start, as if just spawned.
    void restart();

protected:
    void onEnable() override { restart(); }
    void update() override;
    unsigned frameHooks() const override { return kUpdate; }

private:
    std::vector<EffectPart> parts_;
    std::vector<bool> shown_;
    float age_ = 0;
    bool over_ = false;

    void pose(EffectPart& p, size_t index, float age);
};

// A number in 0..1 for looks alone (a spark's turn, a puff's roll): it never draws on the world's random
// sequence, so effects cannot change how a match plays out.
float effectJitter();

}  // namespace zen
