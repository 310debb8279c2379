#include "app/autopilot.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include <fmt/format.h>

#include "content/scenes/gameplay_hud.hpp"
#include "engine/core/world.hpp"
#include "engine/input/input.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/platform/log.hpp"
#include "engine/ui/controls.hpp"
#include "engine/ui/ui_system.hpp"
#include "game/gameplay/GameStateManager.hpp"
#include "game/gameplay/StoryMission.hpp"
#include "game/opponents/EnemyShoot.hpp"
#include "game/opponents/dummyAi.hpp"
#include "game/player/characterControls.hpp"
#include "game/player/mouseLook.hpp"
#include "game/profile/PlayerPrefsManager.hpp"
#include "game/weapons/gunScript.hpp"

namespace zen::app {
namespace {

namespace hud = content::hud;

// Names of what the splash and the menus show, as their scene builders call them.
constexpr const char* kSplashScene = "Splash";
constexpr const char* kMenusScene = "Menus";
constexpr const char* kConsentAccept = "RelevantAds";
constexpr const char* kMainPanel = "MainPanel";
constexpr const char* kMenuLoading = "Loading";
constexpr const char* kLevelSelection = "LevelSelection";
constexpr const char* kBriefing = "Briefing";
constexpr const char* kFullScreenAd = "AdScreen";

// The opponents' hit zones carry this tag, and shots hurt only what carries it.
constexpr const char* kOpponentTag = "Player";
// Shots pass through the characters' movement capsules (layer 2) to reach the hit zones inside.
constexpr uint32_t kShotMask = ~(1u << 2);

// A player's hand: how fast the view may turn and how far off it rests.
constexpr float kTurnRate = 200;          // degrees a second at most
constexpr float kScanRate = 45;           // turning while nobody is in sight
constexpr float kTurnGain = 6;            // 1/s: the share of the error closed each second, roughly
constexpr float kAimErrorDegrees = 2.0f;  // the hand's unsteadiness, re-rolled about twice a second
constexpr double kRetargetSeconds = 0.3;
// A far target is lined up with care: past this distance the hand's unsteadiness shrinks while the pilot
// stays on the same target, down to a share of it after the settling time. Near fights stay hurried.
constexpr float kFarTargetDistance = 25;
constexpr double kSettleSeconds = 1.5;
constexpr float kSettledShare = 0.25f;
// Gunmen shooting at a story level's hostage count as this much nearer when choosing whom to shoot.
constexpr float kGunmanPriority = 0.25f;

const char* modeButton(AutopilotMode mode) {
    switch (mode) {
        case AutopilotMode::Survival: return "Survival";
        case AutopilotMode::Versus: return "Versus";
        case AutopilotMode::Story:
        case AutopilotMode::Story2: return "Story";
    }
    return "Survival";
}

bool isStory(AutopilotMode mode) { return mode == AutopilotMode::Story || mode == AutopilotMode::Story2; }

std::string jsonString(std::string_view s) {
    std::string out = "\"";
    for (const char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20)
                    out += fmt::format("\\u{:04x}", static_cast<unsigned>(static_cast<unsigned char>(c)));
                else
                    out += c;
        }
    }
    return out + "\"";
}

// The first whole number in a label ("Kills 4", "41"), if any.
std::optional<int> numberIn(std::string_view text) {
    const auto at = text.find_first_of("-0123456789");
    if (at == std::string_view::npos) return std::nullopt;
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data() + at, text.data() + text.size(), value);
    if (ec != std::errc{}) return std::nullopt;
    return value;
}

GameObject* childNamed(World& world, const char* parent, const char* path) {
    GameObject* p = world.find(parent);
    if (!p) return nullptr;
    Transform* t = p->transform().find(path);
    return t && t->gameObject().activeInHierarchy() ? &t->gameObject() : nullptr;
}

PointerHandler* handlerOf(const GameObject& object) {
    for (const Transform* t = &object.transform(); t; t = t->parent())
        if (auto* h = t->gameObject().getComponent<PointerHandler>()) return h;
    return nullptr;
}

}  // namespace

