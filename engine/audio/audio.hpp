#pragma once
// Sources, the listener and the audio system. A source plays its clip (play) or any clip once
// (playOneShot); an inactive object or a disabled source is silent, and disabling a source stops what it
// was playing. The active listener is the ears: 3D sources fall off with distance from it and pan by
// where they are relative to it. Voice lifetimes are tracked on the game thread on unscaled time, so
// isPlaying answers the same with the silent backend as with a device.
#include <array>
#include <memory>
#include <vector>

#include "engine/audio/audio_backend.hpp"
#include "engine/audio/audio_clip.hpp"
#include "engine/core/component.hpp"
#include "engine/core/world.hpp"

namespace zen {

class AudioSystem;

class AudioSource : public Component {
public:
    AudioClipRef clip;
    float volume = 1.0f;        // 0..1
    float pitch = 1.0f;         // playback rate; also shifts the pitch
    bool loop = false;
    bool playOnAwake = false;   // plays the clip each time the source becomes enabled
    float spatialBlend = 0.0f;  // 0 heard the same everywhere (2D) .. 1 positioned in the world (3D)
    float minDistance = 1.0f;   // full volume within this distance
    float maxDistance = 500.0f; // no further attenuation beyond it
    bool mute = false;
    AudioBus bus = AudioBus::Sfx;

    // Starts `clip` from the beginning (replacing what play started before; one-shots carry on).
    void play();
    // Plays `clip` once on its own voice, at volume x volumeScale; several may overlap.
    void playOneShot(AudioClipRef oneShot, float volumeScale = 1.0f);
    // Stops everything this source plays.
    void stop();
    bool isPlaying() const;
    void pause();
    void unPause();
    bool isPaused() const { return paused_; }

protected:
    void onEnable() override;
    void onDisable() override;
    unsigned frameHooks() const override { return 0; }

private:
    bool paused_ = false;
};

class AudioListener : public Component {
protected:
    void onEnable() override;
    void onDisable() override;
    unsigned frameHooks() const override { return 0; }
};

class AudioSystem : public System {
public:
    // Enough for a fire fight: when every voice is busy the quietest one-shot (by remaining loudness) is
    // taken over; looping voices (music, ambience) are taken last.
    static constexpr int kMaxVoices = Mixer::kVoices;

    // With the silent backend.
    explicit AudioSystem(World& world);
    AudioSystem(World& world, std::unique_ptr<AudioBackend> backend);
    ~AudioSystem() override;

    // Switches to the SDL device; if it cannot be opened the log says so and the current backend stays.
    bool useSdl();
    void setBackend(std::unique_ptr<AudioBackend> backend);
    AudioBackend& backend() { return *backend_; }
    // The silent backend, or null while another one is in use.
    SilentAudioBackend* silentBackend() { return dynamic_cast<SilentAudioBackend*>(backend_.get()); }

    float masterVolume() const { return master_; }
    float sfxVolume() const { return sfx_; }
    float musicVolume() const { return music_; }
    void setMasterVolume(float v);
    void setSfxVolume(float v);
    void setMusicVolume(float v);

    // Holds every sound where it is (music picks up where it stopped) and keeps anything started
    // meanwhile silent, for when the app is not being looked at. Sources keep their own playing and
    // paused state; the game sees no difference but the silence.
    void setPaused(bool paused);
    bool paused() const { return paused_; }

    int activeVoiceCount() const;
    const AudioListener* listener() const;

    // Used by sources and listeners.
    void start(AudioSource& source, AudioClipRef clip, float volumeScale, bool oneShot);
    void stopSource(const AudioSource& source, bool oneShotsToo);
    void pauseSource(const AudioSource& source, bool paused);
    bool sourcePlaying(const AudioSource& source) const;
    void addListener(AudioListener& listener);
    void removeListener(const AudioListener& listener);

    // Advances voice lifetimes by the frame's unscaled time, follows moving sources and the listener, and
    // hands the frame's commands to the backend.
    void endFrame() override;

private:
    struct Slot {
        bool active = false;
        bool oneShot = false;
        bool loop = false;
        bool paused = false;     // by its source
        bool held = false;       // by the system's pause
        bool fresh = false;      // started this frame: its first frame of sound has not passed yet
        const AudioSource* owner = nullptr;
        Ref<AudioSource> source;
        AudioClipRef clip;
        float volumeScale = 1;
        double position = 0;     // clip frames played
        uint64_t serial = 0;
        float gainLeft = 0, gainRight = 0, pitch = 1;
    };
    int allocateSlot();
    void computeGains(const AudioSource& source, float volumeScale, float& left, float& right) const;
    void release(int index);
    void pushBuses();
    void sendHold(int index, bool wasQuiet);

    World* world_;
    std::unique_ptr<AudioBackend> backend_;
    std::array<Slot, kMaxVoices> slots_{};
    std::vector<VoiceCommand> commands_;
    PlayEvent note_;  // what start() tells the backend, reused
    std::vector<AudioListener*> listeners_;  // the last one enabled is the ears
    uint64_t nextSerial_ = 1;
    float master_ = 1, sfx_ = 1, music_ = 1;
    bool warnedNoListener_ = false;
    bool paused_ = false;
};

}  // namespace zen
