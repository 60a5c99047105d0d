// One stream of sound into a server of PulseAudio's clients, on a connection
// and a libpulse event thread of its own.
#pragma once

#include <functional>
#include <memory>

#include "vl/backend.h"

namespace vl::sdl::pulse {

class Playback {
public:
    // Starts connecting to the user's sound server; null where libpulse is
    // missing or no server can be reached at all.
    static std::unique_ptr<Playback> connect(const AudioFormat& format, AudioPull pull);
    ~Playback();  // ends the stream and the connection at once; never waits on the server
    Playback(const Playback&) = delete;
    Playback& operator=(const Playback&) = delete;

    // Waits until the stream is ready to play (true) or cannot be (false),
    // or until give_up() is called from another thread (false). A server that
    // is stopped is waited for.
    bool wait_ready();
    void give_up();

    // Begins pulling (on libpulse's thread) and playing; nothing is pulled
    // before, so whatever the puller is told first plays from the start.
    void start();
    // The server went away, or ended the stream: a new one is needed.
    bool lost();
    // Runs `change` while nothing is pulled, then drops what the server had
    // queued but not yet played, so that what plays next is what `change` left.
    void replace_queued(const std::function<void()>& change);

    struct Connection;

private:
    explicit Playback(std::unique_ptr<Connection> c);
    std::unique_ptr<Connection> c_;
};

}  // namespace vl::sdl::pulse