std::optional<vec2> tapPointOf(World& world, const GameObject& target) {
    if (!target.activeInHierarchy()) return std::nullopt;
    const UiSystem* ui = world.system<UiSystem>();
    const UiRect* rect = target.getComponent<UiRect>();
    PointerHandler* handler = handlerOf(target);
    if (!ui || !rect || !handler) return std::nullopt;
    const ScreenRect r = rect->screenRect();
    if (r.width <= 0 || r.height <= 0) return std::nullopt;
    // The centre first; then the rest of a 3 x 3 grid, for a button partly under another control.
    static constexpr float kSpots[9][2] = {{0.5f, 0.5f}, {0.3f, 0.5f}, {0.7f, 0.5f}, {0.5f, 0.3f}, {0.5f, 0.7f},
                                           {0.25f, 0.25f}, {0.75f, 0.25f}, {0.25f, 0.75f}, {0.75f, 0.75f}};
    for (const auto& s : kSpots) {
        const vec2 p{r.x + r.width * s[0], r.y + r.height * s[1]};
        if (ui->handlerAt(p) == handler) return p;
    }
    return std::nullopt;
}

std::string AutopilotSummary::json() const {
    std::string out = "{\"mode\":" + jsonString(autopilotModeName(mode));
    if (isStory(mode)) {
        out += fmt::format(",\"result\":{},\"level\":{}", jsonString(result), level);
    } else {
        out += fmt::format(",\"map\":{},\"seconds\":{}", jsonString(map), seconds);
    }
    out += fmt::format(",\"kills\":{},\"cash_before\":{},\"cash_after\":{},\"frames\":{}", kills, cashBefore,
                       cashAfter, frames);
    if (!error.empty()) out += ",\"error\":" + jsonString(error);
    return out + "}";
}

Autopilot::Autopilot(World& world, Settings settings)
    : world_(world), settings_(settings), device_(std::make_shared<ScriptedDevice>()), random_(settings.seed) {
    summary_.mode = settings.mode;
    // A pilot may be made on a world that has run for a while (a long session, a second run): the time
    // limits of its first phase count from now, not from the world's start.
    phaseStart_ = now();
    if (settings_.drives) world_.input().addDevice(device_);
}

Autopilot::~Autopilot() { world_.input().removeDevice(device_.get()); }

double Autopilot::now() const { return world_.time().unscaledTime(); }
double Autopilot::playTime() const { return world_.time().time(); }

void Autopilot::fail(std::string why) {
    if (phase_ == Phase::Done) return;
    summary_.error = std::move(why);
    summary_.cashAfter = PlayerPrefsManager::GetCash();
    releasePlayInputs();
    phase_ = Phase::Done;
}

void Autopilot::enter(Phase phase) {
    phase_ = phase;
    phaseStart_ = now();
    pending_ = nullptr;
}

bool Autopilot::press(GameObject* target) {
    if (!target || now() < nextTapAllowed_) return false;
    const std::optional<vec2> at = tapPointOf(world_, *target);
    if (!at) {
        if (pending_ == target) pending_ = nullptr;
        return false;
    }
    if (pending_ != target) {
        // Seen just now: a player takes a moment to find it and reach for it.
        pending_ = target;
        pendingSince_ = now();
        reaction_ = random_.range(0.3f, 0.6f);
        return false;
    }
    if (now() - pendingSince_ < reaction_) return false;
    device_->tap(*at);
    pending_ = nullptr;
    // The screen needs a moment to answer; a second tap on the same spot would press what comes next.
    nextTapAllowed_ = now() + 0.25;
    return true;
}

bool Autopilot::press(const char* name) { return press(world_.find(name)); }

bool Autopilot::visible(const char* name) const { return world_.find(name) != nullptr; }

bool Autopilot::pulseKey(int key) {
    if (releaseKey_ >= 0 || now() < nextKeyAllowed_) return false;
    device_->setKey(static_cast<Key>(key), true);
    releaseKey_ = key;
    return true;
}

void Autopilot::releasePlayInputs() {
    device_->releaseAll();
    fireFrames_ = 0;
}

