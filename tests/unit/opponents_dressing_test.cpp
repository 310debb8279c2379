/*
 * Checks the components that arm and dress opponents: a timed police shot that drains a bar, and
 * the choice of hair, face, body texture and cover material. Each test builds its own World, and
 * the ones that depend on chance seed its generator so that their picks repeat. The shooter tests
 * pass time through runSeconds(), while the hair, face and cover tests step nothing and toggle an
 * object off and on to trigger a new pick. The texture test calls its method directly.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/audio/audio.hpp"
#include "game/misc/GameSounds.hpp"
#include "engine/core/engine.hpp"
#include "engine/render/renderers.hpp"
#include "engine/ui/controls.hpp"
#include "game/opponents/BodyshotDetector.hpp"
#include "game/opponents/CoverTexture.hpp"
#include "game/opponents/EnemyShoot.hpp"
#include "game/opponents/RandomBody.hpp"
#include "game/opponents/randomTexture.hpp"

using namespace zen;

namespace {

constexpr float kFrame = 1 / 60.f;

class ShotMark : public Component {
protected:
    unsigned frameHooks() const override { return 0; }
};

// Rounds to the nearest whole frame: 1.4 s gives 84 steps and 0.2 s gives 12. Without the added
// half, a quotient just under a whole number would be cut down and lose a frame.
void runSeconds(World& w, float seconds) {
    for (int i = 0; i < static_cast<int>(seconds / kFrame + 0.5f); ++i) w.step(kFrame);
}

struct Shooter {
    EnemyShoot* shoot = nullptr;
    Slider* bar = nullptr;
    AudioSource* audio = nullptr;
    Transform* muzzle = nullptr;
};

Shooter makeShooter(World& w, bool police) {
    Shooter out;
    GameObject& barObj = w.createObject("PoliceBar");
    out.bar = &barObj.addComponent<Slider>();
    out.bar->setMinValue(0);
    out.bar->setMaxValue(1);
    out.bar->setValue(1);
    World::ConstructionScope scope(w);
    GameObject& g = w.createObject("Shooter");
    g.transform().setPosition({0, 1, 0});
    GameObject& muzzle = g.addChild("Muzzle");
    // With the shooter at (0, 1, 0) this puts the muzzle at (0, 1.2, 1), so an effect spawned at
    // the body's origin would fail the position check.
    muzzle.transform().setLocalPosition({0, 0.2f, 1});
    out.muzzle = &muzzle.transform();
    out.audio = &g.addComponent<AudioSource>();
    out.shoot = &g.addComponent<EnemyShoot>();
    out.shoot->MuzzlePoint = out.muzzle;
    out.shoot->ShootFX = makePrefab("Flash", [](GameObject& r) { r.addComponent<ShotMark>(); });
    out.shoot->SoundShoot = synth::clip(synth::SoundId::PistolShot);
    out.shoot->Audio = out.audio;
    out.shoot->isPolice = police;
    out.shoot->opponent = out.bar;
    return out;
}

int shotMarks(World& w) { return static_cast<int>(w.findObjectsOfType<ShotMark>().size()); }

}  // namespace

// Follows one shooter through time: nothing at 1.4 s, one shot by 1.6 s, then four more at the
// interval the component reports. Each shot costs 0.2, so the bar reads 0.8 after the first and 0
// after the fifth.
TEST(OpponentDressing, APoliceShooterEmptiesAZeroToOneBarInFiveShots) {
    World w;
    w.random().setSeed(3);
    Shooter s = makeShooter(w, true);
    runSeconds(w, 1.4f);
    EXPECT_EQ(shotMarks(w), 0);
    EXPECT_FLOAT_EQ(s.bar->value(), 1.0f);
    runSeconds(w, 0.2f);  // the first shot at 1.5 s
    ASSERT_EQ(shotMarks(w), 1);
    const auto marks = w.findObjectsOfType<ShotMark>();
    EXPECT_LT(glm::distance(marks[0]->transform().position(), s.muzzle->position()), 1e-4f);
    EXPECT_NEAR(s.bar->value(), 0.8f, 1e-5f);
    EXPECT_TRUE(s.audio->isPlaying());

    const float rate = s.shoot->interval();
    EXPECT_GE(rate, EnemyShoot::kMinInterval);
    EXPECT_LE(rate, EnemyShoot::kMaxInterval);
    // The clock is already about 0.1 s past the first shot and 0.05 s more is added, so the fifth
    // shot, at 1.5 + 4 * rate, falls about 0.15 s inside the window despite frame rounding.
    runSeconds(w, 4 * rate + 0.05f);
    EXPECT_EQ(s.bar->value(), 0.0f);
    runSeconds(w, rate);
    EXPECT_EQ(s.bar->value(), 0.0f);  // a sixth shot keeps it at the bottom
    // Each effect is removed two seconds after its shot.
    EXPECT_LE(shotMarks(w), static_cast<int>(EnemyShoot::kEffectSeconds / rate) + 1);
}

// Ten seconds is well past the 1.5 s of a police shooter's first shot. The last check also
// requires that no timer is left pending.
TEST(OpponentDressing, AShooterThatIsNotPoliceNeverFires) {
    World w;
    Shooter s = makeShooter(w, false);
    runSeconds(w, 10);
    EXPECT_EQ(shotMarks(w), 0);
    EXPECT_FLOAT_EQ(s.bar->value(), 1.0f);
    EXPECT_FALSE(s.audio->isPlaying());
    EXPECT_FALSE(s.shoot->isInvoking());
}

TEST(OpponentDressing, ABodyShowsExactlyOneHairStyleAndOneFaceAfterEachEnabling) {
    World w;
    w.random().setSeed(11);
    GameObject& body = w.createObject("Body");
    std::vector<Ref<GameObject>> hairs, faces;
    for (int i = 0; i < 3; ++i) hairs.emplace_back(&body.addChild("Hair" + std::to_string(i)));
    for (int i = 0; i < 4; ++i) faces.emplace_back(&body.addChild("Face" + std::to_string(i)));
    auto& rb = body.addComponent<RandomBody>();
    rb.hairs = hairs;
    rb.faces = faces;
    std::set<int> hairSeen, faceSeen;
    // Thirty rounds make a missing style unlikely: with even odds, a given face is passed over
    // every time with a chance of 0.75^30, about 0.0002. The fixed seed makes the outcome
    // repeatable.
    for (int round = 0; round < 30; ++round) {
        body.setActive(false);
        body.setActive(true);
        int hairsShown = 0, facesShown = 0;
        for (size_t i = 0; i < hairs.size(); ++i)
            if (hairs[i]->activeSelf()) {
                ++hairsShown;
                EXPECT_EQ(static_cast<int>(i), rb.hairsIndex);
            }
        for (size_t i = 0; i < faces.size(); ++i)
            if (faces[i]->activeSelf()) {
                ++facesShown;
                EXPECT_EQ(static_cast<int>(i), rb.faceIndex);
            }
        EXPECT_EQ(hairsShown, 1);
        EXPECT_EQ(facesShown, 1);
        hairSeen.insert(rb.hairsIndex);
        faceSeen.insert(rb.faceIndex);
    }
    EXPECT_EQ(hairSeen.size(), 3u);
    EXPECT_EQ(faceSeen.size(), 4u);
}

TEST(OpponentDressing, ApplyNewTextureTakesTheLastTextureOfThatNameOnTheBodysOwnMaterial) {
    const TextureRef camo = std::make_shared<Texture>("camo", 2, 2);
    const TextureRef desert = std::make_shared<Texture>("desert", 2, 2);
    const TextureRef desert2 = std::make_shared<Texture>("desert", 4, 4);
    struct Case {
        const char* what;
        const char* tex;
        TextureRef expected;
        const char* active;
    };
    // Expected textures are compared by pointer, not by name, which is how desert2 is told apart
    // from desert. The two rows that find nothing expect a null texture and the old activeTexture,
    // so a failed lookup must change neither.
    const Case cases[] = {
        {"a known name", "camo", camo, "camo"},
        {"the last of two with one name", "desert", desert2, "desert"},
        {"an empty name", "", nullptr, "preset"},
        {"an unknown name", "jungle", nullptr, "preset"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        // Both renderers receive this one material. A texture written straight into it would show
        // on every body that uses it, which the last check of the loop rules out.
        const MaterialRef shared = Material::make("Shared", colors::white);
        GameObject& other = w.createObject("Other");
        other.addComponent<MeshRenderer>().setMaterial(shared);
        GameObject& g = w.createObject("Body");
        auto& mesh = g.addComponent<MeshRenderer>();
        mesh.setMaterial(shared);
        auto& slot = g.addComponent<randomTexture>();
        slot.bodyMesh = &mesh;
        slot.possibleTextures = {camo, desert, desert2};
        slot.activeTexture = "preset";
        slot.applyNewTexture(c.tex);
        EXPECT_EQ(slot.activeTexture, c.active);
        EXPECT_EQ(mesh.material()->mainTexture, c.expected);
        EXPECT_EQ(shared->mainTexture, nullptr);  // other bodies keep their look
    }
}

TEST(OpponentDressing, ACoverTakesOneOfItsMaterialsEachTimeItIsEnabled) {
    World w;
    w.random().setSeed(5);
    std::vector<MaterialRef> mats = {Material::make("Wood", colors::white), Material::make("Metal", colors::white),
                                     Material::make("Rust", colors::white)};
    GameObject& cover = w.createObject("Crate");
    auto& renderer = cover.addComponent<MeshRenderer>();
    auto& ct = cover.addComponent<CoverTexture>();
    ct.mats = mats;
    ct.renderer = &renderer;
    std::set<int> seen;
    for (int i = 0; i < 20; ++i) {
        cover.setActive(false);
        cover.setActive(true);
        // Both bounds stop the test on failure, because the index is cast to size_t and used on
        // mats right after; -1 would read far outside the vector.
        ASSERT_GE(ct.index, 0);
        ASSERT_LT(ct.index, 3);
        EXPECT_EQ(renderer.material(), mats[static_cast<size_t>(ct.index)]);
        seen.insert(ct.index);
    }
    EXPECT_EQ(seen.size(), 3u);

    // No materials: logged and left alone.
    GameObject& bare = w.createObject("Bare");
    auto& r2 = bare.addComponent<MeshRenderer>();
    auto& empty = bare.addComponent<CoverTexture>();
    // Only the renderer is set, so enabling meets an empty list and the material must stay null.
    empty.renderer = &r2;
    bare.setActive(false);
    bare.setActive(true);
    EXPECT_EQ(r2.material(), nullptr);
}
