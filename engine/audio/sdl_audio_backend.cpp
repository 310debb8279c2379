#include <SDL.h>

#include <atomic>

#include "engine/audio/audio_backend.hpp"
#include "engine/platform/log.hpp"

namespace zen {

struct SdlAudioBackend::Impl {
    SDL_AudioDeviceID device = 0;
    int rate = 48000;
    Mixer mixer;
    std::mutex lock;
    std::vector<VoiceCommand> inbox;     // filled by the game thread under `lock`
    std::vector<VoiceCommand> applying;  // owned by the audio thread
    std::atomic<uint64_t> frames{0};

    explicit Impl(int r) : rate(r), mixer(r) {}

    static void callback(void* user, Uint8* stream, int len) {
        auto* self = static_cast<Impl*>(user);
        // Never wait for the game thread: if it is appending right now, its commands apply next block.
        if (self->lock.try_lock()) {
            self->applying.swap(self->inbox);
            self->lock.unlock();
            for (const VoiceCommand& c : self->applying) self->mixer.apply(c);
            self->applying.clear();
        }
        const int count = len / static_cast<int>(2 * sizeof(float));
        self->mixer.mix(reinterpret_cast<float*>(stream), count);
        self->frames.fetch_add(static_cast<uint64_t>(count), std::memory_order_relaxed);
    }
};

std::unique_ptr<SdlAudioBackend> SdlAudioBackend::open(int preferredRate) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log::warn("Audio: SDL audio could not start ({}); playing silently", SDL_GetError());
        return nullptr;
    }
    // The callback captures the mixer by address, so the state lives on the heap from the start.
    auto impl = std::make_unique<Impl>(preferredRate);
    SDL_AudioSpec want{};
    want.freq = preferredRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 512;  // about 10 ms at 48 kHz: low latency for shots without starving on phones
    want.callback = &Impl::callback;
    want.userdata = impl.get();
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID device =
        SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device == 0) {
        log::warn("Audio: no audio device could be opened ({}); playing silently", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    if (have.freq != preferredRate) {
        // Nothing is mixing yet (the device is paused), so the mixer can be rebuilt for the real rate.
        impl->rate = have.freq;
        impl->mixer = Mixer(have.freq);
    }
    impl->device = device;
    impl->inbox.reserve(256);
    impl->applying.reserve(256);
    log::info("Audio: SDL device '{}' open at {} Hz, {} frames per block", SDL_GetCurrentAudioDriver(), have.freq,
              have.samples);
    SDL_PauseAudioDevice(device, 0);
    return std::unique_ptr<SdlAudioBackend>(new SdlAudioBackend(std::move(impl)));
}

SdlAudioBackend::SdlAudioBackend(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

SdlAudioBackend::~SdlAudioBackend() {
    SDL_CloseAudioDevice(impl_->device);  // waits for a running callback to return
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int SdlAudioBackend::sampleRate() const { return impl_->rate; }

void SdlAudioBackend::submit(std::vector<VoiceCommand>& commands) {
    if (commands.empty()) return;
    std::lock_guard<std::mutex> guard(impl_->lock);
    for (VoiceCommand& c : commands) impl_->inbox.push_back(std::move(c));
    commands.clear();
}

uint64_t SdlAudioBackend::framesMixed() const { return impl_->frames.load(std::memory_order_relaxed); }

}  // namespace zen