bool Autopilot::closeFullScreenAd() {
    GameObject* ad = world_.find(kFullScreenAd);
    if (!ad) return false;
    // The ad has the screen: hands off the game, and out through the close button once it shows. A video
    // without one yet runs its countdown first.
    releasePlayInputs();
    if (Transform* close = ad->transform().find("Close")) press(&close->gameObject());
    return true;
}

void Autopilot::beforeFrame() {
    if (!settings_.drives) {
        // Nobody reads the hands of a pilot that only watches; let go of what they did last frame.
        InputFrame unused;
        device_->poll(unused, 0);
    }
    if (phase_ == Phase::Done) return;
    if (releaseKey_ >= 0) {
        // Let go of last frame's key; the game acts on its release, so no key goes down again this frame.
        device_->setKey(static_cast<Key>(releaseKey_), false);
        releaseKey_ = -1;
        nextKeyAllowed_ = now() + 0.2;
    }
    ++summary_.frames;
    if (summary_.frames > settings_.frameLimit) {
        fail(fmt::format("no end of the run after {} frames", settings_.frameLimit));
        return;
    }
    // Every screen outside a match answers within seconds; two minutes on one means the run is stuck.
    if ((phase_ == Phase::Launch || phase_ == Phase::Menu || phase_ == Phase::Return) && now() - phaseStart_ > 120) {
        fail(fmt::format("stuck in the {} scene for two minutes", world_.activeScene().name()));
        return;
    }
    if (closeFullScreenAd()) return;

    const std::string& scene = world_.activeScene().name();
    switch (phase_) {
        case Phase::Launch:
            if (scene == kMenusScene) {
                enter(Phase::Menu);
            } else if (scene == kSplashScene) {
                press(kConsentAccept);  // the first launch asks; later ones go straight on
            }
            break;
        case Phase::Menu: menuStep(); break;
        case Phase::StoryMenu: storyMenuStep(); break;
        case Phase::Loading:
            if (scene != kMenusScene && scene != kSplashScene) {
                summary_.map = scene;
                enter(Phase::Objective);
            } else if (now() - phaseStart_ > 30) {
                fail("the " + std::string(autopilotModeName(settings_.mode)) + " scene did not load");
            }
            break;
        case Phase::Objective: objectiveStep(); break;
        case Phase::Fight: fightStep(); break;
        case Phase::Results: resultsStep(); break;
        case Phase::Return:
            // Done once the main panel is back and nothing covers it: what the results paid is in the profile.
            if (scene == kMenusScene && visible(kMainPanel) && !visible(kMenuLoading) && now() - phaseStart_ > 0.5)
                finish();
            break;
        case Phase::Done: break;
    }
}

void Autopilot::menuStep() {
    if (world_.activeScene().name() != kMenusScene) return;
    if (visible(kMenuLoading)) {
        enter(Phase::Loading);
        return;
    }
    // A profile without a name asks for one first.
    if (GameObject* name = world_.find("NameDialog")) {
        Transform* field = name->transform().find("Card/NameInput");
        InputField* input = field ? field->gameObject().getComponent<InputField>() : nullptr;
        if (input && input->text().empty()) {
            if (input->isFocused())
                device_->type("Pilot");
            else
                press(&field->gameObject());
        } else if (Transform* ok = name->transform().find("Card/OK")) {
            press(&ok->gameObject());
        }
        return;
    }
    if (!visible(kMainPanel)) return;
    summary_.cashBefore = PlayerPrefsManager::GetCash();
    if (press(modeButton(settings_.mode)) && isStory(settings_.mode)) enter(Phase::StoryMenu);
}

