/*
 * Plays one stream through libpulse's threaded main loop, whose thread runs the callbacks while
 * other threads call Playback. connect() starts that thread, wait_ready() creates the stream once
 * the context is ready, and start() lets write() fill it from the puller. start() and lost() use
 * the stream unchecked, so they come after a wait_ready() that returned true. Once the loop runs,
 * its lock guards everything the threads share.
 */
#include "playback.h"

#include <atomic>
#include <span>

#include "symbols.h"

namespace vl::sdl::pulse {
namespace {

// How the desktop's sound mixer shows the stream: the desktop entry's name
// and icon (packaging/org.vintalume.Vintalume.desktop).
constexpr const char* kAppName = "Vintalume";
constexpr const char* kAppIcon = "org.vintalume.Vintalume";
constexpr const char* kStreamName = "Sound";

// A background loop wants no low latency: the server keeps about two seconds
// queued and asks for half a second at a time, so neither the server nor the
// program wakes for the sound more than a few times a second. The queue never
// delays a change of sound (replace_queued drops it) nor the end (the stream
// goes at once).
constexpr int kQueuedMs = 2000;
constexpr int kRequestMs = 500;

}  // namespace

// The callbacks get this object's address as their user data, so it has to stay where it is;
// Playback holds it by pointer. It may be only partly built when connect() fails, and its
// destructor copes with that.
struct Playback::Connection {
    const Symbols& pa = symbols();
    AudioFormat format;
    AudioPull pull;
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    // Never cleared: after give_up(), a later wait_ready() also returns false.
    std::atomic<bool> given_up = false;
    bool started = false;  // with the loop locked

    std::size_t frame_bytes() const
    {
        return static_cast<std::size_t>(format.channels) * static_cast<std::size_t>(format.bits_per_sample / 8);
    }

    // On libpulse's thread, with the loop locked.
    void write(std::size_t n)
    {
        const std::size_t frame = frame_bytes();
        // Until start() sets `started`, requests for data are ignored. The server may offer less
        // room than asked for, hence the loop; a remainder smaller than a frame is left unwritten.
        while (started && n >= frame) {
            void* data = nullptr;
            std::size_t len = n;
            if (pa.pa_stream_begin_write(stream, &data, &len) < 0 || data == nullptr)
                return;
            // Only whole frames are pulled: with 4-byte frames, 4094 bytes become 4092. If nothing
            // is left, the begun write has to be cancelled.
            len -= len % frame;
            if (len == 0) {
                pa.pa_stream_cancel_write(stream);
                return;
            }
            pull(std::span(static_cast<std::byte*>(data), len));
            if (pa.pa_stream_write(stream, data, len, nullptr, 0, PA_SEEK_RELATIVE) < 0)
                return;
            n -= len;
        }
    }

    static void on_writable(pa_stream*, std::size_t n, void* self) { static_cast<Connection*>(self)->write(n); }
    static void on_state(void* self) { static_cast<Connection*>(self)->wake(); }
    static void on_context_state(pa_context*, void* self) { on_state(self); }
    static void on_stream_state(pa_stream*, void* self) { on_state(self); }
    void wake() { pa.pa_threaded_mainloop_signal(loop, 0); }

    // Letting go of the reference does not cancel the operation; it runs on without anybody
    // waiting for it.
    void drop(pa_operation* op)
    {
        if (op != nullptr)
            pa.pa_operation_unref(op);
    }

    // With the loop locked: the stream once the connection is ready.
    bool make_stream()
    {
        pa_sample_spec spec{};
        spec.format = format.bits_per_sample == 8 ? PA_SAMPLE_U8 : PA_SAMPLE_S16LE;
        spec.rate = static_cast<std::uint32_t>(format.sample_rate);
        spec.channels = static_cast<std::uint8_t>(format.channels);
        pa_proplist* props = pa.pa_proplist_new();
        pa.pa_proplist_sets(props, PA_PROP_MEDIA_NAME, kStreamName);
        stream = pa.pa_stream_new_with_proplist(context, kStreamName, &spec, nullptr, props);
        pa.pa_proplist_free(props);
        if (stream == nullptr)
            return false;
        pa.pa_stream_set_state_callback(stream, &on_stream_state, this);
        pa.pa_stream_set_write_callback(stream, &on_writable, this);
        // Rounded down to whole bytes: 22,050 Hz, 16-bit mono gives 44 bytes per millisecond, so a
        // queue of 88,000 bytes and requests of 22,000. The fields set to -1 are left to the
        // server.
        const std::uint32_t bytes_per_ms = spec.rate * static_cast<std::uint32_t>(frame_bytes()) / 1000;
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<std::uint32_t>(-1);
        attr.tlength = kQueuedMs * bytes_per_ms;
        attr.prebuf = static_cast<std::uint32_t>(-1);
        attr.minreq = kRequestMs * bytes_per_ms;
        attr.fragsize = static_cast<std::uint32_t>(-1);
        return pa.pa_stream_connect_playback(stream, nullptr, &attr, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr) == 0;
    }

