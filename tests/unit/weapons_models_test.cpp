// The weapon models: each gun its own make of receiver, furniture and moving parts in a few draws, the
// parts its clips move, the attachments that show when fitted, the hands of the first-person rig on every
// weapon, and the rifle the characters carry.
#include "weapons_fixture.hpp"

#include <set>

#include "content/templates/OpponentTemplates.hpp"
#include "content/templates/PlayerTemplate.hpp"
#include "content/templates/WeaponTemplates.hpp"
#include "engine/render/renderers.hpp"
#include "game/misc/RenderLayers.hpp"
#include "game/profile/ProfileSchema.hpp"
#include "game/weapons/gunScript.hpp"

using namespace zen;
using namespace zen::weapons_test;
using T = WeaponTemplates;

namespace {

// Gathered by look() for one model. The two sets collapse repeats while draws counts each
// renderer, so draws can exceed parts.size() when two drawn parts share a name. The material
// pointers serve only to tell materials apart.
struct Look {
    std::set<std::string> parts;
    std::set<const Material*> materials;
    size_t triangles = 0;
    int draws = 0;
    // Starts inside out so that the first corner added replaces both ends. A model that draws
    // nothing keeps this box, with a size of -2e9 on each axis, so check draws before trusting a
    // measurement.
    Bounds bounds{vec3{1e9f}, vec3{-1e9f}};
};

// What a model shows: its drawn parts, materials, triangles and its box in the model's space.
Look look(GameObject& model) {
    Look l;
    // Measuring in the model's own space keeps the result independent of where a test places the
    // weapon, such as the guns set 3 units apart along x.
    const mat4 toModel = model.transform().worldToLocal();
    // The false leaves out inactive objects. The attachment test depends on it: a hidden scope
    // must come back with zero draws.
    for (MeshRenderer* r : model.getComponentsInChildren<MeshRenderer>(false)) {
        l.parts.insert(r->gameObject().name());
        l.materials.insert(r->material().get());
        l.triangles += r->mesh->triangleCount();
        ++l.draws;
        // The mesh box goes from the part's space to the world and then into the model's space.
        // Merging its min and max corners is enough because both boxes lie along the same axes.
        const Bounds b = transformBounds(r->mesh->bounds(), toModel * r->transform().localToWorld());
        encapsulate(l.bounds, b.min);
        encapsulate(l.bounds, b.max);
    }
    return l;
}

// The weapon must have a direct child named Model, since the result of find is dereferenced
// without a check.
GameObject& modelOf(GameObject& weapon) { return weapon.transform().find("Model")->gameObject(); }

// Depth first, testing t itself before its children, so with repeated names the first in child
// order wins. Gives nullptr when the whole subtree has no match. It spares the caller the path
// that find() needs.
Transform* findDeep(Transform& t, const std::string& name) {
    if (t.gameObject().name() == name) return &t;
    for (int i = 0; i < t.childCount(); ++i)
        if (Transform* found = findDeep(t.child(i), name)) return found;
    return nullptr;
}

}  // namespace

