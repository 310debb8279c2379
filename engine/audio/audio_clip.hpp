#pragma once
// A sound in memory: mono float samples at one sample rate. Clips are immutable once made and shared by
// every source (and the audio thread) that plays them.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zen {

class AudioClip {
public:
    // A sample rate that is not positive is logged and replaced by 44100; non-finite samples become 0.
    AudioClip(std::string name, int sampleRate, std::vector<float> samples);

    const std::string& name() const { return name_; }
    int sampleRate() const { return sampleRate_; }
    const std::vector<float>& samples() const { return samples_; }
    size_t frameCount() const { return samples_.size(); }
    // Seconds at pitch 1.
    float length() const { return static_cast<float>(samples_.size()) / static_cast<float>(sampleRate_); }

private:
    std::string name_;
    int sampleRate_;
    std::vector<float> samples_;
};

using AudioClipRef = std::shared_ptr<const AudioClip>;

inline AudioClipRef makeAudioClip(std::string name, int sampleRate, std::vector<float> samples) {
    return std::make_shared<const AudioClip>(std::move(name), sampleRate, std::move(samples));
}

// Writes the clip as a 16-bit mono WAV file (for listening to generated sounds). Logs and returns false
// when the file cannot be written.
bool writeWav(const std::string& path, const AudioClip& clip);

}  // namespace zen
