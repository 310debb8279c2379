#pragma once
// What the fighters tell the match, published on the world's event hub (world.events()). The fighters sit
// below the game state, the spawners, the kill feed and the story mission, so they publish and those
// subscribe; each message is published at the moment of the fight it reports, and its subscribers run
// there and then, in the order they subscribed.
#include <string>

#include "engine/core/engine.hpp"
#include "game/combat/Damage.hpp"

namespace zen {

class SetName;

// An opponent woke up in a survival match: the survival spawner counts it as alive.
struct OpponentAppeared {
    Ref<GameObject> opponent;
};

// An opponent's health ran out; published first thing in its death, before its ragdoll. `mode` is the
// match's game mode: the spawner of that mode replaces it.
struct OpponentDied {
    Ref<GameObject> opponent;
    int mode = -1;
};

// The kill of an opponent in a survival or versus match, after the killer's name tag was credited: the
// line to show ("<victim> is killed by <killer>"), and whether the killer is the player. In survival the
// player's kills are counted by the game state controller.
struct OpponentKilled {
    Ref<GameObject> victim;
    std::string killer;
    std::string line;
    bool byPlayer = false;
    int mode = -1;
};

// The player's character was hit; `health` is what it has left (0 or less in the hit that kills it).
struct CharacterHit {
    Ref<GameObject> character;
    Hit hit;
    int health = 0;
};

// The player's character died: the match result shows `resultDelay` seconds later and pays for `kills`.
struct CharacterDied {
    Ref<GameObject> character;
    int kills = 0;
    float resultDelay = 0;
};

// The player's gun let off a shot: one per round, a shotgun's pellets counting as one.
struct ShotFired {
    Ref<GameObject> gun;
};

// A living opponent took a hit, from whoever dealt it (`hit.attacker` tells the player's from a bot's);
// published before the opponent's death when the hit kills it.
struct OpponentHit {
    Ref<GameObject> opponent;
    Hit hit;
};

// A fighter's name tag joins the versus scoreboard; the board gives it its id (`tag->myID`).
struct ScoreboardJoin {
    Ref<SetName> tag;
};

// A fighter on the versus scoreboard has this many kills now.
struct ScoreChanged {
    int id = -1;
    int kills = 0;
};

}  // namespace zen