TEST(WeaponModels, EachGunIsItsOwnModelOfPartsInAFewDraws) {
    WeaponsWorld w;
    std::set<size_t> triangleCounts;
    std::set<std::set<std::string>> partSets;
    std::vector<float> lengths;
    // Runs one past the shop guns: 0 to 4 are the shop guns and 5 is the pistol. The positions in
    // lengths checked after the loop follow this order.
    for (int i = 0; i <= T::kGunCount; ++i) {
        GameObject& gun = w.world.instantiate(i < T::kGunCount ? *T::gun(i) : *T::pistol(), {float(i) * 3, 0, 0});
        SCOPED_TRACE(gun.name());
        GameObject& model = modelOf(gun);
        const Look l = look(model);
        EXPECT_TRUE(l.parts.count("Receiver")) << "the steel";
        EXPECT_GE(l.materials.size(), 2u) << "steel and furniture at least";
        EXPECT_GE(l.draws, 3);
        EXPECT_LE(l.draws, 6) << "merged: a gun is a few draws, not dozens";
        EXPECT_GT(l.triangles, 300u) << "shaped, not a few boxes";
        EXPECT_LT(l.triangles, 6000u);
        triangleCounts.insert(l.triangles);
        partSets.insert(l.parts);
        lengths.push_back(l.bounds.max.z - l.bounds.min.z);
        // The muzzle sits at the front of the model and the hands' marks on it.
        const vec3 muzzle = gun.getComponent<gunScript>()->muzzle->localPosition();
        // A local position is compared with a box in the model's space, so the muzzle has to be
        // placed in that same frame, with z along the barrel.
        EXPECT_NEAR(muzzle.z, l.bounds.max.z, 0.03f) << "the muzzle is the barrel's end";
        EXPECT_NE(model.transform().find(T::kRightHand), nullptr);
        // The mark may sit on the model, be a separate grip, or hang under Pump, where it travels
        // with the pump as that slides.
        const bool left = model.transform().find(T::kLeftHand) || model.transform().find(T::kLeftGrip) ||
                          model.transform().find(std::string("Pump/") + T::kLeftHand);
        EXPECT_TRUE(left) << "somewhere for the left hand";
    }
    // Five shop guns and the pistol. Two guns with equal triangle counts would collapse into one
    // entry and leave 5.
    EXPECT_EQ(triangleCounts.size(), 6u);
    EXPECT_EQ(partSets.size(), 6u) << "each gun has its own set of parts";
    // The marksman rifle is the longest, the pistol the shortest.
    EXPECT_EQ(std::max_element(lengths.begin(), lengths.end()) - lengths.begin(), 3);
    EXPECT_EQ(std::min_element(lengths.begin(), lengths.end()) - lengths.begin(), 5);

    // The launcher, the knife and the grenade are shaped too.
    GameObject& launcher = w.world.instantiate(*T::launcher(), {0, 0, 20});
    EXPECT_GT(look(modelOf(launcher)).triangles, 300u);
    EXPECT_NE(modelOf(launcher).transform().find(T::kRightHand), nullptr);
    GameObject& arms = w.world.instantiate(*T::knifeArms(), {0, 0, 30});
    for (const char* hand : {"Knife", "GrenadeHand"}) {
        GameObject& held = arms.transform().find(hand)->gameObject();
        // look() skips inactive objects, so this also requires both held items to be active in the
        // freshly made arms.
        EXPECT_GT(look(held).triangles, 100u) << hand;
        EXPECT_NE(held.transform().find(T::kRightHand), nullptr) << hand;
    }
    GameObject& nade = w.world.instantiate(*T::grenade(), {0, 5, 40});
    // The grenade is measured from its root, as it is not looked up through a Model child.
    EXPECT_GT(look(nade).triangles, 100u);
}

