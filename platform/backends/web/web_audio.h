// The browser back end's audio: the sound service's pull fed to WebAudio
// from the program's own thread, a little ahead of what is playing.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "vl/backend.h"

namespace vl::web {

class WebAudioStream final : public AudioStream {
public:
    WebAudioStream(int id, const AudioFormat& format, AudioPull pull, TimePoint opened);
    ~WebAudioStream() override;

    // Keeps the page's audio fed up to a little ahead of its clock; while
    // the page may not play yet, pulls and drops what the clock has passed,
    // so playback starts where the program's clock has the sound.
    void pump(TimePoint now);

private:
    void drop_to(long long frame);
    void play(long long frames, long long at);

    int id_;
    AudioFormat format_;
    AudioPull pull_;
    TimePoint opened_;
    long long pulled_ = 0;      // frames taken from the pull since opening
    long long scheduled_ = -1;  // the context frame where the next buffer starts; -1: not playing
    std::vector<std::byte> bytes_;
    std::vector<float> samples_;
};

// Null when the page has no audio.
std::unique_ptr<WebAudioStream> open_web_audio(const AudioFormat& format, AudioPull pull, TimePoint now);

}  // namespace vl::web
