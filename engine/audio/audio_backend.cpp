/*
 * Runs the silent backend: voice commands go straight into a mixer that produces samples only when
 * render is called, while notePlay separately updates the totals and the ring of recent plays.
 * Clearing the events leaves the mixer's voices alone.
 */
#include "engine/audio/audio_backend.hpp"

#include <algorithm>
#include <limits>

namespace zen {

void SilentAudioBackend::submit(std::vector<VoiceCommand>& commands) {
    for (const VoiceCommand& c : commands) mixer_.apply(c);
    commands.clear();
}

namespace {
// Counts are kept in 64 bits and capped at the largest int when read, so they cannot wrap to
// negative.
int clampToInt(int64_t n) { return static_cast<int>(std::min<int64_t>(n, std::numeric_limits<int>::max())); }
}  // namespace

void SilentAudioBackend::notePlay(const PlayEvent& event) {
    ++total_;
    if (auto it = counts_.find(event.clip); it != counts_.end())
        ++it->second;
    else
        counts_.emplace(event.clip, 1);
    recent_.push(event);
}

int SilentAudioBackend::playCount(std::string_view clipName) const {
    const auto it = counts_.find(clipName);
    return it == counts_.end() ? 0 : clampToInt(it->second);
}

int SilentAudioBackend::totalPlays() const { return clampToInt(total_); }

void SilentAudioBackend::clearEvents() {
    recent_.clear();
    counts_.clear();
    total_ = 0;
}

std::vector<float> SilentAudioBackend::render(int frames) {
    // Two samples per stereo frame; a negative count gives an empty buffer.
    std::vector<float> out(static_cast<size_t>(std::max(frames, 0)) * 2);
    mixer_.mix(out.data(), frames);
    return out;
}

}  // namespace zen
