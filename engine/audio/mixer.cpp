/*
 * Turns voice commands into sound in two stages: apply() edits the fixed voice slots, then mix()
 * resamples each playing clip by linear interpolation and sums it into the output block. Gains
 * from a command are targets that a playing voice reaches by the end of its next mixed block,
 * except that a started voice takes its gain at once. The limiter gain carries over between
 * blocks. Nothing here locks, so apply() and mix() must not overlap on one mixer.
 */
#include "engine/audio/mixer.hpp"

#include <algorithm>
#include <cmath>

namespace zen {

Mixer::Mixer(int outputRate) : outputRate_(outputRate > 0 ? outputRate : 48000) {
    // The limiter lets go over about 80 ms: quick enough not to duck the next shot, slow enough not to
    // pump audibly within one.
    limiterRelease_ = 1.0f - std::exp(-1.0f / (0.08f * static_cast<float>(outputRate_)));
}

// Clip frames per output frame: a 24000 Hz clip on a 48000 Hz output at pitch 2 steps by 0.5 * 2 =
// 1. NaN or infinite pitch counts as 1, and the floor of 0.01 keeps pitch from stopping playback
// or making mix() divide by zero.
double Mixer::stepFor(const AudioClip& clip, float pitch) const {
    const float p = std::isfinite(pitch) ? std::clamp(pitch, 0.01f, 8.0f) : 1.0f;
    return static_cast<double>(clip.sampleRate()) / outputRate_ * p;
}

float Mixer::busGain(AudioBus bus) const { return master_ * (bus == AudioBus::Music ? music_ : sfx_); }

void Mixer::apply(const VoiceCommand& c) {
    // Buses and StopAll address no slot, so they must be handled before the slot check, which
    // would drop them at the default slot of -1.
    if (c.kind == VoiceCommand::Kind::Buses) {
        auto sane = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 1.0f; };
        master_ = sane(c.master);
        sfx_ = sane(c.sfx);
        music_ = sane(c.music);
        return;
    }
    if (c.kind == VoiceCommand::Kind::StopAll) {
        for (Voice& v : voices_) {
            v.targetLeft = v.targetRight = 0;
            v.stopping = v.active;
        }
        return;
    }
    if (c.slot < 0 || c.slot >= kVoices) return;
    Voice& v = voices_[static_cast<size_t>(c.slot)];
    switch (c.kind) {
        case VoiceCommand::Kind::Start:
            // mix() reads the clip of an active voice unchecked, so a voice may only become active
            // with a clip that has frames. Otherwise the slot is emptied, cutting whatever played
            // there.
            if (!c.clip || c.clip->frameCount() == 0) {
                v = Voice{};
                return;
            }
            v.clip = c.clip;
            v.position = 0;
            v.step = stepFor(*c.clip, c.pitch);
            v.bus = c.bus;
            v.targetLeft = c.gainLeft;
            v.targetRight = c.gainRight;
            // Start at full gain: a ramp would blunt the attack of a shot.
            v.gainLeft = c.gainLeft * busGain(c.bus);
            v.gainRight = c.gainRight * busGain(c.bus);
            v.active = true;
            v.loop = c.loop;
            v.paused = false;
            v.stopping = false;
            break;
        case VoiceCommand::Kind::Stop:
            if (v.active) {
                v.targetLeft = v.targetRight = 0;
                v.stopping = true;
            }
            break;
        case VoiceCommand::Kind::Update:
            // A stopping voice ignores updates: new targets would undo its fade, and mix() would
            // then free it at an audible level.
            if (v.active && !v.stopping) {
                v.targetLeft = c.gainLeft;
                v.targetRight = c.gainRight;
                if (v.clip) v.step = stepFor(*v.clip, c.pitch);
            }
            break;
        case VoiceCommand::Kind::Pause: v.paused = true; break;
        case VoiceCommand::Kind::Resume: v.paused = false; break;
        default: break;
    }
}