TEST(WeaponModels, TheMovingPartsMoveInTheirClipsAndComeBackToRest) {
    WeaponsWorld w;
    struct Case {
        // An index equal to kGunCount picks the pistol, as in the last row of the table.
        int gun;
        const char* part;
        bool onShot;  // else during the reload
        // Chooses how movement is detected: by rotation for the Barrels, by distance from the
        // local origin for the other parts.
        bool turns;
    };
    const Case cases[] = {{0, "Magazine", false, false}, {1, "Magazine", false, false}, {2, "Pump", true, false},
                          {3, "Magazine", false, false}, {4, "Barrels", true, true},   {5, "Slide", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        GameObject& gun = w.world.instantiate(c.gun < T::kGunCount ? *T::gun(c.gun) : *T::pistol(), {0, 0, 0});
        auto* script = gun.getComponent<gunScript>();
        Transform* moving = gun.transform().find(std::string("Model/") + c.part);
        ASSERT_NE(moving, nullptr);
        // A reference into the gun's script, so it may only be used until the gun is destroyed at
        // the end of the pass.
        const AnimationClipRef& clip = c.onShot ? script->shoot : script->reload;
        w.frames(60);  // past the draw
        script->anim->play(clip->name);
        bool moved = false;
        // Sampled after each frame because the part returns within the clip; a single look at the
        // end would find it at rest and miss the movement.
        for (float t = 0; t < clip->length; t += kFrame) {
            w.frames(1);
            // The dot of two unit quaternions is the cosine of half the angle between them, so
            // below 0.999 means a turn of more than about 5 degrees. The abs is needed because q
            // and -q are the same rotation.
            moved = moved || (c.turns ? std::abs(glm::dot(moving->localRotation(), math::identity)) < 0.999f
                                      : glm::length(moving->localPosition()) > 0.02f);
        }
        EXPECT_TRUE(moved);
        // A few frames beyond the clip's length let the last pose settle before the part is
        // compared with its rest position, the local origin.
        w.frames(10);
        EXPECT_LT(glm::length(moving->localPosition()), 1e-3f) << "back at rest";
        w.world.destroy(gun);
        w.frames(1);
    }
}

TEST(WeaponModels, AFittedSilencerAndScopeShowTheirPartsAndTakenOffTheyHide) {
    for (bool fitted : {true, false}) {
        SCOPED_TRACE(fitted);
        WeaponsWorld w;
        profile::setString(profile::keys::Barrel, "Sniper", fitted ? "Suppressor" : "None");
        // "None" is stored outright because a sight that was never chosen leaves the sniper
        // showing its scope.
        profile::setString(profile::keys::Sight, "Sniper", fitted ? "Scope" : "None");
        // Index 3 is the Sniper. It must be the selected gun, since activeInHierarchy is also
        // false when a parent is inactive.
        PlayerPrefsManager::SetCurrentlySelectedGun(3);
        GameObject& cam = w.world.createObject("FpsCam");
        GameObject& rig = T::buildRig(cam, {&cam.transform(), nullptr, nullptr});
        w.frames(1);
        GameObject& model = rig.transform().find("Sniper/Model")->gameObject();
        for (const char* name : {"Suppressor", "Scope"}) {
            GameObject& attachment = model.transform().find(name)->gameObject();
            EXPECT_EQ(attachment.activeInHierarchy(), fitted) << name;
            const Look l = look(attachment);
            EXPECT_EQ(l.draws > 0, fitted) << name;
            if (fitted) EXPECT_GT(l.triangles, 150u) << name << " is shaped";
        }
        // Measured only when fitted: a hidden scope has no parts, and its untouched box would give
        // a negative length.
        if (fitted) {
            const Look scope = look(model.transform().find("Scope")->gameObject());
            EXPECT_TRUE(scope.parts.count("Lens"));
            EXPECT_GT(scope.bounds.max.z - scope.bounds.min.z, 0.25f) << "a full-length scope";
        }
    }
}

TEST(WeaponModels, TheFirstPersonHandsHoldEveryWeaponOnTheWeaponLayer) {
    WeaponsWorld w;
    GameObject& player = w.world.instantiate(*PlayerTemplate::player(), {0, 1, 0});
    Transform* rig = player.transform().find("CameraHolder/Recoil/FpsCam/WeaponHolder/ViewModel/" +
                                            std::string(T::kRigName));
    ASSERT_NE(rig, nullptr);
    std::vector<std::string> weapons(T::kGunNames.begin(), T::kGunNames.end());
    weapons.insert(weapons.end(), {T::kPistolName, T::kLauncherName});
    for (const std::string& name : weapons) {
        SCOPED_TRACE(name);
        GameObject& model = rig->find(name + "/Model")->gameObject();
        int arms = 0;
        // The true includes inactive objects. The rig keeps weapons that are not in hand inactive,
        // and their arms would otherwise not be found.
        for (MeshRenderer* r : model.getComponentsInChildren<MeshRenderer>(true)) {
            const std::string& n = r->gameObject().name();
            if (n != "RightArm" && n != "LeftArm") continue;
            ++arms;
            EXPECT_EQ(r->gameObject().layer(), kWeaponLayer);
            EXPECT_EQ(r->shadowCastingMode, ShadowCasting::Off);
            // A sleeve reaches from the hand back towards the camera, out of the model's front.
            const Bounds b = transformBounds(r->mesh->bounds(), rig->worldToLocal() * r->transform().localToWorld());
            // Measured in the rig's space, where negative z lies behind the rig's origin.
            EXPECT_LT(b.min.z, -0.1f) << n;
            // Fingers, thumb, cuff and a tapered forearm within the old tube-and-block arm's triangles.
            EXPECT_LE(r->mesh->triangleCount(), 228u) << n;
        }
        // Also catches a model without arms, for which the loop above would have checked nothing.
        EXPECT_EQ(arms, 2) << "both hands on it";
    }
    // These two need only a right arm, and it must hang directly under the right-hand mark so that
    // it follows the item.
    for (const char* held : {"KnifeArms/Knife", "KnifeArms/GrenadeHand"}) {
        Transform* t = rig->find(held);
        ASSERT_NE(t, nullptr) << held;
        EXPECT_NE(t->find(std::string(T::kRightHand) + "/RightArm"), nullptr) << held;
    }
}

TEST(WeaponModels, CharactersCarryTheShapedRifleInOneDraw) {
    WeaponsWorld w;
    GameObject& bot = w.world.instantiate(*OpponentTemplates::soldierBot(), {0, 0.9f, 10});
    GameObject& player = w.world.instantiate(*PlayerTemplate::player(), {0, 1, -10});
    for (GameObject* who : {&bot, &player}) {
        // Searched by name through the whole body, so the test does not depend on where either
        // character's skeleton carries the rifle.
        Transform* found = findDeep(who->transform(), "tp_rifle");
        ASSERT_NE(found, nullptr) << who->name();
        GameObject* rifle = &found->gameObject();
        const auto renderers = rifle->getComponentsInChildren<MeshRenderer>(true);
        // Stops the test here on a mismatch, because the next lines index the first renderer.
        ASSERT_EQ(renderers.size(), 1u) << who->name();
        EXPECT_EQ(renderers[0]->gameObject().name(), "Receiver");
        // A lower floor than the 300 triangles asked of the first-person guns.
        EXPECT_GT(renderers[0]->mesh->triangleCount(), 150u);
        EXPECT_NE(rifle->transform().find("Muzzle"), nullptr);
    }
}
