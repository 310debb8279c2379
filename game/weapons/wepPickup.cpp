#include "game/weapons/wepPickup.hpp"

#include <fmt/format.h>

#include "engine/audio/audio.hpp"
#include "engine/physics/collider.hpp"
#include "game/combat/Damage.hpp"
#include "game/combat/tpEffect.hpp"
#include "game/profile/PlayerPrefsManager.hpp"
#include "game/profile/ProfileEvents.hpp"
#include "game/profile/ProfileSchema.hpp"
#include "game/weapons/wepItems.hpp"
#include "game/weapons/wepManager.hpp"

namespace zen {

namespace {
// The player's character (its controller) on the collider's object or an active ancestor, or null.
Damageable* controllerOf(Collider& other) {
    const Transform& self = other.gameObject().transform();
    for (const Transform* t = &self; t; t = t->parent()) {
        const GameObject& g = t->gameObject();
        if (t != &self && !g.activeInHierarchy()) continue;
        if (Damageable* c = Damageable::on(g, Damageable::Kind::Character)) return c;
    }
    return nullptr;
}
}  // namespace

void wepPickup::onTriggerEnter(Collider& other) {
    if (Damageable* c = controllerOf(other)) {
        inTrigger = true;
        cc = c;
        inside_.emplace_back(&other);
    }
}

// A character is a capsule and a handful of hit zones, each its own collider: one zone swinging out of the
// trigger while the rest of the body stays in must not make the pickup forget the character.
void wepPickup::onTriggerExit(Collider& other) {
    if (!controllerOf(other)) return;
    std::erase_if(inside_, [&](const Ref<Collider>& c) { return !c || c.get() == &other; });
    Damageable* still = nullptr;
    for (const Ref<Collider>& c : inside_) {
        Damageable* owner = controllerOf(*c);
        if (owner == cc.get()) {
            still = owner;
            break;
        }
        if (!still) still = owner;
    }
    if (still) {
        cc = still;
        return;
    }
    inTrigger = false;
    cc.reset();
}

bool wepPickup::playerInside() const {
    if (!inTrigger || !cc) return false;
    const auto* effect = cc->getComponent<tpEffect>();
    return !(effect && effect->bot);
}

std::string wepPickup::promptText() const {
    if (!playerInside()) return {};
    if (refusalTime > 0)
        return fmt::format("Not enough cash!\n${} needed", scoreCost);
    const std::string name = wepInfo ? wepInfo->displayName : std::string();
    const GameObject* classObj = wepInfo ? wepInfo->classFor.get() : nullptr;
    const std::string className = classObj ? classObj->name() : std::string();
    if (className == profile::getString(profile::keys::Class)) {
        if (scoreCost != 0) return fmt::format("Buy: {}? ${}\nPress 'E'", name, scoreCost);
        return fmt::format("Pickup: {}?\nPress 'E'", name);
    }
    return fmt::format("Pickup: {}?\nFor {} only!", name, className);
}

ScreenRect wepPickup::promptRect(ivec2 screen) {
    return {static_cast<float>(screen.x / 2 - 100), static_cast<float>(screen.y / 2 + 100), 200, 60};
}

void wepPickup::onGUI() {
    // A paused or finished match (time frozen) shows its menus without the prompt over them.
    if (world().time().timeScale < 0.01f) return;
    const std::string text = promptText();
    if (text.empty()) return;
    const GuiSkin& look = skin ? *skin : Gui::skin();
    Gui::box(promptRect(world().app().screenSize()), text, look.box);
}

void wepPickup::update() {
    if (refusalTime > 0) refusalTime -= world().time().deltaTime();
    if (world().input().getKeyUp(Key::E) && playerInside()) take();
}

void wepPickup::take() {
    auto* manager = cc->gameObject().getComponentInChildren<wepManager>();
    if (!manager) return;
    if (!wepInfo) {
        log::warn("wepPickup '{}': no weapon record; nothing to take", gameObject().name());
        return;
    }
    // A buy point charges the balance; a negative cost never pays the player.
    const int price = std::max(0, scoreCost);
    if (price > 0) {
        if (PlayerPrefsManager::GetCash() < price) {
            log::info("wepPickup '{}': {} costs {}, the balance is {}", gameObject().name(), wepInfo->displayName,
                      price, PlayerPrefsManager::GetCash());
            refusalTime = kRefusalSeconds;
            return;
        }
        PlayerPrefsManager::DeductCash(price);
        world().events().publish(CashChanged{});
    }
    manager->pickup(wepInfo->prefabName);
    playSound(scoreCost != 0 ? buySFX : pickSFX);
    die();
}

void wepPickup::playSound(const AudioClipRef& clip) {
    auto* source = getComponent<AudioSource>();
    if (!source || !clip) return;
    if (!destroyOnGet) {
        source->playOneShot(clip);
        return;
    }
    // The pickup is about to go and its source with it; the sound plays on from where it lay.
    GameObject& voice = world().createObject("PickupSound");
    voice.transform().setPosition(transform().position());
    auto& copy = voice.addComponent<AudioSource>();
    copy.volume = source->volume;
    copy.spatialBlend = source->spatialBlend;
    copy.minDistance = source->minDistance;
    copy.maxDistance = source->maxDistance;
    copy.bus = source->bus;
    copy.playOneShot(clip);
    world().destroy(voice, clip->length() + 0.1);
}

void wepPickup::die() {
    if (destroyOnGet) world().destroy(gameObject());
}

void wepPickup::destroyAfterTime() { world().destroy(gameObject(), kLifetimeSeconds); }

}  // namespace zen
