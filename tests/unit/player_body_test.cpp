// The view model's clip choice, the third-person shot and reload effects, and the ragdoll's life.
#include <gtest/gtest.h>

#include "engine/anim/animation.hpp"
#include "game/misc/GameSounds.hpp"
#include "game/player/moveAnim.hpp"
#include "player_fixture.hpp"

using namespace zen;
using namespace zen::test;

namespace {

// The pointers are borrowed from the World that built the objects, so a ViewModel must not be used
// once that world is gone.
struct ViewModel {
    GameObject* character = nullptr;
    characterControls* cc = nullptr;
    Rigidbody* rb = nullptr;
    CapsuleCollider* capsule = nullptr;
    Animation* anim = nullptr;
    moveAnim* move = nullptr;
};

AnimationClipRef clip(const char* name, WrapMode mode = WrapMode::Loop, float length = 1) {
    return makeClip(name, length, mode);
}

// A character floating without gravity or floor, its controller off, so the test sets its speed and stance.
ViewModel makeViewModel(World& world, bool withReload, bool withCrouch = true) {
    ViewModel m;
    // The scope stays open until the return, so every component is added and every field is set
    // inside it.
    World::ConstructionScope scope(world);
    m.character = &world.createObject("Hero");
    m.rb = &m.character->addComponent<Rigidbody>();
    m.capsule = &m.character->addComponent<CapsuleCollider>();
    m.cc = &m.character->addComponent<characterControls>();
    m.cc->body = m.capsule;
    m.cc->setEnabled(false);
    GameObject& model = world.createObject("ViewModel");
    m.anim = &model.addComponent<Animation>();
    m.move = &model.addComponent<moveAnim>();
    m.move->rb = m.rb;
    m.move->anim = m.anim;
    // Registers the clip with the Animation first and only then moves the same reference into the
    // moveAnim slot. In the other order addClip would get a moved-from reference.
    auto add = [&](AnimationClipRef c, AnimationClipRef& slot) {
        m.anim->addClip(c);
        slot = std::move(c);
    };
    add(clip("idle"), m.move->idle);
    add(clip("walk"), m.move->walk);
    add(clip("sprint"), m.move->sprint);
    if (withCrouch) {
        add(clip("crouch"), m.move->crouch);
        add(clip("crouchWalk"), m.move->crouchWalk);
    }
    // Without this block the reload slots stay unset, which the "no reload" cases rely on. The
    // clips play once and last 3 seconds, so a wait of 4 seconds outlasts them.
    if (withReload) {
        add(clip("reload", WrapMode::Once, 3), m.move->reload);
        add(clip("walkingReload", WrapMode::Once, 3), m.move->walkingReload);
    }
    // With automatic play off, a clip runs only because moveAnim or the test started it.
    m.anim->playAutomatically = false;
    return m;
}

// Joins the names of the clips that carry more than half the weight, in the order of the list. The
// fading tail of a cross-fade is left out, two strong clips give "idle+walk" and fail the
// comparison, and no strong clip gives an empty string.
std::string playing(const Animation& a) {
    std::string out;
    for (const char* n : {"idle", "walk", "sprint", "crouch", "crouchWalk", "reload", "walkingReload"})
        if (a.isPlaying(n) && a.state(n)->weight > 0.5f) out += out.empty() ? n : std::string("+") + n;
    return out;
}

}  // namespace