void Autopilot::storyMenuStep() {
    if (visible(kMenuLoading)) {
        enter(Phase::Loading);
        return;
    }
    if (now() - phaseStart_ > 60) {
        fail("no story level could be started from the level selection");
        return;
    }
    if (GameObject* start = childNamed(world_, kBriefing, "Card/Start")) {
        press(start);
        return;
    }
    // The line's card on the story page, or back to the story page from the other line's levels.
    const bool lineTwo = settings_.mode == AutopilotMode::Story2;
    if (GameObject* play = childNamed(world_, kLevelSelection, lineTwo ? "ModePage/Story2/Play" : "ModePage/Story1/Play")) {
        press(play);
        return;
    }
    if (GameObject* other = childNamed(world_, kLevelSelection, lineTwo ? "StoryOne/Lines" : "StoryTwo/Lines")) {
        press(other);
        return;
    }
    GameObject* page = childNamed(world_, kLevelSelection, lineTwo ? "StoryTwo" : "StoryOne");
    if (!page) return;
    // The highest level whose button takes taps: the locked ones do not.
    GameObject* highest = nullptr;
    int level = 0;
    for (int k = 1;; ++k) {
        Transform* t = page->transform().find("Level" + std::to_string(k));
        if (!t) break;
        if (tapPointOf(world_, t->gameObject())) {
            highest = &t->gameObject();
            level = k;
        }
    }
    if (highest && press(highest)) summary_.level = level;
}

void Autopilot::objectiveStep() {
    if (visible(hud::kSurvivalResultScreen) || visible(hud::kLevelCompletedScreen)) {
        enter(Phase::Results);
        return;
    }
    // Play starts with the tap on the objective screen's button; before it the HUD may still be settling.
    if (playTapped_ && visible(hud::kGameplayScreen) && !visible(hud::kObjectiveScreen)) {
        playStart_ = playTime();
        enter(Phase::Fight);
        return;
    }
    if (now() - phaseStart_ > 120) {
        fail("play did not start from the objective screen");
        return;
    }
    if (press(hud::kPlayButton))
        playTapped_ = true;
    else
        press(hud::kSkipButton);
}

characterControls* Autopilot::localPlayer() {
    if (player_ && player_->enabled() && !player_->isDead()) return player_.get();
    player_ = nullptr;
    // The local player's controls are the enabled ones; templates and ragdolls carry theirs switched off.
    for (characterControls* c : world_.findObjectsOfType<characterControls>())
        if (c->enabled() && !c->isDead()) {
            player_ = c;
            break;
        }
    return player_.get();
}

vec3 Autopilot::aimPoint(const dummyAi& target) const {
    const vec3 feet = target.transform().position();
    const vec3 head = target.head ? target.head->transform().position() : feet + vec3{0, 1.6f, 0};
    return math::lerp(feet, head, 0.75f);  // the upper chest
}

bool Autopilot::lineOfSight(const vec3& eye, const dummyAi& target) const {
    const vec3 to = aimPoint(target) - eye;
    const float distance = glm::length(to);
    if (distance < 0.01f) return true;
    const auto hit = Physics::raycast(world_, eye, to / distance, distance + 1.0f, kShotMask);
    if (!hit || !hit->gameObject) return true;
    return hit->gameObject->getComponentInParent<dummyAi>() == &target;
}

dummyAi* Autopilot::pickTarget(const vec3& eye) {
    if (target_ && !target_->isDead() && now() < nextRetarget_) return target_.get();
    nextRetarget_ = now() + kRetargetSeconds;
    // The nearest opponent in sight; failing that the nearest at all, to turn toward it.
    dummyAi* best = nullptr;
    dummyAi* bestSeen = nullptr;
    float bestDistance = 1e30f, bestSeenDistance = 1e30f;
    for (dummyAi* o : world_.findObjectsOfType<dummyAi>()) {
        if (o->isDead()) continue;
        float d = glm::length(o->transform().position() - eye);
        // A gunman firing at the hostage costs the level if left standing: a player takes those first.
        if (const auto* gunman = o->getComponent<EnemyShoot>(); gunman && gunman->enabled() && gunman->isPolice)
            d *= kGunmanPriority;
        if (d < bestDistance) {
            bestDistance = d;
            best = o;
        }
        if (d < bestSeenDistance && lineOfSight(eye, *o)) {
            bestSeenDistance = d;
            bestSeen = o;
        }
    }
    dummyAi* chosen = bestSeen ? bestSeen : best;
    // A new target takes a moment to recognise before the finger goes to the trigger.
    if (chosen != target_.get()) {
        fireAllowedAt_ = now() + random_.range(0.2f, 0.45f);
        targetSince_ = now();
    }
    target_ = chosen;
    return chosen;
}

