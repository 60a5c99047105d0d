// The SDL back end's audio device: one stream per open, pulling from the
// sound service on SDL's audio thread. Everything that may wait on the
// sound server (starting SDL's audio, opening and closing the device) runs
// on a thread of the stream's own, so the window never waits for it.
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "pulse/playback.h"
#include "sdl_backend.h"

namespace vl::sdl {
namespace {

// How often a device that could not be opened, or was lost, is looked for
// again. A sound server may start after the program (a login's autostarts
// race each other) or restart under it.
constexpr auto kRetryPeriod = std::chrono::seconds(2);
// Starting SDL's audio reads ALSA's configuration and loads its drivers,
// some milliseconds each time: where it found no device, it is tried again
// only this seldom (a sound card plugged in later), the server every time.
constexpr auto kSdlRetryPeriod = std::chrono::seconds(30);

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

// SDL's close of a device waits for two of its buffers to drain. Drivers
// that play to nobody (a file, nothing) get small buffers (1.5 ms), so that an exit
// waits for no more than a few milliseconds of them; elsewhere a background
// loop needs no low latency, and a large buffer wakes SDL's audio thread
// about five times a second at 22,050 Hz.
Uint16 sdl_buffer_samples()
{
    const char* driver = SDL_GetCurrentAudioDriver();
    const bool plays_to_nobody =
        driver != nullptr && (SDL_strcmp(driver, "disk") == 0 || SDL_strcmp(driver, "dummy") == 0);
    return plays_to_nobody ? 32 : 4096;
}

// A device as it is open: a stream into the user's sound server, or SDL's.
struct Output {
    std::unique_ptr<pulse::Playback> server;
    SDL_AudioDeviceID sdl = 0;
    explicit operator bool() const { return server != nullptr || sdl != 0; }
};

// What a stream and its device thread share. The thread keeps it for as
// long as SDL or libpulse may call back into it; the stream only for its own
// life.
struct Device {
    AudioFormat format;

    std::mutex m;
    std::condition_variable changed;
    bool stop = false;  // the stream is gone: close and end
    std::function<void()> restarted;
    // The server stream being connected (to be given up at a stop) or
    // playing (its queue is replaced when the sound changes).
    pulse::Playback* connecting = nullptr;
    pulse::Playback* playing = nullptr;
    // On the device thread: when SDL's audio may be tried again.
    std::chrono::steady_clock::time_point sdl_next_try{};

    // Held while pulling, so that the stream's end waits for a pull in
    // progress and never for the device.
    std::mutex pull_m;
    AudioPull pull;  // empty once the stream is gone: silence

    void pull_into(std::span<std::byte> out)
    {
        const std::lock_guard lock(pull_m);
        if (pull)
            pull(out);
        else
            std::fill(out.begin(), out.end(),
                      std::byte{format.bits_per_sample == 8 ? std::uint8_t{0x80} : std::uint8_t{0}});
    }

    static void SDLCALL callback(void* self, Uint8* stream, int len)
    {
        static_cast<Device*>(self)->pull_into(
            std::span(reinterpret_cast<std::byte*>(stream), static_cast<std::size_t>(len)));
    }

    // A stream into the user's sound server, ready and not yet pulling; null
    // when none answers, or the stream went first. A server that is stopped
    // is waited for, until it goes on or the stream goes.
    std::unique_ptr<pulse::Playback> open_server()
    {
        // SDL's driver asked for by name is what plays.
        if (SDL_GetHint(SDL_HINT_AUDIODRIVER) != nullptr)
            return nullptr;
        auto p = pulse::Playback::connect(format, [this](std::span<std::byte> out) { pull_into(out); });
        if (p == nullptr)
            return nullptr;
        {
            const std::lock_guard lock(m);
            if (stop)
                return nullptr;
            connecting = p.get();
        }
        const bool ready = p->wait_ready();
        const std::lock_guard lock(m);
        connecting = nullptr;
        return ready ? std::move(p) : nullptr;
    }

    // Starts SDL's audio and opens the default device paused, on this use
    // of the subsystem; 0 when either fails (the use is let go again).
    SDL_AudioDeviceID open_sdl()
    {
        const std::lock_guard lock(device_threads().sdl);
        quiet_alsa();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return 0;
        SDL_AudioSpec want{};
        want.freq = format.sample_rate;
        want.format = format.bits_per_sample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
        want.channels = static_cast<Uint8>(format.channels);
        want.samples = sdl_buffer_samples();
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

    Output open()
    {
        Output out;
        out.server = open_server();
        const auto now = std::chrono::steady_clock::now();
        if (out.server == nullptr && !stopped() && now >= sdl_next_try) {
            out.sdl = open_sdl();
            if (out.sdl == 0)
                sdl_next_try = now + kSdlRetryPeriod;
        }
        return out;
    }

    bool stopped()
    {
        const std::lock_guard lock(m);
        return stop;
    }

    void start(Output& out)
    {
        if (out.server != nullptr) {
            out.server->start();
            const std::lock_guard lock(m);
            playing = out.server.get();
            return;
        }
        const std::lock_guard lock(device_threads().sdl);
        SDL_PauseAudioDevice(out.sdl, 0);
    }

    // A server stream ends at once. SDL's close waits for its audio thread
    // to leave the callback and for two of the device's buffers to drain;
    // letting go of the subsystem, for its device-watching thread.
    void close(Output& out)
    {
        if (out.server != nullptr) {
            {
                const std::lock_guard lock(m);
                playing = nullptr;
            }
            out.server.reset();
        }
        if (out.sdl != 0) {
            const std::lock_guard lock(device_threads().sdl);
            SDL_CloseAudioDevice(out.sdl);
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            out.sdl = 0;
        }
    }

    // A server that went away (PulseAudio or PipeWire restarted) leaves a
    // stream that plays no more; SDL marks such a device stopped.
    static bool lost(Output& out)
    {
        if (out.server != nullptr)
            return out.server->lost();
        return SDL_GetAudioDeviceStatus(out.sdl) == SDL_AUDIO_STOPPED;
    }

    // The device thread: opens the device, then every kRetryPeriod looks
    // whether it is missing (never opened, or lost) and opens one (the sound
    // from its start), until the stream goes.
    void run()
    {
        Output out = open();
        if (out)
            start(out);
        std::unique_lock lock(m);
        while (!changed.wait_for(lock, kRetryPeriod, [this] { return stop; })) {
            lock.unlock();
            const bool missing = !out || lost(out);
            if (missing) {
                close(out);
                lock.lock();
                const std::function<void()> tell = restarted;
                lock.unlock();
                // Told before the new device pulls anything.
                if (tell)
                    tell();
                out = open();  // none yet: the next look tries again
                if (out)
                    start(out);
            }
            lock.lock();
        }
        lock.unlock();
        close(out);
    }

    // From the stream, on the program's thread.
    void replace_queued(const std::function<void()>& change)
    {
        const std::lock_guard lock(m);
        if (playing != nullptr) {
            playing->replace_queued(change);
            return;
        }
        const std::lock_guard pulling(pull_m);
        change();
    }

    void give_up()
    {
        {
            const std::lock_guard lock(m);
            stop = true;
            restarted = nullptr;
            if (connecting != nullptr)
                connecting->give_up();
        }
        changed.notify_all();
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
        device_->give_up();
    }

    void replace_queued(const std::function<void()>& change) override { device_->replace_queued(change); }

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
    // SDL's own drivers name the stream so; a server stream is named by its
    // own properties (pulse/playback.cpp).
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Vintalume");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "Sound");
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
