#pragma once
// Groans, growls and the like, heard now and then on the opponent's own audio source. The gaps come from
// a generator of the component's own, seeded by the object's name, so a crowd does not groan in chorus
// and the match's shared random sequence is left as it is.
#include <cstdint>
#include <vector>

#include "engine/audio/audio_clip.hpp"
#include "engine/core/engine.hpp"

namespace zen {

class idleVoice : public Component {
public:
    std::vector<AudioClipRef> clips;  // taken in turn
    float minInterval = 4;            // seconds between two sounds
    float maxInterval = 9;

    int played() const { return played_; }

protected:
    void start() override;
    void update() override;
    unsigned frameHooks() const override { return kUpdate; }

private:
    float nextGap();

    uint32_t state_ = 1;
    double nextAt_ = 0;
    size_t nextClip_ = 0;
    int played_ = 0;
};

}  // namespace zen