void Autopilot::turnToward(GameObject& camera, const vec3& point, float maxDegreesPerSecond) {
    const Transform& eye = camera.transform();
    vec3 to = point - eye.position();
    if (glm::length(to) < 1e-3f) return;
    to = eye.inverseTransformDirection(glm::normalize(to));
    float yaw = glm::degrees(std::atan2(to.x, to.z));
    float pitch = glm::degrees(std::atan2(to.y, std::sqrt(to.x * to.x + to.z * to.z)));
    if (now() >= nextAimError_) {
        float error = kAimErrorDegrees;
        if (target_ && glm::length(point - eye.position()) > kFarTargetDistance) {
            const float settled = static_cast<float>((now() - targetSince_) / kSettleSeconds);
            error *= std::max(kSettledShare, 1.0f - settled);
        }
        aimError_ = {random_.range(-error, error), random_.range(-error, error)};
        nextAimError_ = now() + random_.range(0.35f, 0.7f);
    }
    yaw += aimError_.x;
    pitch += aimError_.y;
    // Close part of the error each frame, no faster than a hand turns; the look smooths it further.
    const float dt = std::max(world_.time().unscaledDeltaTime(), 1e-4f);
    const float step = std::min(kTurnGain * dt, 1.0f);
    const float cap = maxDegreesPerSecond * dt;
    const float dYaw = math::clamp(yaw * step, -cap, cap);
    const float dPitch = math::clamp(pitch * step, -cap, cap);
    // The look turns sensitivity x smoothing degrees per unit of the look axes once settled.
    // The player's own look speeds (and an inverted vertical look) scale each axis on top.
    float degreesPerUnit = 6;
    vec2 scale{1, 1};
    if (const auto* look = camera.getComponent<mouseLook>()) {
        degreesPerUnit = std::max(look->sensitivity, 0.1f) * std::max(look->smoothing, 1.0f);
        scale = look->lookScale();
    }
    const auto perAxis = [](float s) { return std::abs(s) < 0.1f ? (s < 0 ? -0.1f : 0.1f) : s; };
    device_->addLook("Mouse X", dYaw / (degreesPerUnit * perAxis(scale.x)));
    device_->addLook("Mouse Y", dPitch / (degreesPerUnit * perAxis(scale.y)));
}

bool Autopilot::crosshairOnOpponent(GameObject& camera) const {
    const Transform& eye = camera.transform();
    const auto hit = Physics::raycast(world_, eye.position(), eye.forward(), 400.0f, kShotMask);
    if (!hit || !hit->gameObject || !hit->gameObject->compareTag(kOpponentTag)) return false;
    const dummyAi* o = hit->gameObject->getComponentInParent<dummyAi>();
    return o && !o->isDead();
}

void Autopilot::fire(characterControls& me, bool onTarget) {
    gunScript* gun = me.gameObject().getComponentInChildren<gunScript>();
    if (gun && gun->ammo < 1) {
        device_->setButton("Fire1", false);
        fireFrames_ = 0;
        if (gun->magazines > 0) {
            pulseKey(static_cast<int>(Key::R));
        } else if (now() >= nextSwitch_ && pulseKey(static_cast<int>(Key::Alpha2))) {
            // Out of magazines: the other weapon, as a player would.
            nextSwitch_ = now() + 2;
        }
        return;
    }
    if (!onTarget) {
        device_->setButton("Fire1", false);
        fireFrames_ = 0;
        return;
    }
    // The fire button is held while the crosshair is on someone; single-shot guns fire once per press.
    ++fireFrames_;
    const bool single = gun && gun->singleShot;
    device_->setButton("Fire1", single ? (fireFrames_ % 8) < 3 : true);
}

