#pragma once
// Footsteps, the push-off of a jump and the landing, heard on the character's own audio source. The
// player's character walks on its spot, so its pace is the speed its controller asks for; an opponent's
// pace is its navigation agent's.
#include <vector>

#include "engine/audio/audio_clip.hpp"
#include "engine/core/engine.hpp"

namespace zen {

class stepSounds : public Component {
public:
    std::vector<AudioClipRef> steps;  // taken in turn, left and right
    AudioClipRef jumpSFX;
    AudioClipRef landSFX;
    float stride = 1.6f;        // units of pace per step
    float minSpeed = 0.5f;      // slower than this is standing still
    float stepVolume = 0.6f;
    float minAirTime = 0.3f;    // a shorter time off the ground lands without a sound

    int stepsPlayed() const { return stepsPlayed_; }

protected:
    void update() override;
    unsigned frameHooks() const override { return kUpdate; }

private:
    void play(const AudioClipRef& clip, float volume);

    float travelled_ = 0;
    float airTime_ = 0;
    size_t next_ = 0;
    int stepsPlayed_ = 0;
};

}  // namespace zen
