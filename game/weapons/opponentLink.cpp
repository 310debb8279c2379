/*
 * Sends weapon hits to opponents through one shared table of function pointers, which starts with
 * the dummyAi and zombieAi handlers and can be replaced at run time. Each call reads the table
 * afresh, so a newly installed link takes effect from the next hit.
 */
#include "game/weapons/opponentLink.hpp"

#include "game/opponents/dummyAi.hpp"
#include "game/opponents/zombieAi.hpp"

namespace zen {

namespace {

Component* dummyOn(const GameObject& object) { return object.getComponent<dummyAi>(); }
void dummyDamage(Component& health, int dmg, const std::string& name, const std::string& col, SetName* sName) {
    // The cast is unchecked: health must be a component dummyOn found, so a custom link replaces
    // healthOn and applyDamage as a pair.
    static_cast<dummyAi&>(health).ApplyDamage(dmg, name, col, sName);
}
bool zombieOn(const GameObject& object) { return object.getComponent<zombieAi>() != nullptr; }

OpponentLink& current() {
    static OpponentLink link = defaultOpponentLink();
    return link;
}

}  // namespace

OpponentLink defaultOpponentLink() {
    OpponentLink link;
    link.healthOn = &dummyOn;
    link.applyDamage = &dummyDamage;
    link.isZombie = &zombieOn;
    return link;
}

const OpponentLink& opponentLink() { return current(); }
void setOpponentLink(const OpponentLink& link) { current() = link; }

namespace opponents {

Component* healthInParent(const GameObject& object) {
    // Starts at the object itself, so its own health wins over a parent's.
    for (const Transform* t = &object.transform(); t; t = t->parent())
        if (Component* c = healthOn(t->gameObject())) return c;
    return nullptr;
}

void applyDamage(Component& health, int dmg, const std::string& name, const std::string& col, SetName* sName) {
    const auto& link = opponentLink();
    if (link.applyDamage) {
        link.applyDamage(health, dmg, name, col, sName);
    } else {
        static bool warned = false;
        if (!warned) log::warn("weapons: no opponent damage handler is linked; hits deal no damage");
        warned = true;
    }
}

}  // namespace opponents

}  // namespace zen