TEST(PlayerViewModel, PicksTheClipFromSpeedStanceAndInput) {
    // velocity goes to the rigid body and curSpeed to the controller. They are independent here:
    // the walking and sprinting cases both move at 3 and differ only in curSpeed, 10 against 15.
    struct Case {
        const char* label;
        bool withReload;
        vec3 velocity;
        float curSpeed;
        bool crouched, shift, aim;
        const char* expected;
    };
    // The aiming rows expect idle because idle was already playing when the button went down;
    // aiming keeps the current clip and does not choose idle. The crouch walking row moves along
    // y, so vertical speed counts as moving too.
    const Case cases[] = {
        {"still", true, {0, 0, 0}, 10, false, false, false, "idle"},
        {"slow drift is still", true, {0.05f, 0, 0}, 10, false, false, false, "idle"},
        {"walking", true, {3, 0, 0}, 10, false, false, false, "walk"},
        {"sprinting by speed", true, {3, 0, 0}, 15, false, false, false, "sprint"},
        {"aiming holds the clip", true, {3, 0, 0}, 10, false, false, true, "idle"},
        {"crouched", true, {0, 0, 0}, 5, true, false, false, "crouch"},
        {"crouch walking", true, {0, 2, 0}, 5, true, false, false, "crouchWalk"},
        {"no reload: shift sprints", false, {3, 0, 0}, 10, false, true, false, "sprint"},
        {"no reload: walking", false, {3, 0, 0}, 10, false, false, false, "walk"},
        {"no reload: aiming holds", false, {3, 0, 0}, 10, false, false, true, "idle"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PlayerWorld w;
        ViewModel m = makeViewModel(w.world, c.withReload);
        // Has to come before the settling time. There is no floor, so half a second of falling
        // would give the body speed and the starting clip would not be idle.
        m.rb->setUseGravity(false);
        w.seconds(0.5f);
        EXPECT_EQ(playing(*m.anim), "idle");
        m.rb->setVelocity(c.velocity);
        m.cc->curSpeed = c.curSpeed;
        // The controller is disabled, so the stance is given through the capsule's height and not
        // through the crouch key.
        if (c.crouched) m.capsule->setHeight(1);
        w.pad->setKey(Key::LeftShift, c.shift);
        w.pad->setMouseButton(1, c.aim);
        // A full second lets the cross-fade finish, so that only the chosen clip is above the half
        // weight that playing() asks for.
        w.seconds(1);
        EXPECT_EQ(playing(*m.anim), c.expected);
        // The walk state's speed follows the body even while another clip plays: 3 / 10 = 0.3 in
        // the walking, sprinting and aiming rows, and 0 when still.
        EXPECT_NEAR(m.anim->state("walk")->speed, glm::length(c.velocity) / 10.0f, 1e-4f);
    }
}

TEST(PlayerViewModel, AReloadFollowsTheBodyBetweenStandingAndWalking) {
    PlayerWorld w;
    ViewModel m = makeViewModel(w.world, true);
    m.rb->setUseGravity(false);
    w.frames(2);
    // The test starts the reload by hand; from here moveAnim only has to swap it for the variant
    // that fits the body's speed.
    m.anim->play("reload");
    m.rb->setVelocity({2, 0, 0});
    // Three frames are enough because the check asks only whether the clip is playing, not whether
    // its fade has finished.
    w.frames(3);
    EXPECT_TRUE(m.anim->isPlaying("walkingReload"));
    m.rb->setVelocity({0, 0, 0});
    w.frames(3);
    EXPECT_TRUE(m.anim->isPlaying("reload"));
    w.seconds(4);  // the reload ends and the choice goes back to standing still
    EXPECT_EQ(playing(*m.anim), "idle");
}

TEST(PlayerViewModel, ReleasingShiftGoesBackToWalkOrIdle) {
    PlayerWorld w;
    // Built without reload clips, the setup in which the shift key itself selects the sprint clip.
    ViewModel m = makeViewModel(w.world, false);
    m.rb->setUseGravity(false);
    m.rb->setVelocity({3, 0, 0});
    w.pad->setKey(Key::LeftShift, true);
    w.seconds(1);
    EXPECT_EQ(playing(*m.anim), "sprint");
    w.pad->setKey(Key::LeftShift, false);
    w.pad->setMouseButton(1, true);  // aiming would hold the sprint clip, the release does not
    w.seconds(1);
    // The body still moves at 3, so letting go of shift leads to walk and not to idle.
    EXPECT_EQ(playing(*m.anim), "walk");
}

namespace {

// Borrowed pointers into the world, like those of ViewModel.
struct Fighter {
    GameObject* root = nullptr;
    tpEffect* fx = nullptr;
    Rigidbody* rb = nullptr;
    Animation* am = nullptr;
};

Fighter makeFighter(World& world, bool bot) {
    Fighter f;
    World::ConstructionScope scope(world);
    f.root = &world.createObject(bot ? "Viper1" : "Ace");
    f.rb = &f.root->addComponent<Rigidbody>();
    f.rb->setUseGravity(false);
    f.root->addComponent<AudioSource>();
    f.am = &f.root->addComponent<Animation>();
    f.am->playAutomatically = false;
    f.fx = &f.root->addComponent<tpEffect>();
    f.fx->bot = bot;
    f.fx->muzzle = &f.root->addChild("Muzzle").transform();
    // The offset keeps the muzzle away from the root, so a flash spawned at the root's own
    // position would fail the position check.
    f.fx->muzzle->setLocalPosition({0.3f, 1.4f, 0.8f});
    f.fx->muzzleFlash = makePrefab("Flash", [](GameObject&) {});
    // The rifle clip is listed twice so that one shot has two matches; a search that stopped at
    // the first match would start one voice instead of two.
    f.fx->gunSFX = {synth::clip(synth::SoundId::RifleShot), synth::clip(synth::SoundId::PistolShot),
                    synth::clip(synth::SoundId::RifleShot), synth::clip(synth::SoundId::Reload)};
    // Four seconds is longer than the whole reload test, about 45 frames or 0.75 seconds, so
    // neither clip can run out between its checks.
    f.fx->idleReload = makeClip("tp_reload", 4);
    f.fx->walkingReload = makeClip("tp_walking_reload", 4);
    f.am->addClip(f.fx->idleReload);
    f.am->addClip(f.fx->walkingReload);
    f.fx->am = f.am;
    return f;
}

}  // namespace

TEST(PlayerThirdPerson, ShotsPlayEveryMatchingSoundAndOnlyBotsShowTheBodyFlash) {
    for (bool bot : {false, true}) {
        SCOPED_TRACE(bot);
        PlayerWorld w;
        auto& audio = w.world.ensureSystem<AudioSystem>();
        Fighter f = makeFighter(w.world, bot);
        w.frames(1);
        f.fx->shootEff(synth::name(synth::SoundId::RifleShot));
        EXPECT_EQ(audio.activeVoiceCount(), 2);  // both clips named like the shot
        GameObject* flash = w.world.find("Flash(Clone)");
        EXPECT_EQ(flash != nullptr, bot);
        if (flash) {
            // The flash is a child of the character's root, not of the muzzle, although it appears
            // at the muzzle's world position.
            EXPECT_EQ(flash->transform().parent(), &f.root->transform());
            EXPECT_NEAR(glm::length(flash->transform().position() - f.fx->muzzle->position()), 0, 1e-5f);
            // The Ref turns false once the object is destroyed, which a raw pointer could not
            // show. The two waits place the end of the flash between 0.9 and 1.1 seconds.
            const Ref<GameObject> alive = flash;
            w.seconds(0.9f);
            EXPECT_TRUE(alive);
            w.seconds(0.2f);
            EXPECT_FALSE(alive);
        }
        f.fx->shootEff("no_such_sound");  // nothing to play, nothing breaks
    }
}

TEST(PlayerThirdPerson, ReloadPicksTheBodyClipBySpeedAndShotsKeepItInStep) {
    PlayerWorld w;
    Fighter f = makeFighter(w.world, true);
    w.frames(1);
    f.fx->reload(synth::name(synth::SoundId::Reload));
    w.frames(1);
    EXPECT_TRUE(f.am->isPlaying("tp_reload"));

    f.rb->setVelocity({0, 0, 2});
    w.frames(1);
    // There is no second reload call here: the shot alone moves the running reload to the clip
    // that fits the new speed.
    f.fx->shootEff("pistol_shot");
    EXPECT_TRUE(f.am->isPlaying("tp_walking_reload"));
    f.rb->setVelocity({0, 0, 0});
    w.frames(1);
    f.fx->shootEff("pistol_shot");
    // Twenty frames, a third of a second, let the fade get past the 0.9 weight checked below.
    w.frames(20);
    EXPECT_TRUE(f.am->isPlaying("tp_reload"));
    EXPECT_GT(f.am->state("tp_reload")->weight, 0.9f);

    // A speed of 1 already counts as walking, and a new reload call switches over even while the
    // standing clip is still playing.
    f.rb->setVelocity({1, 0, 0});
    w.frames(1);
    f.fx->reload("reload");
    w.frames(20);
    EXPECT_GT(f.am->state("tp_walking_reload")->weight, 0.9f);
}

TEST(PlayerThirdPerson, UpdateModelShowsExactlyTheNamedWeapon) {
    PlayerWorld w;
    Fighter f = makeFighter(w.world, false);
    GameObject& ak = f.root->addChild("AK");
    GameObject& m4 = f.root->addChild("M4");
    f.fx->tpWeps = {&ak, &m4};
    f.fx->updateModel("M4");
    EXPECT_FALSE(ak.activeSelf());
    EXPECT_TRUE(m4.activeSelf());
    // A name that matches no entry hides every weapon and does not keep the last one shown.
    f.fx->updateModel("Unknown");
    EXPECT_FALSE(ak.activeSelf());
    EXPECT_FALSE(m4.activeSelf());
}

TEST(PlayerRagdoll, GruntsOnceThenRemovesTheCameraAfter3sAndItselfAfterItsLifeSpan) {
    PlayerWorld w;
    auto& audio = w.world.ensureSystem<AudioSystem>();
    PrefabRef prefab = makePrefab("Ragdoll", [](GameObject& root) {
        root.addComponent<AudioSource>();
        GameObject& cam = root.addChild("DeathCam");
        cam.addComponent<AudioListener>();
        cam.setActive(false);
        auto& rd = root.addComponent<ragDoll>();
        rd.fpCam = &cam;
        rd.grunts = {synth::clip(synth::SoundId::Grunt1), synth::clip(synth::SoundId::Grunt2)};
    });
    w.frames(1);
    GameObject& copy = w.world.instantiate(*prefab, vec3{0, 1, 0});
    auto* rd = copy.getComponent<ragDoll>();
    const Ref<GameObject> cam = rd->fpCam;
    const Ref<GameObject> body = &copy;
    // No frame has run since instantiate, so the grunt starts during instantiation itself. One
    // voice from two clips means that one was picked.
    EXPECT_EQ(audio.activeVoiceCount(), 1);
    EXPECT_FALSE(cam->getComponent<AudioListener>()->enabled());

    // 2.9 and then 0.2 more seconds bracket the camera's removal at 3 seconds.
    w.seconds(2.9f);
    EXPECT_TRUE(cam);
    w.seconds(0.2f);
    EXPECT_FALSE(cam);

    int frames = 0;
    // The cap of 1200 frames, 20 seconds, makes a ragdoll that never goes away fail the check
    // below instead of hanging the run.
    while (body && frames < 60 * 20) {
        w.frames(1);
        ++frames;
    }
    // 3.1 seconds had passed before the loop, so a life of 15 seconds shows up as about 714
    // counted frames: 3.1 + 714 / 60 = 15.0.
    const float lived = 3.1f + static_cast<float>(frames) / 60.0f;
    EXPECT_NEAR(lived, 15.0f, 0.1f);
}

TEST(PlayerRagdoll, WithoutGruntsOrCameraItJustLivesOutItsSpan) {
    PlayerWorld w;
    GameObject& g = w.world.createObject("Ragdoll");
    auto& rd = g.addComponent<ragDoll>();
    // Set before the first frame runs. The checks then fall on both sides of the half second, at
    // 27 and 33 frames, or 0.45 and 0.55 seconds.
    rd.lifeSpan = 0.5f;
    const Ref<GameObject> alive = &g;
    w.seconds(0.45f);
    EXPECT_TRUE(alive);
    w.seconds(0.1f);
    EXPECT_FALSE(alive);
}
