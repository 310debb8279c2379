#pragma once
// Staged pictures for the store page: `zentra --shot NAME` plays into a chosen moment of the game (an
// arena mid-match with opponents in view, a character up close, a gun in the hands, a story level, an
// explosion, the map shop) and the session writes its last frame as the screenshot. The staging only
// loads scenes, presses the buttons and keys a player would and turns the player's look; the rules of
// play are the game's own. It exists only under --shot.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/ref.hpp"
#include "engine/math/math.hpp"

namespace zen {
class World;
class GameObject;
class ScriptedDevice;
class characterControls;
}  // namespace zen

namespace zen::app {

// Every shot there is, in the order scripts/shots makes them.
const std::vector<std::string>& shotNames();
// Whether `name` is a shot: one of shotNames(), or a gun with any of "+silencer" and "+scope".
bool isShotName(std::string_view name);

class ShotStage {
public:
    // Adds the staging's input device to the world's input. `name` must be a shot (isShotName).
    ShotStage(World& world, std::string name);
    ~ShotStage();
    ShotStage(const ShotStage&) = delete;
    ShotStage& operator=(const ShotStage&) = delete;

    // Sets up the scratch profile's choices and loads the first scene.
    void begin();
    // Looks at the world as the last frame left it and stages the next one. Call once before every step.
    void beforeFrame();
    // Whether the frame about to be stepped is drawn: the early frames only play.
    bool drawsFrame() const;
    // The frame just stepped is the picture (or the staging failed).
    bool done() const { return done_; }
    // Why the staging could not make its picture; empty when it could.
    const std::string& error() const { return error_; }

private:
    enum class Kind { Arena, Character, Silhouette, Gun, Story, Explosion, MapShop };

    void fail(std::string why);
    characterControls* player();
    GameObject* camera();
    // Turns the player's look a share of the way toward `point` through the look axes.
    void lookToward(const vec3& point);
    // The opponents go and no more come: a still view for a gun, a character or an explosion.
    void clearOpponents();
    void hideHandsAndHud();
    void hideFrameTime();
    vec3 groundAhead(float distance) const;
    void placeCharacter(float distance);
    void buildBackdrop(const vec3& feet, const vec3& eye);
    void fitAttachments();
    void stageArena();
    void stageCharacter();
    void stageGun();
    void stageStory();
    void stageExplosion();
    void stageMapShop();

    World& world_;
    std::string name_;
    Kind kind_ = Kind::Arena;
    std::string scene_;    // the map or story scene
    std::string subject_;  // the gun, or "soldier" / "zombie"
    bool silencer_ = false, scope_ = false;
    int storyLine_ = 0, storyLevel_ = 0;
    std::shared_ptr<ScriptedDevice> device_;
    int frame_ = 0;      // the number of the frame about to be stepped
    int lastFrame_ = 0;  // the picture's frame
    int drawFrom_ = 0;   // frames from here on are drawn
    bool done_ = false;
    std::string error_;
    Ref<GameObject> subjectObject_;  // the staged character, or the explosion
    vec3 aimPoint_{0};
    bool aiming_ = false;
};

}  // namespace zen::app
