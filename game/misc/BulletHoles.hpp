#pragma once
// The marks rounds leave on the scenery: a fixed set of copies of one template, placed along the surface
// at each hit; each stays a while and then fades away, and when all are out the oldest is moved to the
// new hit. A scene keeps at most `capacity` holes, however long a fight goes on.
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/render/material.hpp"

namespace zen {

class BulletHoles : public Component {
public:
    // The last one created; the effects of a shot find it here.
    static inline Ref<BulletHoles> instance;

    PrefabRef hole;  // drawn facing +Y; its renderers' materials are copied per hole to fade it alone
    int capacity = 40;
    float staySeconds = 6;  // fully there
    float fadeSeconds = 3;  // then fading out

    // A hole at `point` facing along `normal`: the next idle copy, else the oldest. Null without a template.
    GameObject* place(const vec3& point, const vec3& normal);
    // The world's holes place it, when it has them.
    static GameObject* placeIn(World& world, const vec3& point, const vec3& normal);

    int shownCount() const;
    // How much of the hole `object` still shows (1 until it begins to fade, 0 once gone); -1 if not ours.
    float opacityOf(const GameObject& object) const;

protected:
    void awake() override;
    void start() override;
    void update() override;
    unsigned frameHooks() const override { return kUpdate; }

private:
    struct Hole {
        Ref<GameObject> object;
        std::vector<MaterialRef> materials;
        std::vector<float> alphas;  // each material's own alpha, faded from
        float age = 0;
        bool shown = false;
    };
    std::vector<Hole> holes_;
    size_t next_ = 0;  // where the next hole goes: in ring order that is also the oldest one

    void build();
    float opacity(const Hole& h) const;
};

}  // namespace zen
