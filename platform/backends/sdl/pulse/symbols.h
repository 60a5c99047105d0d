// The calls of libpulse the sound makes, looked up at run time from the
// library as the system has it: the program links none of it, and goes
// without where a system lacks it. One list, loaded once.
#pragma once

#include <pulse/pulseaudio.h>

#define VL_PULSE_SYMBOLS(X)          \
    X(pa_context_connect)            \
    X(pa_context_disconnect)         \
    X(pa_context_get_state)          \
    X(pa_context_new_with_proplist)  \
    X(pa_context_set_state_callback) \
    X(pa_context_unref)              \
    X(pa_operation_unref)            \
    X(pa_proplist_free)              \
    X(pa_proplist_new)               \
    X(pa_proplist_sets)              \
    X(pa_stream_begin_write)         \
    X(pa_stream_cancel_write)        \
    X(pa_stream_connect_playback)    \
    X(pa_stream_disconnect)          \
    X(pa_stream_flush)               \
    X(pa_stream_get_state)           \
    X(pa_stream_new_with_proplist)   \
    X(pa_stream_set_state_callback)  \
    X(pa_stream_set_write_callback)  \
    X(pa_stream_unref)               \
    X(pa_stream_writable_size)       \
    X(pa_stream_write)               \
    X(pa_threaded_mainloop_free)     \
    X(pa_threaded_mainloop_get_api)  \
    X(pa_threaded_mainloop_lock)     \
    X(pa_threaded_mainloop_new)      \
    X(pa_threaded_mainloop_signal)   \
    X(pa_threaded_mainloop_start)    \
    X(pa_threaded_mainloop_stop)     \
    X(pa_threaded_mainloop_unlock)   \
    X(pa_threaded_mainloop_wait)

namespace vl::sdl::pulse {

struct Symbols {
#define VL_PULSE_MEMBER(name) decltype(&::name) name = nullptr;
    VL_PULSE_SYMBOLS(VL_PULSE_MEMBER)
#undef VL_PULSE_MEMBER
    bool complete = false;  // every call is there
};

// The calls, looked up on the first use and kept for the life of the process
// (the library stays loaded).
const Symbols& symbols();

}  // namespace vl::sdl::pulse