void Autopilot::fightStep() {
    if (visible(hud::kSurvivalResultScreen) || visible(hud::kLevelCompletedScreen)) {
        releasePlayInputs();
        enter(Phase::Results);
        return;
    }
    if (visible(hud::kPauseScreen)) {
        // Paused somehow: back into the match.
        releasePlayInputs();
        press(hud::kResumeButton);
        return;
    }
    characterControls* me = localPlayer();
    if (!me) {
        // Dead (or not spawned yet): hands off until the results show.
        releasePlayInputs();
        // The character is removed at its death, so a player seen before and gone now has died.
        if (playerSeen_ && deathTime_ < 0) {
            deathTime_ = playTime();
            deathSeen_ = now();
        }
        if (deathTime_ < 0 ? now() - phaseStart_ > 60 : now() - deathSeen_ > 60)
            fail(deathTime_ < 0 ? "the player's character did not appear" : "no results after the player's death");
        return;
    }
    playerSeen_ = true;
    GameObject* camera = me->fpsCam.get();
    if (!camera) camera = &me->gameObject();
    const vec3 eye = camera->transform().position();
    dummyAi* target = pickTarget(eye);
    if (target) {
        turnToward(*camera, aimPoint(*target), kTurnRate);
    } else {
        // Nobody about: look around slowly at eye level.
        const vec3 ahead = eye + camera->transform().right() * 0.6f + me->transform().forward();
        turnToward(*camera, vec3{ahead.x, eye.y, ahead.z}, kScanRate);
    }
    fire(*me, now() >= fireAllowedAt_ && crosshairOnOpponent(*camera));
    // Crouch-walk a little from side to side; the body stays on its spot.
    device_->setAxis("Horizontal", 0.5f * std::sin(static_cast<float>(playTime()) * 1.3f));
}

void Autopilot::readResults() {
    if (resultsRead_) return;
    resultsRead_ = true;
    GameStateManager* gsm = GameStateManager::instance.get();
    if (!gsm) gsm = world_.findObjectOfType<GameStateManager>();
    if (isStory(settings_.mode)) {
        summary_.result = visible(hud::kLevelCompletedScreen) ? "won" : "lost";
        // The mission counts its fallen enemies; in a story level only the player fights them.
        if (const StoryMission* mission = world_.findObjectOfType<StoryMission>())
            summary_.kills = mission->enemiesDown();
        else if (gsm)
            summary_.kills = gsm->killCounter;
        return;
    }
    const double survived = (deathTime_ >= 0 ? deathTime_ : playTime()) - std::max(playStart_, 0.0);
    summary_.seconds = static_cast<int>(std::max(survived, 0.0));
    if (!gsm) return;
    if (settings_.mode == AutopilotMode::Survival) {
        // As the results screen shows them; the controller's own counts where a label says nothing.
        const auto shownSeconds = gsm->surviedText ? numberIn(gsm->surviedText->text) : std::nullopt;
        const auto shownKills = gsm->survivalKillText ? numberIn(gsm->survivalKillText->text) : std::nullopt;
        summary_.seconds = shownSeconds.value_or(static_cast<int>(gsm->survivalTimeCounter));
        summary_.kills = shownKills.value_or(gsm->killCounter);
    } else {
        // Versus shows "GameOver" and pays for the kills the player's name tag counted at death.
        summary_.kills = gsm->killReward;
    }
}

void Autopilot::resultsStep() {
    const std::string& scene = world_.activeScene().name();
    if (scene == kMenusScene) {
        enter(Phase::Return);
        return;
    }
    if (now() - phaseStart_ > 120) {
        fail("the results screen could not be left");
        return;
    }
    // Let the screen settle before reading it: its labels are written as it opens.
    if (now() - phaseStart_ < 0.3) return;
    readResults();
    if (visible(hud::kInfoScreen)) {
        press(hud::kInfoOkButton);
        return;
    }
    if (visible(hud::kRateScreen)) {
        press(hud::kRateLaterButton);
        return;
    }
    if (visible(hud::kLevelCompletedScreen)) {
        press(hud::kLevelMenuButton);
        return;
    }
    press(hud::kResultsMenuButton);
}

void Autopilot::finish() {
    summary_.cashAfter = PlayerPrefsManager::GetCash();
    releasePlayInputs();
    phase_ = Phase::Done;
    log::info("autopilot: {} over after {} frames", autopilotModeName(settings_.mode), summary_.frames);
}

}  // namespace zen::app
