#pragma once
// The player's character in the arenas: a capsule on a rigid body that physics moves only vertically
// (jumps, gravity, landing) while the look turns it on the spot. It reads movement, jump, crouch, sprint
// and pause, keeps the health, takes the opponents' hits with a camera kick and a blood overlay, and at
// death leaves a ragdoll with its death camera, tells the game state controller and removes itself.
//
// The template ships it disabled; the match spawner makes the copy the local player with MakeLocalPlayer:
// controls on, the first-person camera on, the own head off and the own body drawn as a shadow only.
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio_clip.hpp"
#include "engine/core/engine.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/render/renderers.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/controls.hpp"
#include "game/combat/Damage.hpp"
#include "game/misc/ControlSettings.hpp"
#include "game/player/PictureDownloader.hpp"

namespace zen {

class rankItem;

class characterControls : public Damageable {
public:
    // A weapon pickup that may fall where the character died. `prefabName` is the name of the weapon
    // record the pickup carries; the one named by the profile's class weapon is dropped.
    struct WeaponDrop {
        PrefabRef pickup;
        std::string prefabName;
    };

    float speed = 10;
    float crouchMultiplier = -2;  // crouched speed is speed / -crouchMultiplier
    float sprintMultiplier = 1.5f;
    float curSpeed = 10;
    float gravity = 10;
    float maxVelocityChange = 10;
    bool canJump = true;
    float jumpHeight = 2;
    Ref<GameObject> fpsCam;
    Ref<MeshRenderer> mesh;
    std::vector<Ref<MeshRenderer>> accessories;
    float crouchHeight = 1;
    Ref<CapsuleCollider> body;
    AudioClipRef promotion;
    AudioClipRef gotKillSound;
    AudioClipRef gotHeadShotSFX;
    std::vector<WeaponDrop> wepDrops;
    Ref<rankItem> curRank;
    Ref<Collider> head;
    PrefabRef ragdoll;
    int health = 100;
    std::vector<AudioClipRef> killStreaksInOrder;
    std::string instructions = "Pause - Tab \nF - Knife \nT - Chat";
    std::vector<TextureRef> bloodyScreens;
    float normalHeight = 2;
    int xpRewardLow = 5;
    int xpRewardHigh = 15;
    bool useLegacyGUI = false;
    Ref<Text> healthUI;
    // Cries of pain taken in turn on the character's audio source, for hits it survives; a burst of fire
    // is heard as one cry, not one per bullet.
    std::vector<AudioClipRef> hurtSFX;
    static constexpr double kHurtSoundGap = 0.35;
    TextureRef pfp;
    int cashRewardLow = 20;
    int cashRewardHigh = 50;
    // Bounds of a profile picture download.
    PictureLimits pictureLimits;

    // Enables this component and sets up the view of the player who controls it.
    void MakeLocalPlayer();
    // Takes hold or toggle crouch from the player's control settings (read from the profile at start);
    // the settings page calls it when the player changes it. A bot's character always holds.
    void applySettings(const ControlSettings& settings);

    // The damage message of the bots and zombies: the attacker by its object name.
    void ApplyDamage(int dmg, std::string_view name, std::string_view col);
    void takeHit(const Hit& hit) override;
    Kind kind() const override { return Kind::Character; }
    void Die();
    float CalculateJumpVerticalSpeed() const;
    void prone();
    void proneUp();
    void setName(std::string_view nm);
    void setPFP(std::string_view url);
    Routine updatePFP(std::string url);
    void gotHeadShot();
    void hitCol(Collider* col) { colHit = col; }

    // The horizontal velocity the last grounded fixed step asked for, in world space.
    vec3 targetVelocity() const { return moveTarget; }
    bool isGrounded() const { return grounded; }
    bool isProned() const { return proned; }
    bool isPaused() const { return paused; }
    bool isDead() const { return rdSpawned; }
    const std::string& lastAttacker() const { return killer; }
    float bloodOverlay() const { return bloodTime; }
    float headShotNotice() const { return hsTime; }

protected:
    void awake() override;
    void start() override;
    void fixedUpdate() override;
    void update() override;
    void onGUI() override;
    void onCollisionStay(const Collision& collision) override;

private:
    bool isBot() const;
    void showHealth();
    // Whether crouching is latched by presses of C rather than held.
    bool togglesCrouch() const { return toggleCrouch_ && !isBot(); }
    void warnOnce(bool& flag, std::string_view what);

    bool grounded = false;
    std::string killer = "World";
    float bloodTime = 0;
    float fragTime = 0;
    float hsTime = 0;
    float promoTime = 0;
    TextureRef rankIcn;
    TextureRef bloodyScreen;
    bool proned = false;
    int kills = 0;
    bool paused = false;
    vec2 scroll{0};
    bool rdSpawned = false;
    std::string victim;
    int rew = 1;
    int cashReward = 1;
    Ref<Collider> colHit;

    // A jump press is seen once per rendered frame but acted on in the next fixed step, so a frame that
    // runs no fixed step does not lose it.
    bool jumpPressed = false;
    vec3 moveTarget{0};
    bool warnedNoBody = false;
    bool warnedCrouch = false;
    bool toggleCrouch_ = false;
    bool crouchLatched_ = false;  // toggle crouch: the last press of C crouched
    size_t nextHurt_ = 0;
    double lastHurtSound_ = -1e9;
};

}  // namespace zen
