#include "engine/audio/audio_backend.hpp"

#include <algorithm>

namespace zen {

void SilentAudioBackend::submit(std::vector<VoiceCommand>& commands) {
    for (const VoiceCommand& c : commands) mixer_.apply(c);
    commands.clear();
}

int SilentAudioBackend::playCount(std::string_view clipName) const {
    return static_cast<int>(
        std::count_if(events_.begin(), events_.end(), [&](const PlayEvent& e) { return e.clip == clipName; }));
}

std::vector<float> SilentAudioBackend::render(int frames) {
    std::vector<float> out(static_cast<size_t>(std::max(frames, 0)) * 2);
    mixer_.mix(out.data(), frames);
    return out;
}

}  // namespace zen
