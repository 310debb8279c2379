#include "app/shots.hpp"

#include <algorithm>
#include <cmath>

#include "content/scenes/gameplay_hud.hpp"
#include "content/templates/OpponentTemplates.hpp"
#include "content/templates/WeaponTemplates.hpp"
#include "engine/core/world.hpp"
#include "engine/input/input.hpp"
#include "engine/nav/nav_mesh_agent.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/platform/log.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/renderers.hpp"
#include "engine/ui/controls.hpp"
#include "game/gameplay/GameStateManager.hpp"
#include "game/gameplay/SurvivalMode.hpp"
#include "game/misc/FPSDisplay.hpp"
#include "game/misc/PrimitiveKit.hpp"
#include "game/opponents/EnemyShoot.hpp"
#include "game/opponents/botAi.hpp"
#include "game/opponents/dummyAi.hpp"
#include "game/opponents/idleVoice.hpp"
#include "game/opponents/zombieAi.hpp"
#include "game/player/characterControls.hpp"
#include "game/player/aimScript.hpp"
#include "game/player/mouseLook.hpp"
#include "game/profile/PlayerPrefsManager.hpp"
#include "game/profile/ProfileSchema.hpp"
#include "game/weapons/attachMan.hpp"
#include "game/weapons/wepManager.hpp"
#include "game/weapons/wepPickup.hpp"

namespace zen::app {
namespace {

using P = PlayerPrefsManager;

constexpr const char* kArenas[] = {"Arena", "Crossmaze", "Zombie Land", "Desert", "Dirt"};
// What a hand holds, in the order the shop and the rig know them; the knife and the grenade are the
// rig's own.
constexpr const char* kHeld[] = {"Aks", "Mp5", "Shotgun", "Sniper", "Minigun", "Pistol", "Launcher", "Knife", "Grenade"};
// The guns whose rig carries a silencer and a scope to fit (see WeaponTemplates).
constexpr const char* kWithAttachments[] = {"Sniper"};
// Layers a look ray passes: the characters' movement capsules (layer 2) are left out as the guns do.
constexpr uint32_t kSightMask = ~(1u << 2);
// The look closes this share of what is left of a turn each frame.
constexpr float kTurnShare = 0.25f;

// A new profile's cash, as the splash gives it.
constexpr int kStartingCash = 100;
// The store pictures show the look whole: Very High, the first level with the surfaces' detail.
constexpr int kQuality = 4;

// Frames at 60 a second. Play begins with the objective screen's button on kPlayFrame.
constexpr int kPlayFrame = 3;
// The last frames are drawn; before them the match only plays (a shot stays quick on a slow GPU).
constexpr int kDrawnFrames = 12;
// Play settles (the guns are drawn, the first opponents start) before a still view is staged.
constexpr int kSettleFrames = 20;
constexpr int kFiringFrames = 20;

int gunIndex(std::string_view gun) {
    for (int i = 0; i < WeaponTemplates::kGunCount; ++i)
        if (gun == WeaponTemplates::kGunNames[static_cast<size_t>(i)]) return i;
    return -1;
}

bool isHeld(std::string_view name) {
    return std::find(std::begin(kHeld), std::end(kHeld), name) != std::end(kHeld);
}

// "gun:Sniper+silencer+scope" into the gun and its attachments, each named at most once; false when it
// is no gun shot. Only a gun takes attachments: not the launcher, the knife or the grenade.
bool parseGun(std::string_view name, std::string& gun, bool& silencer, bool& scope) {
    if (!name.starts_with("gun:")) return false;
    name.remove_prefix(4);
    const size_t plus = name.find('+');
    gun = std::string(name.substr(0, plus));
    if (!isHeld(gun)) return false;
    silencer = scope = false;
    while (plus != std::string_view::npos) {
        name.remove_prefix(name.find('+') + 1);
        const size_t next = name.find('+');
        const std::string_view part = name.substr(0, next);
        if (part == "silencer" && !silencer) silencer = true;
        else if (part == "scope" && !scope) scope = true;
        else return false;
        if (next == std::string_view::npos) break;
    }
    return !(silencer || scope) || gunIndex(gun) >= 0 || gun == WeaponTemplates::kPistolName;
}

}  // namespace

const std::vector<std::string>& shotNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const char* a : kArenas) n.push_back(std::string("arena:") + a);
        for (const char* s : {"soldier", "zombie", "soldier-silhouette", "zombie-silhouette"}) n.emplace_back(s);
        for (const char* g : kHeld) n.push_back(std::string("gun:") + g);
        // The guns that carry attachments, with them fitted.
        for (const char* g : kWithAttachments) n.push_back(std::string("gun:") + g + "+silencer+scope");
        for (const char* s : {"story1", "story2", "explosion", "mapshop"}) n.emplace_back(s);
        return n;
    }();
    return names;
}

