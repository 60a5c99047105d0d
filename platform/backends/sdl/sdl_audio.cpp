// The SDL back end's audio device: one stream per open, pulling from the
// sound service on SDL's audio thread. Everything that may wait on the
// sound server (starting SDL's audio, opening and closing the device) runs
// on a thread of the stream's own, so the window never waits for it.
#include <dlfcn.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "sdl_backend.h"

namespace vl::sdl {
namespace {

// How often a device that could not be opened, or was lost, is looked for
// again. A sound server may start after the program (a login's autostarts
// race each other) or restart under it.
constexpr auto kRetryPeriod = std::chrono::seconds(2);

// The device threads: counted while any of them may still call SDL, so that
// SDL is not shut down under one; and one SDL audio call at a time among
// them, since SDL's counts of subsystem uses are not for two threads at once.
struct DeviceThreads {
    std::mutex m;
    std::condition_variable done;
    int running = 0;
    std::mutex sdl;
};

DeviceThreads& device_threads()
{
    static auto* t = new DeviceThreads;  // never destroyed: a thread may outlive main
    return *t;
}

void ignore_alsa_message(const char*, int, const char*, int, const char*, ...)
{
}

// ALSA tells stderr at length that a machine has no sound card before SDL
// can say so; for this program a machine without sound is ordinary, so the
// library SDL is about to load gets a handler that keeps quiet. Called with
// the SDL audio lock held.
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

// What a stream and its device thread share. The thread keeps it for as
// long as SDL may call back into it; the stream only for its own life.
struct Device {
    AudioFormat format;

    std::mutex m;
    std::condition_variable changed;
    bool stop = false;  // the stream is gone: close and end
    std::function<void()> restarted;

    // Held while pulling, so that the stream's end waits for a pull in
    // progress and never for the device.
    std::mutex pull_m;
    AudioPull pull;  // empty once the stream is gone: silence

    static void SDLCALL callback(void* self, Uint8* stream, int len)
    {
        auto* d = static_cast<Device*>(self);
        const std::span out(reinterpret_cast<std::byte*>(stream), static_cast<std::size_t>(len));
        const std::lock_guard lock(d->pull_m);
        if (d->pull)
            d->pull(out);
        else
            std::fill(out.begin(), out.end(),
                      std::byte{d->format.bits_per_sample == 8 ? std::uint8_t{0x80} : std::uint8_t{0}});
    }

    // Starts SDL's audio and opens the default device paused, on this use
    // of the subsystem; 0 when either fails (the use is let go again).
    SDL_AudioDeviceID open()
    {
        const std::lock_guard lock(device_threads().sdl);
        quiet_alsa();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return 0;
        SDL_AudioSpec want{};
        want.freq = format.sample_rate;
        want.format = format.bits_per_sample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
        want.channels = static_cast<Uint8>(format.channels);
        // A background loop needs no low latency: a large buffer wakes the
        // audio thread about five times a second at 22,050 Hz.
        want.samples = 4096;
        want.callback = &Device::callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        // No allowed changes: SDL converts to whatever the hardware takes, so
        // the callback always works in the sound's own format.
        const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (id == 0)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return id;
    }

    static void start(SDL_AudioDeviceID id)
    {
        const std::lock_guard lock(device_threads().sdl);
        SDL_PauseAudioDevice(id, 0);
    }

    // Closing waits for SDL's audio thread to leave the callback and for two
    // of the device's buffers to drain; letting go of the subsystem, for its
    // device-watching thread.
    static void close(SDL_AudioDeviceID id)
    {
        const std::lock_guard lock(device_threads().sdl);
        SDL_CloseAudioDevice(id);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    // A device whose server went away (PulseAudio or PipeWire restarted)
    // is marked stopped by SDL and plays no more.
    static bool lost(SDL_AudioDeviceID id) { return SDL_GetAudioDeviceStatus(id) == SDL_AUDIO_STOPPED; }

    // The device thread: opens the device, then every kRetryPeriod looks
    // whether it is missing (never opened, or lost) and opens one (the sound
    // from its start), until the stream goes.
    void run()
    {
        SDL_AudioDeviceID id = open();
        if (id != 0)
            start(id);
        std::unique_lock lock(m);
        while (!changed.wait_for(lock, kRetryPeriod, [this] { return stop; })) {
            if (id != 0 && !lost(id))
                continue;
            const std::function<void()> tell = restarted;
            lock.unlock();
            if (id != 0)
                close(id);
            id = open();  // none yet: the next look tries again
            if (id != 0) {
                if (tell)
                    tell();
                start(id);
            }
            lock.lock();
        }
        lock.unlock();
        if (id != 0)
            close(id);
    }
};

void thread_ended()
{
    DeviceThreads& t = device_threads();
    {
        const std::lock_guard lock(t.m);
        --t.running;
    }
    t.done.notify_all();
}

// Plays through one device, opened and reopened by its thread.
class SdlAudioStream final : public AudioStream {
public:
    explicit SdlAudioStream(std::shared_ptr<Device> d) : device_(std::move(d)) {}
    ~SdlAudioStream() override
    {
        // No more pulls once this returns; the device is closed on its
        // thread, however long that takes.
        {
            const std::lock_guard lock(device_->pull_m);
            device_->pull = nullptr;
        }
        {
            const std::lock_guard lock(device_->m);
            device_->stop = true;
            device_->restarted = nullptr;
        }
        device_->changed.notify_all();
    }

    void on_restart(std::function<void()> restarted) override
    {
        const std::lock_guard lock(device_->m);
        device_->restarted = std::move(restarted);
    }

private:
    std::shared_ptr<Device> device_;
};

}  // namespace

void name_audio_streams()
{
    // The desktop entry's name and icon (packaging/org.vintalume.Vintalume.desktop).
    constexpr const char* kName = "Vintalume";
    constexpr const char* kIcon = "org.vintalume.Vintalume";
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, kName);
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "Sound");
    // SDL passes no icon on; the sound server's client library takes more of
    // the application's properties from the environment. Set only where the
    // user has set none, and before any thread can read the environment.
    setenv("PULSE_PROP_application.icon_name", kIcon, 0);
    setenv("PULSE_PROP_application.id", kIcon, 0);
}

void wait_for_audio_released()
{
    DeviceThreads& t = device_threads();
    std::unique_lock lock(t.m);
    t.done.wait(lock, [&t] { return t.running == 0; });
}

bool audio_released_within(std::chrono::milliseconds limit)
{
    DeviceThreads& t = device_threads();
    std::unique_lock lock(t.m);
    return t.done.wait_for(lock, limit, [&t] { return t.running == 0; });
}

std::unique_ptr<AudioStream> SdlBackend::open_audio(const AudioFormat& format, AudioPull pull)
{
    auto d = std::make_shared<Device>();
    d->format = format;
    d->pull = std::move(pull);
    DeviceThreads& t = device_threads();
    {
        const std::lock_guard lock(t.m);
        ++t.running;
    }
    try {
        std::thread([d] {
            d->run();
            // What SDL keeps for this thread (its error message): SDL lets go
            // of it by itself only for threads it made.
            SDL_TLSCleanup();
            thread_ended();
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had (a process or memory limit): no sound.
        thread_ended();
        return nullptr;
    }
    // Whether or not a device opens now, the stream stands: the device thread
    // keeps looking for one.
    return std::make_unique<SdlAudioStream>(std::move(d));
}

}  // namespace vl::sdl
