/*
 * Cleans up sample data when a clip is made and can write a clip out as a WAV file. Since the
 * constructor replaces non-finite samples and invalid rates, writeWav can convert and write them
 * without checking again.
 */
#include "engine/audio/audio_clip.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "engine/platform/log.hpp"

namespace zen {

AudioClip::AudioClip(std::string name, int sampleRate, std::vector<float> samples)
    : name_(std::move(name)), sampleRate_(sampleRate), samples_(std::move(samples)) {
    if (sampleRate_ <= 0) {
        log::warn("Audio clip '{}': sample rate {} is not valid, using 44100", name_, sampleRate_);
        sampleRate_ = 44100;
    }
    // Counted so that a damaged clip logs one line, not one per sample.
    size_t bad = 0;
    for (float& s : samples_) {
        if (!std::isfinite(s)) {
            s = 0;
            ++bad;
        }
    }
    if (bad) log::warn("Audio clip '{}': {} samples were not numbers and are silenced", name_, bad);
}

namespace {
// Splits the value by shifts, low byte first, so the header does not depend on the machine's byte
// order.
void put16(std::FILE* f, uint16_t v) {
    const unsigned char b[2] = {static_cast<unsigned char>(v & 0xff), static_cast<unsigned char>(v >> 8)};
    std::fwrite(b, 1, 2, f);
}
void put32(std::FILE* f, uint32_t v) {
    const unsigned char b[4] = {static_cast<unsigned char>(v & 0xff), static_cast<unsigned char>((v >> 8) & 0xff),
                                static_cast<unsigned char>((v >> 16) & 0xff), static_cast<unsigned char>(v >> 24)};
    std::fwrite(b, 1, 4, f);
}
}  // namespace

bool writeWav(const std::string& path, const AudioClip& clip) {
    // The file is closed on each return path below.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file) {
        log::error("writeWav: cannot open '{}' for writing", path);
        return false;
    }
    std::FILE* f = file.get();
    const auto frames = static_cast<uint32_t>(clip.frameCount());
    const uint32_t dataBytes = frames * 2;
    std::fwrite("RIFF", 1, 4, f);
    // The RIFF size leaves out its own 8 bytes: 4 for WAVE, 24 for the format chunk and 8 for the
    // data header make 36. Ten frames give 20 data bytes and a size of 56.
    put32(f, 36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    put32(f, 16);
    put16(f, 1);  // PCM
    put16(f, 1);  // mono
    put32(f, static_cast<uint32_t>(clip.sampleRate()));
    // Bytes per second, then bytes per frame and bits per sample; all three must match the 16-bit
    // mono data.
    put32(f, static_cast<uint32_t>(clip.sampleRate()) * 2);
    put16(f, 2);
    put16(f, 16);
    std::fwrite("data", 1, 4, f);
    put32(f, dataBytes);
    std::vector<int16_t> pcm(frames);
    for (uint32_t i = 0; i < frames; ++i) {
        // Without the clamp, a sample beyond full scale would not fit in 16 bits. The scale is
        // symmetric: 1 becomes 32767 and -1 becomes -32767.
        const float s = std::clamp(clip.samples()[i], -1.0f, 1.0f);
        pcm[i] = static_cast<int16_t>(std::lround(s * 32767.0f));
    }
    // WAV is little-endian, as is every platform we ship on.
    std::fwrite(pcm.data(), 2, pcm.size(), f);
    if (std::ferror(f)) {
        log::error("writeWav: writing '{}' failed", path);
        return false;
    }
    return true;
}

}  // namespace zen
