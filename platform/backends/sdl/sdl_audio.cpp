// The SDL back end's audio device: one stream per open, pulling from the
// sound service on SDL's audio thread.
#include <dlfcn.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "sdl_backend.h"

namespace vl::sdl {
namespace {

// Letting go of a device and of the audio subsystem makes SDL wait: for two
// of the device's buffers to drain (about 370 ms at 4,096 samples), and for
// its device-watching thread, which looks every 100 ms. That waiting happens
// on a thread of its own, so neither the start (no device opens) nor the
// exit after a close waits for it; the program's thread waits only before it
// starts or stops audio in SDL again.
struct Releases {
    std::mutex m;
    std::condition_variable done;
    int running = 0;
};

Releases& releases()
{
    static auto* r = new Releases;  // never destroyed: a release may outlive main
    return *r;
}

void release_in_background(SDL_AudioDeviceID device)
{
    Releases& r = releases();
    {
        const std::lock_guard lock(r.m);
        ++r.running;
    }
    std::thread([device, &r] {
        if (device != 0)
            SDL_CloseAudioDevice(device);
        // The use of the subsystem open_audio took.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        const std::lock_guard lock(r.m);
        --r.running;
        r.done.notify_all();
    }).detach();
}

// Plays through one SDL audio device, pulling from the sound service.
class SdlAudioStream final : public AudioStream {
public:
    explicit SdlAudioStream(AudioPull pull) : pull_(std::move(pull)) {}
    ~SdlAudioStream() override
    {
        // Pausing waits for the audio thread to leave the callback, and a
        // paused device calls it no more; the rest of the closing needs no
        // waiting for.
        if (device_ != 0)
            SDL_PauseAudioDevice(device_, 1);
        release_in_background(device_);
    }

    bool open(const AudioFormat& f)
    {
        SDL_AudioSpec want{};
        want.freq = f.sample_rate;
        want.format = f.bits_per_sample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
        want.channels = static_cast<Uint8>(f.channels);
        // A background loop needs no low latency: a large buffer wakes the
        // audio thread about five times a second at 22,050 Hz.
        want.samples = 4096;
        want.callback = &SdlAudioStream::callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        // No allowed changes: SDL converts to whatever the hardware takes, so
        // the callback always works in the sound's own format.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device_ == 0)
            return false;
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }

private:
    static void SDLCALL callback(void* self, Uint8* stream, int len)
    {
        auto* s = static_cast<SdlAudioStream*>(self);
        s->pull_(std::span(reinterpret_cast<std::byte*>(stream), static_cast<std::size_t>(len)));
    }

    AudioPull pull_;
    SDL_AudioDeviceID device_ = 0;
};

void ignore_alsa_message(const char*, int, const char*, int, const char*, ...) {}

// ALSA tells stderr at length that a machine has no sound card before SDL
// can say so; for this program a machine without sound is ordinary, so the
// library SDL is about to load gets a handler that keeps quiet.
void quiet_alsa()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);  // stays loaded for SDL
    if (lib == nullptr)
        return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    if (void* set = dlsym(lib, "snd_lib_error_set_handler"))
        reinterpret_cast<int (*)(Handler)>(set)(&ignore_alsa_message);
}

}  // namespace

void wait_for_audio_released()
{
    Releases& r = releases();
    std::unique_lock lock(r.m);
    r.done.wait(lock, [&r] { return r.running == 0; });
}

bool audio_being_released()
{
    Releases& r = releases();
    const std::lock_guard lock(r.m);
    return r.running > 0;
}

std::unique_ptr<AudioStream> SdlBackend::open_audio(const AudioFormat& format, AudioPull pull)
{
    // SDL's counts of subsystem uses are not for two threads at once.
    wait_for_audio_released();
    quiet_alsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return nullptr;
    // The stream owns this use of the subsystem from here on; dropping a
    // stream that found no device lets the subsystem go again, or its
    // device-watching thread would wake ten times a second for nothing.
    auto s = std::make_unique<SdlAudioStream>(std::move(pull));
    if (!s->open(format))
        return nullptr;  // no device: the caller stays silent
    return s;
}

}  // namespace vl::sdl