bool isShotName(std::string_view name) {
    const auto& names = shotNames();
    if (std::find(names.begin(), names.end(), name) != names.end()) return true;
    std::string gun;
    bool silencer = false, scope = false;
    return parseGun(name, gun, silencer, scope);
}

ShotStage::ShotStage(World& world, std::string name)
    : world_(world), name_(std::move(name)), device_(std::make_shared<ScriptedDevice>()) {
    world_.input().addDevice(device_);
    if (name_.rfind("arena:", 0) == 0) {
        kind_ = Kind::Arena;
        scene_ = name_.substr(6);
        lastFrame_ = 420;
    } else if (name_ == "soldier" || name_ == "zombie" || name_.ends_with("-silhouette")) {
        kind_ = name_.ends_with("-silhouette") ? Kind::Silhouette : Kind::Character;
        subject_ = name_.substr(0, name_.find('-'));
        // Both in the arena's daylight, on the open walk ahead of its first spawn.
        scene_ = "Arena";
        lastFrame_ = 80;
    } else if (parseGun(name_, subject_, silencer_, scope_)) {
        kind_ = Kind::Gun;
        scene_ = "Arena";
        lastFrame_ = 110;
    } else if (name_ == "story1" || name_ == "story2") {
        kind_ = Kind::Story;
        // A hostage held by gunmen in the bank; the survivor cornered by the dead in the desert.
        storyLine_ = name_ == "story1" ? 1 : 2;
        storyLevel_ = name_ == "story1" ? 2 : 4;
        scene_ = storyLine_ == 1 ? "StoryOne_Levels" : "StoryTwo_Levels";
        lastFrame_ = 150;
    } else if (name_ == "explosion") {
        kind_ = Kind::Explosion;
        scene_ = "Arena";
        lastFrame_ = 60;
    } else {
        kind_ = Kind::MapShop;
        scene_ = "Menus";
        lastFrame_ = 60;
    }
    drawFrom_ = std::max(0, lastFrame_ - kDrawnFrames);
}

ShotStage::~ShotStage() { world_.input().removeDevice(device_.get()); }

void ShotStage::begin() {
    // The profile is a scratch copy: it gets a new player's values where it has none, the first launch's
    // questions are answered, and nothing of it is kept.
    if (P::GetFirstRun() == 0) {
        if (P::HoldsProgress()) P::CompleteFirstRunValues(kStartingCash, world_.clock().nowTicks(), {});
        else P::WriteFirstRunValues(kStartingCash, world_.clock().nowTicks(), {});
    }
    P::SetIsGDPRSet(P::FlagYes);
    P::SetPlayerName("Ace");
    P::SetIsPlayerNameSet(P::FlagYes);
    P::SetGameMode(0);
    GameStateManager::rateScreenCounter = 1;
    if (kind_ == Kind::Gun) {
        const int gun = gunIndex(subject_);
        // The launcher is the rig's last primary; the pistol, knife and grenade come with any.
        P::SetCurrentlySelectedGun(gun >= 0 ? gun : subject_ == WeaponTemplates::kLauncherName ? WeaponTemplates::kGunCount : 0);
    }
    if (kind_ == Kind::Story) {
        P::SetSMap(storyLine_);
        if (storyLine_ == 1) {
            P::SetCurrentLevelOfStoryOne(storyLevel_);
            P::SetLevelsOfStory_One(storyLevel_);
        } else {
            P::SetCurrentLevelOfStoryTwo(storyLevel_);
            P::SetLevelsOfStory_Two(storyLevel_);
        }
    }
    // Every picture at one level, the one a phone that runs the game well is set to.
    RenderSystem::of(world_).quality().setQualityLevel(kQuality);
    if (!world_.sceneDef(scene_)) {
        fail("there is no scene named " + scene_);
        return;
    }
    world_.loadScene(scene_);
}

void ShotStage::hideFrameTime() {
    // The frame-time read-out is for whoever tunes the game, not for a picture of it.
    for (FPSDisplay* display : world_.findObjectsOfType<FPSDisplay>()) display->setEnabled(false);
}

bool ShotStage::drawsFrame() const { return frame_ >= drawFrom_ || done_; }

void ShotStage::fail(std::string why) {
    if (error_.empty()) error_ = "shot " + name_ + ": " + std::move(why);
    done_ = true;
}

