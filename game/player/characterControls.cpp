/*
 * Runs a character whose body is driven in fixed steps while keys are read once per rendered
 * frame. The frame update records jump presses, pausing and crouching, and the fixed step turns
 * these into velocity, collider height and speed, using the ground contact reported since the step
 * before. Hits go through one path that lowers the health, announces the result, and then either
 * plays a cry or starts the death sequence, which runs once and ends by destroying the object.
 * Profile pictures load in a coroutine beside all this and replace the current one only when
 * decoding succeeds.
 */
#include "game/player/characterControls.hpp"

#include <cstdint>
#include <limits>
#include <string_view>

#include <fmt/format.h>

#include "engine/audio/audio.hpp"
#include "engine/ui/imgui.hpp"
#include "game/combat/CombatEvents.hpp"
#include "game/combat/SetName.hpp"
#include "game/combat/camRecoil.hpp"
#include "game/player/mouseLook.hpp"
#include "game/combat/ragDoll.hpp"
#include "game/combat/tpEffect.hpp"
#include "game/profile/ProfileSchema.hpp"

namespace zen {

namespace {

// Rotation about world X and Z locked until the first fixed step takes over with the position locks.
constexpr int kCreationConstraints = RigidbodyConstraints::FreezeRotationX | RigidbodyConstraints::FreezeRotationZ;
// The character never leaves its spot: physics moves it only up and down.
constexpr int kStepConstraints = RigidbodyConstraints::FreezePositionX | RigidbodyConstraints::FreezePositionZ;
constexpr float kDiagonal = 0.7071f;
constexpr int kHeadMultiplier = 4;
constexpr float kDeathResultDelay = 2.0f;
constexpr float kHeadShotNoticeSeconds = 3.0f;
constexpr size_t kMaxLoggedAddress = 160;

// A timer may end slightly below zero (0.01 left with a step of 0.02 gives -0.01), so readers test
// for greater than zero, not for equality.
void countDown(float& timer, float dt) {
    if (timer > 0) timer -= dt;
}

// Limits a 64-bit result to the int range instead of letting it wrap: 2147483648 becomes
// 2147483647.
int saturate(int64_t v) {
    return static_cast<int>(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Keeps log lines bounded: a longer address is cut to its first 160 bytes plus three dots, 163 in
// total.
std::string shortened(const std::string& s) {
    if (s.size() <= kMaxLoggedAddress) return s;
    return fmt::format("{}...", std::string_view(s).substr(0, kMaxLoggedAddress));
}

// Cancels a transfer whose requester stops waiting for it (time out, or the character is removed).
struct CancelOnExit {
    std::shared_ptr<PictureDownload> download;
    ~CancelOnExit() {
        if (download) download->cancel();
    }
};

}  // namespace

void characterControls::MakeLocalPlayer() {
    setEnabled(true);
    if (fpsCam) fpsCam->setActive(true);
    if (head) head->gameObject().setActive(false);
    // Not drawn for the player but still casting the shadow the player expects to see.
    if (mesh) mesh->shadowCastingMode = ShadowCasting::ShadowsOnly;
    for (const auto& r : accessories)
        if (r) r->shadowCastingMode = ShadowCasting::ShadowsOnly;
}

// The flag is a member of the character, so each instance reports a given problem once, even from
// code that runs every step.
void characterControls::warnOnce(bool& flag, std::string_view what) {
    if (flag) return;
    flag = true;
    log::warn("characterControls '{}': {}", gameObject().name(), what);
}

// A character without a tpEffect counts as a player, not a bot.
bool characterControls::isBot() const {
    const auto* effects = getComponent<tpEffect>();
    return effects && effects->bot;
}

void characterControls::awake() {
    if (auto* rb = getComponent<Rigidbody>()) {
        rb->setConstraints(kCreationConstraints);
        // Gravity is applied by the fixed step itself, so the jump height follows `gravity`.
        rb->setUseGravity(false);
    }
    curSpeed = speed;
    // The collider's own height replaces the authored normalHeight, so standing up returns to the
    // shape the character was built with.
    if (body) normalHeight = body->height();
}

void characterControls::start() {
    applySettings(ControlSettings::load());
    showHealth();
}

void characterControls::showHealth() {
    if (healthUI) healthUI->text = "HP: " + std::to_string(health);
}

void characterControls::applySettings(const ControlSettings& settings) {
    // Another setting changed in the pause menu keeps a toggled crouch; switching to hold stands up.
    if (toggleCrouch_ == settings.toggleCrouch) return;
    if (crouchLatched_) proneUp();
    toggleCrouch_ = settings.toggleCrouch;
    crouchLatched_ = false;
}

// Launch speed that reaches jumpHeight under a constant pull: with height 2 and gravity 10, the
// square root of 40, about 6.32. It holds only while the fixed step applies the same `gravity`.
float characterControls::CalculateJumpVerticalSpeed() const { return std::sqrt(2.0f * jumpHeight * gravity); }

void characterControls::fixedUpdate() {
    Rigidbody* rb = getComponent<Rigidbody>();
    const float dt = world().time().fixedDeltaTime;
    if (!rb) {
        warnOnce(warnedNoBody, "no rigid body on the character; it cannot move");
    } else {
        // These position locks replace the rotation locks set in awake, so the step itself has to
        // keep the character upright: the next lines rebuild the rotation from yaw alone, dropping
        // pitch and roll.
        rb->setConstraints(kStepConstraints);
        Transform& t = transform();
        t.setRotation(math::euler(0, t.eulerAngles().y, 0));

        if (grounded) {
            const Input& in = world().input();
            float h = in.getAxis("Horizontal");
            float v = in.getAxis("Vertical");
            if (h != 0 && v != 0) {
                // Two full axes would give a length of 1.41; scaled, each is 0.7071 and the length
                // is 1, so diagonal input asks for no more speed than straight input.
                h *= kDiagonal;
                v *= kDiagonal;
            }
            moveTarget = t.transformDirection(vec3{h, 0, v}) * curSpeed;
            const vec3 velocity = rb->velocity();
            // The difference to the current velocity is applied, not the target itself, so
            // repeated steps don't add up. Each horizontal axis is limited separately, and the
            // vertical part is left to jumping and gravity.
            vec3 change = moveTarget - velocity;
            change.x = math::clamp(change.x, -maxVelocityChange, maxVelocityChange);
            change.z = math::clamp(change.z, -maxVelocityChange, maxVelocityChange);
            change.y = 0;
            rb->addForce(change, ForceMode::VelocityChange);

            // The vertical speed is replaced, not added to, so the launch is the same whatever the
            // character's vertical motion was. The horizontal parts are those read before this
            // step's change.
            if (canJump && jumpPressed) rb->setVelocity(vec3{velocity.x, CalculateJumpVerticalSpeed(), velocity.z});

            if (body) {
                if (togglesCrouch() ? crouchLatched_ : in.getKey(Key::C))
                    body->setHeight(crouchHeight);
                else if (body->height() != normalHeight)
                    body->setHeight(normalHeight);
            }
            // Crouching takes precedence over sprinting: while proned, the speed set by update
            // stays. Otherwise it is chosen afresh in each grounded step, 10 walking or 15
            // sprinting with the default values.
            if (!proned) curSpeed = in.getKey(Key::LeftShift) ? speed * sprintMultiplier : speed;
        }
    }
    // Cleared in the air as well, so a press made while airborne is dropped at the next fixed step
    // and does not cause a jump on landing.
    jumpPressed = false;

    countDown(bloodTime, dt);
    countDown(fragTime, dt);
    countDown(hsTime, dt);
    countDown(promoTime, dt);

    // Multiplying by the mass makes the downward acceleration equal `gravity` for a body of any
    // weight.
    if (rb) rb->addForce(vec3{0, -gravity * rb->mass(), 0}, ForceMode::Force);
    // Contact has to be reported again before the next step, otherwise the character counts as
    // airborne and ignores movement and jump input.
    grounded = false;
}

// The contact's direction is not examined, so touching anything, a wall included, counts as
// ground.
void characterControls::onCollisionStay(const Collision& /*collision*/) { grounded = true; }

void characterControls::update() {
    const Input& in = world().input();
    if (in.getButtonDown("Jump")) jumpPressed = true;

    // Several of these keys pressed in the same frame still flip the state once. Here pausing
    // affects only the cursor and the look; movement input is still read.
    if (in.getKeyDown(Key::Escape) || in.getKeyDown(Key::Tab) || in.getKeyDown(Key::P)) paused = !paused;
    AppServices& app = world().app();
    app.setCursorVisible(paused);
    app.setCursorLocked(!paused);
    if (fpsCam)
        if (auto* look = fpsCam->getComponent<mouseLook>()) look->setEnabled(!paused);

    if (togglesCrouch()) {
        // Each press of C flips between crouched and standing; letting go of it changes nothing.
        if (in.getKeyDown(Key::C)) {
            crouchLatched_ = !crouchLatched_;
            if (crouchLatched_)
                prone();
            else
                proneUp();
        }
    } else {
        if (in.getKeyUp(Key::C) && !isBot()) proneUp();
        if (in.getKeyDown(Key::C)) prone();
    }

    // The state follows the collider's height, not the key, so it is right for both held and
    // toggled crouching. The comparison is exact and relies on the height reading back just as
    // prone set it.
    if (body && body->height() == crouchHeight) {
        proned = true;
        // Excludes zero and positive multipliers, which would divide by zero or reverse the
        // movement. The default of -2 turns a speed of 10 into 5.
        if (-crouchMultiplier > 0) {
            curSpeed = speed / -crouchMultiplier;
        } else {
            warnOnce(warnedCrouch, "crouchMultiplier must be negative; crouching keeps the walking speed");
            curSpeed = speed;
        }
    } else {
        proned = false;
    }
}

void characterControls::prone() {
    if (body) body->setHeight(crouchHeight);
}

void characterControls::proneUp() {
    if (body) body->setHeight(normalHeight);
    if (isBot()) return;
    // With heights 2 and 1 the lift is 0 and the character stays where it is; a standing height of
    // 3 would raise it by 1 along its own up axis.
    const float lift = normalHeight - crouchHeight - 1;
    if (lift != 0) transform().setPosition(transform().position() + transform().up() * lift);
}

void characterControls::ApplyDamage(int dmg, std::string_view name, std::string_view col) {
    Hit hit;
    hit.amount = dmg;
    hit.attackerName = std::string(name);
    // The message names its attacker; the hit points at the object of that name.
    hit.attacker = world().find(name);
    hit.zone = std::string(col);
    takeHit(hit);
}

void characterControls::takeHit(const Hit& hit) {
    killer = hit.attackerName;
    const bool headHit = head && hit.zone == head->name();
    // Widened to 64 bits before multiplying, so a huge amount cannot overflow. A head hit of 30
    // counts as 120 and takes a health of 100 to -20.
    health = saturate(static_cast<int64_t>(health) - static_cast<int64_t>(hit.amount) * (headHit ? kHeadMultiplier : 1));
    // The read-out shows what is left, negative in the frame of death too; every hit gets its own arc
    // (DamageIndicator), also two in one frame.
    showHealth();
    // Published before the death check, so listeners learn of the fatal hit before they learn of
    // the death.
    world().events().publish(CharacterHit{&gameObject(), hit, health});
    if (health <= 0) {
        Die();
    } else if (!hurtSFX.empty() && world().time().time() - lastHurtSound_ >= kHurtSoundGap) {
        if (auto* source = getComponent<AudioSource>()) {
            // The counter moves on only when a cry is played, and the remainder wraps it back to
            // the first clip after the last.
            source->playOneShot(hurtSFX[nextHurt_++ % hurtSFX.size()]);
            lastHurtSound_ = world().time().time();
        }
    }

    // The rest of the hit still plays on a character that just died: it is removed at the end of the frame.
    if (fpsCam)
        if (auto* kick = fpsCam->getComponentInParent<camRecoil>())
            kick->StartRecoil(0.1f, static_cast<float>(world().random().range(-1, 1)), 3.0f);
    if (!bloodyScreens.empty()) {
        bloodyScreen =
            bloodyScreens[static_cast<size_t>(world().random().range(0, static_cast<int>(bloodyScreens.size())))];
        // Serves as both the remaining seconds and the overlay's opacity: with 0.4 left, it is
        // drawn at 0.4 alpha.
        bloodTime = 1;
    }
}

void characterControls::Die() {
    // The object survives until the end of the frame, so further hits can arrive after the fatal
    // one; this keeps them from counting a second death or leaving a second ragdoll.
    if (rdSpawned) return;
    rdSpawned = true;
    profile::add(profile::keys::Deaths, 1);

    const vec3 position = transform().position();
    const quat rotation = transform().rotation();
    if (ragdoll) {
        GameObject& copy = world().instantiate(*ragdoll, position, rotation);
        ragDoll* rd = copy.getComponent<ragDoll>();
        if (!rd) rd = copy.getComponentInChildren<ragDoll>(true);
        if (rd && rd->fpCam)
            rd->fpCam->setActive(true);
        else
            log::warn("characterControls '{}': ragdoll '{}' has no death camera", gameObject().name(), ragdoll->name);
    } else {
        log::warn("characterControls '{}': no ragdoll template; the body just disappears", gameObject().name());
    }

    const std::string dropName =
        profile::getString(profile::keys::ClassWeapon, profile::getString(profile::keys::Class));
    // The loop does not stop at a match, so two entries with the same name both drop.
    for (const auto& drop : wepDrops)
        if (drop.pickup && drop.prefabName == dropName) world().instantiate(*drop.pickup, position, rotation);

    // The game state controller shows the match result and pays for the kills.
    EventHub& events = world().events();
    if (events.subscriberCount<CharacterDied>() == 0)
        log::info("characterControls '{}': no game state controller in this scene; no match result",
                  gameObject().name());
    const auto* tag = getComponent<SetName>();
    // Has to come before the destroy call, because the event carries a pointer to this object. The
    // kills come from SetName, not from this class's own `kills`, and are 0 without that
    // component.
    events.publish(CharacterDied{&gameObject(), tag ? tag->kills : 0, kDeathResultDelay});
    world().destroy(gameObject());
}

void characterControls::onGUI() {
    if (bloodTime > 0 && bloodyScreen) {
        const ivec2 screen = world().app().screenSize();
        const Color previous = Gui::color;
        Gui::color = Color{1, 1, 1, math::clamp01(bloodTime)};
        Gui::drawTexture({0, 0, static_cast<float>(screen.x), static_cast<float>(screen.y)}, bloodyScreen);
        // The GUI colour is shared, so it is put back to keep the fade from tinting whatever is
        // drawn next.
        Gui::color = previous;
    }
}

void characterControls::setName(std::string_view nm) { gameObject().setName(std::string(nm)); }

void characterControls::setPFP(std::string_view url) { startRoutine(updatePFP(std::string(url))); }

// Takes the address by value because the coroutine outlives the call that started it; a view could
// dangle across the wait. Nothing here stops an earlier download, so with two running the last to
// succeed sets the picture.
Routine characterControls::updatePFP(std::string url) {
    if (!isPictureAddress(url)) {
        log::warn("characterControls: profile picture address \"{}\" is not an http or https address; ignored",
                  shortened(url));
        co_return;
    }
    // A copy, so changing pictureLimits during the transfer does not alter the bounds it started
    // with.
    const PictureLimits limits = pictureLimits;
    CancelOnExit guard{PictureDownloader::current().fetch(url, limits)};
    const std::shared_ptr<PictureDownload> download = guard.download;
    if (!download) {
        log::warn("characterControls: profile picture download of \"{}\" could not start", shortened(url));
        co_return;
    }
    const Time* clock = &world().time();
    // Unscaled time keeps the timeout running while the game's time is frozen.
    const double deadline = clock->unscaledTime() + limits.timeoutSeconds;
    // The guard keeps the transfer alive; the wait only looks at it. Built outside the co_await expression:
    // GCC 12 can destroy temporaries of that expression twice.
    const PictureDownload* transfer = download.get();
    auto waitForTransfer = until([clock, transfer, deadline] {
        return transfer->finished() || clock->unscaledTime() >= deadline;
    });
    co_await waitForTransfer;

    // Tests the transfer, not the clock, so one that completes in the very frame of the deadline
    // is still used.
    if (!download->finished()) {
        log::warn("characterControls: profile picture download of \"{}\" timed out; the picture stays",
                  shortened(url));
        co_return;
    }
    if (download->state() != PictureDownload::State::Succeeded) {
        log::warn("characterControls: profile picture download of \"{}\" failed ({}); the picture stays",
                  shortened(url), download->error());
        co_return;
    }
    if (TextureRef picture = decodePicture(download->bytes(), limits, "pfp"))
        pfp = std::move(picture);
    else
        log::warn("characterControls: profile picture from \"{}\" is not usable; the picture stays", shortened(url));
}

void characterControls::gotHeadShot() {
    // Set, not added to, so another headshot within the three seconds restarts the notice instead
    // of prolonging it.
    hsTime = kHeadShotNoticeSeconds;
    profile::add(profile::keys::Xp, 10);
    profile::add(profile::keys::HeadshotCash, 15);
    profile::add(profile::keys::Headshots, 1);
}

}  // namespace zen
