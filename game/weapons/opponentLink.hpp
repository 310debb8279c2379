#pragma once
// How the weapons reach an opponent's health without knowing the opponents' classes at compile time: the
// health component on an object, the damage message, and whether an object is a zombie's main body.
//
// The default link talks to the opponents' own components (dummyAi, zombieAi); tests install a link to
// stand-ins of their own with OpponentLinkScope, so the weapon rules are checked without bot behaviour.
#include <string>
#include <string_view>

#include "engine/core/engine.hpp"

namespace zen {

class SetName;

struct OpponentLink {
    // The opponent health component on exactly this object, or null.
    Component* (*healthOn)(const GameObject& object) = nullptr;
    void (*applyDamage)(Component& health, int dmg, const std::string& name, const std::string& col,
                        SetName* sName) = nullptr;
    // True for the object that carries a zombie's behaviour (its main collider's object).
    bool (*isZombie)(const GameObject& object) = nullptr;
};

const OpponentLink& opponentLink();
void setOpponentLink(const OpponentLink& link);
// The link to the opponents of the build (what the game runs with).
OpponentLink defaultOpponentLink();

// Installs a link for the scope's lifetime and puts the previous one back.
struct OpponentLinkScope {
    explicit OpponentLinkScope(const OpponentLink& link) : previous(opponentLink()) { setOpponentLink(link); }
    ~OpponentLinkScope() { setOpponentLink(previous); }
    OpponentLinkScope(const OpponentLinkScope&) = delete;
    OpponentLinkScope& operator=(const OpponentLinkScope&) = delete;
    OpponentLink previous;
};

namespace opponents {
// The health component on the object or, failing that, on its nearest ancestor; null when there is none.
Component* healthInParent(const GameObject& object);
inline Component* healthOn(const GameObject& object) {
    const auto& link = opponentLink();
    return link.healthOn ? link.healthOn(object) : nullptr;
}
inline bool isZombie(const GameObject& object) {
    const auto& link = opponentLink();
    return link.isZombie && link.isZombie(object);
}
void applyDamage(Component& health, int dmg, const std::string& name, const std::string& col, SetName* sName);
}  // namespace opponents

}  // namespace zen