characterControls* ShotStage::player() {
    for (characterControls* c : world_.findObjectsOfType<characterControls>())
        if (c->enabled() && !c->isDead()) return c;
    return nullptr;
}

GameObject* ShotStage::camera() {
    characterControls* me = player();
    mouseLook* look = me ? me->gameObject().getComponentInChildren<mouseLook>() : nullptr;
    return look ? &look->gameObject() : nullptr;
}

void ShotStage::lookToward(const vec3& point) {
    GameObject* cam = camera();
    if (!cam) return;
    const Transform& eye = cam->transform();
    vec3 to = point - eye.position();
    if (glm::length(to) < 1e-3f) return;
    to = eye.inverseTransformDirection(glm::normalize(to));
    const float yaw = glm::degrees(std::atan2(to.x, to.z));
    const float pitch = glm::degrees(std::atan2(to.y, std::sqrt(to.x * to.x + to.z * to.z)));
    const auto* look = cam->getComponent<mouseLook>();
    const float degreesPerUnit = std::max(look->sensitivity, 0.1f) * std::max(look->smoothing, 1.0f);
    const vec2 scale = look->lookScale();
    const auto perAxis = [](float s) { return std::abs(s) < 0.1f ? (s < 0 ? -0.1f : 0.1f) : s; };
    device_->addLook("Mouse X", yaw * kTurnShare / (degreesPerUnit * perAxis(scale.x)));
    device_->addLook("Mouse Y", pitch * kTurnShare / (degreesPerUnit * perAxis(scale.y)));
}

void ShotStage::clearOpponents() {
    if (SurvivalMode* spawner = SurvivalMode::instance.get()) spawner->gameObject().setActive(false);
    for (dummyAi* o : world_.findObjectsOfType<dummyAi>()) o->gameObject().setActive(false);
}

void ShotStage::hideHandsAndHud() {
    if (characterControls* me = player())
        if (Transform* rig = me->transform().find(WeaponTemplates::kRigName)) rig->gameObject().setActive(false);
    if (wepManager* rig = world_.findObjectOfType<wepManager>()) rig->gameObject().setActive(false);
    // Every read-out and prompt goes with the HUD's canvases: a portrait shows the character alone.
    for (Canvas* canvas : world_.findObjectsOfType<Canvas>()) canvas->setEnabled(false);
    for (aimScript* crosshair : world_.findObjectsOfType<aimScript>()) crosshair->setEnabled(false);
    for (wepPickup* prompt : world_.findObjectsOfType<wepPickup>()) prompt->setEnabled(false);
}

vec3 ShotStage::groundAhead(float distance) const {
    GameObject* cam = const_cast<ShotStage*>(this)->camera();
    if (!cam) return vec3{0};
    const Transform& eye = cam->transform();
    vec3 ahead = eye.forward();
    ahead.y = 0;
    ahead = glm::length(ahead) > 1e-3f ? glm::normalize(ahead) : math::forward;
    const vec3 above = eye.position() + ahead * distance + vec3{0, 1.0f, 0};
    if (const auto hit = Physics::raycast(world_, above, -math::up, 20.0f, kSightMask)) return hit->point;
    return above - vec3{0, 2.6f, 0};
}

void ShotStage::placeCharacter(float distance) {
    GameObject* cam = camera();
    if (!cam) {
        fail("the player did not spawn");
        return;
    }
    const vec3 feet = groundAhead(distance);
    const vec3 eye = cam->transform().position();
    const vec3 facing = eye - feet;
    const float yaw = glm::degrees(std::atan2(facing.x, facing.z));
    const PrefabRef& prefab = subject_ == "zombie" ? OpponentTemplates::zombie() : OpponentTemplates::soldierBot();
    GameObject& body = world_.instantiate(*prefab, feet + vec3{0, OpponentTemplates::kBaseOffset, 0},
                                          math::angleAxis(yaw, math::up));
    // It stands for its picture: nothing makes it walk, aim, shoot or groan.
    for (dummyAi* c : body.getComponentsInChildren<dummyAi>(true)) c->setEnabled(false);
    for (botAi* c : body.getComponentsInChildren<botAi>(true)) c->setEnabled(false);
    for (zombieAi* c : body.getComponentsInChildren<zombieAi>(true)) c->setEnabled(false);
    for (NavMeshAgent* c : body.getComponentsInChildren<NavMeshAgent>(true)) c->setEnabled(false);
    for (EnemyShoot* c : body.getComponentsInChildren<EnemyShoot>(true)) c->setEnabled(false);
    for (idleVoice* c : body.getComponentsInChildren<idleVoice>(true)) c->setEnabled(false);
    subjectObject_ = &body;
    aimPoint_ = feet + vec3{0, kind_ == Kind::Silhouette ? 0.9f : 1.15f, 0};
    aiming_ = true;
    if (kind_ == Kind::Silhouette) buildBackdrop(feet, eye);
}