void Mixer::mix(float* out, int frames) {
    if (frames <= 0) return;
    std::fill(out, out + static_cast<size_t>(frames) * 2, 0.0f);
    const float invFrames = 1.0f / static_cast<float>(frames);
    for (Voice& v : voices_) {
        if (!v.active) continue;
        if (v.paused) {
            if (v.stopping) v = Voice{};
            continue;
        }
        const float* data = v.clip->samples().data();
        const auto count = static_cast<double>(v.clip->frameCount());
        const float bus = busGain(v.bus);
        const float endLeft = v.targetLeft * bus;
        const float endRight = v.targetRight * bus;
        // The end gains include the bus, so bus changes glide too. Going from 0 to 0.5 over 500
        // frames adds 0.001 a frame, and adding before use makes the last frame play at the end
        // gain.
        const float dl = (endLeft - v.gainLeft) * invFrames;
        const float dr = (endRight - v.gainRight) * invFrames;
        float gl = v.gainLeft, gr = v.gainRight;
        double pos = v.position;
        bool ended = false;
        const size_t n = v.clip->frameCount();
        float* o = out;
        int i = 0;
        while (i < frames) {
            if (pos >= count) {
                if (!v.loop) {
                    ended = true;
                    break;
                }
                // Keeping the overshoot holds the loop in time: position 101.5 in a 100-frame clip
                // becomes 1.5, not 0.
                pos = std::fmod(pos, count);
            }
            // Frames whose interpolation pair lies inside the clip run without bounds checks.
            const double room = (count - 1.0 - pos) / v.step;
            // Rounding down keeps data[i0 + 1] inside the clip: at position 90 of 100 frames with
            // step 1, room is 9, so positions 90 to 98 run here and the last pair ends at 99.
            int run = room > 0 ? static_cast<int>(std::min<double>(room, frames - i)) : 0;
            for (int k = 0; k < run; ++k) {
                // Signed conversion: one instruction, where the unsigned one is a branchy sequence.
                const auto i0 = static_cast<int64_t>(pos);
                const float frac = static_cast<float>(pos - static_cast<double>(i0));
                const float smp = data[i0] + (data[i0 + 1] - data[i0]) * frac;
                gl += dl;
                gr += dr;
                o[0] += smp * gl;
                o[1] += smp * gr;
                o += 2;
                pos += v.step;
            }
            i += run;
            if (i >= frames || run > 0) continue;
            // The last sample: interpolate towards the start (loop) or silence.
            const auto i0 = std::min(static_cast<size_t>(pos), n - 1);
            const float frac = static_cast<float>(pos - static_cast<double>(i0));
            const float next = v.loop ? data[0] : 0.0f;
            const float smp = data[i0] + (next - data[i0]) * frac;
            gl += dl;
            gr += dr;
            o[0] += smp * gl;
            o[1] += smp * gr;
            o += 2;
            pos += v.step;
            ++i;
        }
        v.position = pos;
        v.gainLeft = endLeft;
        v.gainRight = endRight;
        if (ended || v.stopping) v = Voice{};
    }
    // Peak limiter with instant attack: the gain drops to exactly what keeps this frame in range and
    // recovers smoothly, so forty shots at once get louder, not distorted.
    float g = limiterGain_;
    for (int i = 0; i < frames; ++i) {
        float& l = out[2 * i];
        float& r = out[2 * i + 1];
        // Cleared before the peak is taken, because an infinite peak would pull the gain to 0 and
        // leave NaN in the output.
        if (!std::isfinite(l)) l = 0;
        if (!std::isfinite(r)) r = 0;
        const float peak = std::max(std::fabs(l), std::fabs(r));
        // Both channels share one gain, which preserves the stereo balance. A peak of 1.96 at full
        // gain drops it to 0.5, and each later frame closes a small part of the gap back to 1.
        if (peak * g > 0.98f) g = 0.98f / peak;
        l = std::clamp(l * g, -1.0f, 1.0f);
        r = std::clamp(r * g, -1.0f, 1.0f);
        g += (1.0f - g) * limiterRelease_;
    }
    limiterGain_ = g;
}

int Mixer::activeVoices() const {
    return static_cast<int>(std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.active; }));
}

bool Mixer::voiceActive(int slot) const {
    return slot >= 0 && slot < kVoices && voices_[static_cast<size_t>(slot)].active;
}

}  // namespace zen
