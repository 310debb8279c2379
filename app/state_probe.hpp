#pragma once
// What a watcher outside the game reads of a running game, refreshed once a frame: the scene, whether a
// match is on and paused, the player's shots, hits and kills, the profile's cash, the player's health and
// view. The browser build publishes it to the page (window.zentraState), where its tests read it; it is
// read only, and looking changes nothing in the game.
#include <cstdint>
#include <string>

#include "engine/base/ref.hpp"
#include "engine/core/event_hub.hpp"

namespace zen {
class World;
class characterControls;
}  // namespace zen

namespace zen::app {

struct GameState {
    std::string scene;       // the active scene's name
    int64_t frame = 0;       // frames the world has run
    bool inMatch = false;    // a live player is in a match
    bool paused = false;     // the pause menu is up (the pause button or a focus loss opened it)
    int shotsFired = 0;      // rounds the player's guns let off, since the game started
    int hits = 0;            // hits the player's weapons dealt to opponents
    int kills = 0;           // opponents the player killed
    int cash = 0;            // the profile's cash
    int health = 0;          // the player's health; 0 out of a match
    float yaw = 0;           // the player's view in degrees: yaw about the vertical, 0 along +Z, clockwise
    float pitch = 0;         // seen from above; pitch up positive
    float fps = 0;           // frames per second of real time, measured over the last second
};

class StateProbe {
public:
    // Listens to the fight on `world`'s event hub; the world must outlive the probe.
    explicit StateProbe(World& world);
    ~StateProbe();
    StateProbe(const StateProbe&) = delete;
    StateProbe& operator=(const StateProbe&) = delete;

    // Reads the world after a frame; `nowSeconds` is real time, for the frame rate.
    const GameState& update(double nowSeconds);
    const GameState& state() const { return state_; }

private:
    characterControls* player();

    World& world_;
    GameState state_;
    Ref<characterControls> player_;
    EventHub::Subscription shots_, hits_, kills_;
    double rateSince_ = -1;
    int64_t rateFrames_ = 0;
};

}  // namespace zen::app