// A room of one flat colour around the character and the camera, so that every pixel that is not the
// character is the backdrop.
void ShotStage::buildBackdrop(const vec3& feet, const vec3& eye) {
    GameObject& room = world_.createObject("ShotBackdrop");
    const vec3 centre{(feet.x + eye.x) * 0.5f, feet.y, (feet.z + eye.z) * 0.5f};
    room.transform().setPosition(centre);
    const MaterialRef flat = kit::unlit("Backdrop", Color{1.0f, 0.0f, 1.0f, 1});
    constexpr float half = 7, height = 8, thick = 0.1f;
    struct Slab {
        vec3 at, size;
    };
    const Slab slabs[] = {
        {{0, -thick * 0.5f + 0.01f, 0}, {2 * half, thick, 2 * half}},  // the floor, just over the map's
        {{0, height, 0}, {2 * half, thick, 2 * half}},
        {{half, height * 0.5f, 0}, {thick, height + 1, 2 * half}},
        {{-half, height * 0.5f, 0}, {thick, height + 1, 2 * half}},
        {{0, height * 0.5f, half}, {2 * half, height + 1, thick}},
        {{0, height * 0.5f, -half}, {2 * half, height + 1, thick}},
    };
    for (const Slab& s : slabs) kit::piece(room, "Slab", s.at, Mesh::box(s.size), flat, vec3{0}, ShadowCasting::Off);
    // The map inside the room goes out of sight with the rest of it.
    const auto staged = [&](const Transform& t) {
        for (const Transform* p = &t; p; p = p->parent())
            if (&p->gameObject() == &room || &p->gameObject() == subjectObject_.get()) return true;
        return false;
    };
    for (MeshRenderer* r : world_.findObjectsOfType<MeshRenderer>())
        if (!staged(r->transform())) r->setEnabled(false);
}

void ShotStage::fitAttachments() {
    characterControls* me = player();
    Transform* rig = me ? me->transform().find(WeaponTemplates::kRigName) : nullptr;
    wepManager* manager = rig ? rig->gameObject().getComponent<wepManager>() : world_.findObjectOfType<wepManager>();
    GameObject* gun = nullptr;
    if (manager) {
        if (subject_ == WeaponTemplates::kPistolName) gun = manager->secondary.get();
        else gun = manager->currentPrimary();
    }
    attachMan* fitting = gun ? gun->getComponent<attachMan>() : nullptr;
    if (!fitting) {
        fail("the " + subject_ + " takes no attachments");
        return;
    }
    if (silencer_) {
        if (fitting->barrelAttachments.empty() || !fitting->barrelAttachments[0]) return fail("the " + subject_ + " has no silencer");
        profile::setString(profile::keys::Barrel, gun->name(), fitting->barrelAttachments[0]->name());
    }
    if (scope_) {
        if (fitting->sightAttachments.empty() || !fitting->sightAttachments[0]) return fail("the " + subject_ + " has no scope");
        profile::setString(profile::keys::Sight, gun->name(), fitting->sightAttachments[0]->name());
    }
    fitting->setAttachment();
}

void ShotStage::beforeFrame() {
    if (done_) return;
    device_->releaseAll();
    if (frame_ == 1) hideFrameTime();
    switch (kind_) {
        case Kind::Arena: stageArena(); break;
        case Kind::Character:
        case Kind::Silhouette: stageCharacter(); break;
        case Kind::Gun: stageGun(); break;
        case Kind::Story: stageStory(); break;
        case Kind::Explosion: stageExplosion(); break;
        case Kind::MapShop: stageMapShop(); break;
    }
    if (!done_ && aiming_) lookToward(aimPoint_);
    if (frame_ == lastFrame_) done_ = true;
    ++frame_;
}