    // Also cleans up after a connect() that failed halfway, hence the null checks. The callbacks
    // are removed first, so that disconnecting does not call into an object being destroyed. The
    // loop is stopped only after unlocking: stopping waits for its thread, which may need the lock
    // to finish.
    ~Connection()
    {
        if (loop == nullptr)
            return;
        pa.pa_threaded_mainloop_lock(loop);
        if (stream != nullptr) {
            pa.pa_stream_set_write_callback(stream, nullptr, nullptr);
            pa.pa_stream_set_state_callback(stream, nullptr, nullptr);
            pa.pa_stream_disconnect(stream);
            pa.pa_stream_unref(stream);
        }
        if (context != nullptr) {
            pa.pa_context_set_state_callback(context, nullptr, nullptr);
            pa.pa_context_disconnect(context);
            pa.pa_context_unref(context);
        }
        pa.pa_threaded_mainloop_unlock(loop);
        pa.pa_threaded_mainloop_stop(loop);
        pa.pa_threaded_mainloop_free(loop);
    }
};

Playback::Playback(std::unique_ptr<Connection> c) : c_(std::move(c))
{
}
// Defined here because deleting a Connection needs its full type, which the header does not have.
Playback::~Playback() = default;

std::unique_ptr<Playback> Playback::connect(const AudioFormat& format, AudioPull pull)
{
    const Symbols& pa = symbols();
    if (!pa.complete)
        return nullptr;
    auto c = std::make_unique<Connection>();
    c->format = format;
    c->pull = std::move(pull);
    c->loop = pa.pa_threaded_mainloop_new();
    if (c->loop == nullptr)
        return nullptr;
    pa_proplist* props = pa.pa_proplist_new();
    pa.pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, kAppName);
    pa.pa_proplist_sets(props, PA_PROP_APPLICATION_ICON_NAME, kAppIcon);
    pa.pa_proplist_sets(props, PA_PROP_APPLICATION_ID, kAppIcon);
    c->context = pa.pa_context_new_with_proplist(pa.pa_threaded_mainloop_get_api(c->loop), kAppName, props);
    pa.pa_proplist_free(props);
    if (c->context == nullptr)
        return nullptr;
    // Set before connecting, so that no change of state is missed. The loop's thread does not run
    // yet, so none of this needs the lock.
    pa.pa_context_set_state_callback(c->context, &Connection::on_context_state, c.get());
    // No server is started for the program: one that is not there is missing.
    if (pa.pa_context_connect(c->context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return nullptr;
    if (pa.pa_threaded_mainloop_start(c->loop) < 0)
        return nullptr;
    return std::unique_ptr<Playback>(new Playback(std::move(c)));
}

bool Playback::wait_ready()
{
    Connection& c = *c_;
    const Symbols& pa = c.pa;
    pa.pa_threaded_mainloop_lock(c.loop);
    bool ready = false;
    // Each pass looks at everything afresh, since a wake-up does not say what changed. The wait
    // releases the lock while it sleeps, which lets the callbacks run and signal; the stream is
    // made in the first pass that finds the context ready, and later passes watch its state.
    for (;;) {
        if (c.given_up)
            break;
        const pa_context_state_t cs = pa.pa_context_get_state(c.context);
        if (!PA_CONTEXT_IS_GOOD(cs))
            break;
        if (cs == PA_CONTEXT_READY && c.stream == nullptr && !c.make_stream())
            break;
        if (c.stream != nullptr) {
            const pa_stream_state_t ss = pa.pa_stream_get_state(c.stream);
            if (!PA_STREAM_IS_GOOD(ss))
                break;
            if (ss == PA_STREAM_READY) {
                ready = true;
                break;
            }
        }
        pa.pa_threaded_mainloop_wait(c.loop);
    }
    pa.pa_threaded_mainloop_unlock(c.loop);
    return ready;
}

void Playback::give_up()
{
    Connection& c = *c_;
    c.pa.pa_threaded_mainloop_lock(c.loop);
    // Set and signalled under the lock, so it cannot fall between wait_ready()'s check and its
    // sleep and go unnoticed.
    c.given_up = true;
    c.wake();
    c.pa.pa_threaded_mainloop_unlock(c.loop);
}

void Playback::start()
{
    Connection& c = *c_;
    c.pa.pa_threaded_mainloop_lock(c.loop);
    c.started = true;
    // Requests that came before `started` was set were dropped, so the first fill is made here, on
    // the caller's thread. A size of -1 means an error.
    const std::size_t n = c.pa.pa_stream_writable_size(c.stream);
    if (n != static_cast<std::size_t>(-1))
        c.write(n);
    c.pa.pa_threaded_mainloop_unlock(c.loop);
}

bool Playback::lost()
{
    Connection& c = *c_;
    c.pa.pa_threaded_mainloop_lock(c.loop);
    const bool gone = c.pa.pa_context_get_state(c.context) != PA_CONTEXT_READY ||
                      c.pa.pa_stream_get_state(c.stream) != PA_STREAM_READY;
    c.pa.pa_threaded_mainloop_unlock(c.loop);
    return gone;
}

void Playback::replace_queued(const std::function<void()>& change)
{
    Connection& c = *c_;
    c.pa.pa_threaded_mainloop_lock(c.loop);
    // The lock keeps write() from pulling while `change` runs. Before start() nothing has been
    // queued, so there is nothing to flush.
    change();
    // The server asks for the queue again at once; it is written from what
    // `change` left.
    if (c.started)
        c.drop(c.pa.pa_stream_flush(c.stream, nullptr, nullptr));
    c.pa.pa_threaded_mainloop_unlock(c.loop);
}

}  // namespace vl::sdl::pulse
