#include "game/opponents/idleVoice.hpp"

#include <functional>
#include <string>

#include "engine/audio/audio.hpp"

namespace zen {

float idleVoice::nextGap() {
    // xorshift32: enough to spread the gaps, and private to this voice.
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    const float unit = static_cast<float>(state_ >> 8) / static_cast<float>(1u << 24);
    return minInterval + (maxInterval - minInterval) * unit;
}

void idleVoice::start() {
    state_ = static_cast<uint32_t>(std::hash<std::string>{}(gameObject().name())) | 1u;
    // The first sound comes within one gap, so copies spawned together start apart.
    nextAt_ = world().time().time() + static_cast<double>(nextGap() * 0.5f);
}

void idleVoice::update() {
    if (clips.empty() || world().time().time() < nextAt_) return;
    nextAt_ = world().time().time() + static_cast<double>(nextGap());
    if (auto* source = getComponent<AudioSource>()) {
        source->playOneShot(clips[nextClip_++ % clips.size()]);
        ++played_;
    }
}

}  // namespace zen