void ShotStage::stageArena() {
    if (frame_ == kPlayFrame) {
        if (!GameStateManager::instance) return fail("the map has no game state");
        GameStateManager::instance->OkButton();
    }
    // The last moments the player fires at them: flashes, tracers and hits in the picture.
    if (frame_ >= lastFrame_ - kFiringFrames) device_->setButton("Fire1", true);
    // The opponents come on; once they are near, the view turns to where most of them are in sight (a
    // near one before a far pair), the chest of the one aimed at a little below the middle of the picture.
    if (frame_ < lastFrame_ - 90 || frame_ % 10 != 0) return;
    GameObject* cam = camera();
    if (!cam) return;
    const vec3 eye = cam->transform().position();
    struct Seen {
        vec3 chest, direction;
        float distance;
    };
    std::vector<Seen> seen;
    for (dummyAi* o : world_.findObjectsOfType<dummyAi>()) {
        if (o->isDead()) continue;
        const vec3 chest = o->transform().position() + vec3{0, 0.4f, 0};
        const vec3 to = chest - eye;
        const float distance = glm::length(to);
        if (distance < 1) continue;
        const auto hit = Physics::raycast(world_, eye, to / distance, distance, kSightMask);
        if (hit && !(hit->gameObject && hit->gameObject->getComponentInParent<dummyAi>() == o)) continue;
        seen.push_back({chest, to / distance, distance});
    }
    float best = -1e9f;
    for (const Seen& a : seen) {
        int inView = 0;
        for (const Seen& b : seen) inView += glm::dot(a.direction, b.direction) > std::cos(glm::radians(22.0f));
        const float score = static_cast<float>(inView) * 15 - a.distance;
        if (score > best) {
            best = score;
            aimPoint_ = a.chest + vec3{0, 0.5f, 0};
            aiming_ = true;
        }
    }
}

void ShotStage::stageCharacter() {
    if (frame_ == kPlayFrame) {
        if (!GameStateManager::instance) return fail("the map has no game state");
        GameStateManager::instance->OkButton();
    }
    if (frame_ == kPlayFrame + kSettleFrames) {
        clearOpponents();
        hideHandsAndHud();
        placeCharacter(kind_ == Kind::Silhouette ? 3.5f : 2.6f);
    }
}

void ShotStage::stageGun() {
    const int put = kPlayFrame + kSettleFrames;
    if (frame_ == kPlayFrame) {
        if (!GameStateManager::instance) return fail("the map has no game state");
        GameStateManager::instance->OkButton();
    }
    if (frame_ == put) {
        clearOpponents();
        // Level, a little down, so that the floor and the scenery sit behind the gun.
        if (camera()) {
            aimPoint_ = groundAhead(12) + vec3{0, 1.0f, 0};
            aiming_ = true;
        }
        if (silencer_ || scope_) fitAttachments();
    }
    // The pistol is drawn with the key that draws it, the knife swiped, the grenade wound up to throw.
    if (subject_ == WeaponTemplates::kPistolName && frame_ == put + 2) device_->setKey(Key::Alpha2, true);
    if (subject_ == "Knife" && frame_ == lastFrame_ - 9) device_->setKey(Key::F, true);
    if (subject_ == "Grenade" && frame_ == lastFrame_ - 16) device_->setKey(Key::G, true);
}

void ShotStage::stageStory() {
    GameStateManager* gsm = GameStateManager::instance.get();
    if (frame_ == kPlayFrame) {
        if (!gsm) return fail("the story level has no game state");
        gsm->SkipCutScene();
    }
    if (frame_ == kPlayFrame + 1 && gsm) gsm->OkButton();
    // The view turns to the ally the enemies hold, with them about it.
    if (frame_ == kPlayFrame + 20) {
        GameObject* ally = world_.activeScene().findInScene("Ally");
        if (!ally) return fail("the level has no ally to show");
        // Its feet at the crosshair: the figure itself stands clear of it.
        aimPoint_ = ally->transform().position() + vec3{0, -0.2f, 0};
        aiming_ = true;
    }
}

void ShotStage::stageExplosion() {
    if (frame_ == kPlayFrame) {
        if (!GameStateManager::instance) return fail("the map has no game state");
        GameStateManager::instance->OkButton();
    }
    if (frame_ == kPlayFrame + kSettleFrames) {
        clearOpponents();
        if (camera()) {
            aimPoint_ = groundAhead(8) + vec3{0, 1.2f, 0};
            aiming_ = true;
        }
    }
    // The blast at its height: a few frames after it goes off, 8 m ahead.
    if (frame_ == lastFrame_ - 6) {
        const vec3 at = groundAhead(8) + vec3{0, 0.6f, 0};
        subjectObject_ = &world_.instantiate(*WeaponTemplates::explosion(), at);
    }
}

void ShotStage::stageMapShop() {
    if (frame_ != 30) return;
    GameObject* maps = world_.activeScene().findInScene("Maps");
    Button* button = maps ? maps->getComponent<Button>() : nullptr;
    if (!button || !button->click()) fail("the main menu's Maps button could not be pressed");
}

}  // namespace zen::app
