#include "web_audio.h"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstring>

// clang-format off
EM_JS(int, vl_sound_open, (int rate, int channels), { return VlSound.open(rate, channels); });
EM_JS(void, vl_sound_close, (int id), { VlSound.close(id); });
EM_JS(double, vl_sound_frame, (int id), { return VlSound.frame(id); });
EM_JS(void, vl_sound_play, (int id, const float* samples, int frames, double at), {
    VlSound.play(id, HEAPF32, samples >> 2, frames, at);
});
// clang-format on

namespace vl::web {
namespace {

// Buffers of about a fifth of a second, kept a second ahead: a page in the
// background gets its timers once a second.
constexpr long long kChunkFrames = 4096;
constexpr double kAheadSeconds = 1.2;
// The first buffer after the start goes this far ahead of the context's
// clock, so that it is not already late when the context reaches it.
constexpr double kStartSeconds = 0.05;

}  // namespace

WebAudioStream::WebAudioStream(int id, const AudioFormat& format, AudioPull pull, TimePoint opened)
    : id_(id), format_(format), pull_(std::move(pull)), opened_(opened)
{
}

WebAudioStream::~WebAudioStream()
{
    vl_sound_close(id_);
}

void WebAudioStream::drop_to(long long frame)
{
    const std::size_t frame_bytes = static_cast<std::size_t>(format_.channels * format_.bits_per_sample / 8);
    while (pulled_ < frame) {
        const long long n = std::min(frame - pulled_, kChunkFrames);
        bytes_.resize(static_cast<std::size_t>(n) * frame_bytes);
        pull_(bytes_);
        pulled_ += n;
    }
}

void WebAudioStream::play(long long frames, long long at)
{
    const int channels = format_.channels;
    const std::size_t count = static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels);
    bytes_.resize(count * static_cast<std::size_t>(format_.bits_per_sample / 8));
    pull_(bytes_);
    pulled_ += frames;
    // Interleaved PCM to planar floats: 8-bit is unsigned around 128, 16-bit signed.
    samples_.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t c = i % static_cast<std::size_t>(channels), f = i / static_cast<std::size_t>(channels);
        float v;
        if (format_.bits_per_sample == 8) {
            v = (std::to_integer<int>(bytes_[i]) - 128) / 128.0f;
        } else {
            std::int16_t s;
            std::memcpy(&s, bytes_.data() + 2 * i, 2);
            v = s / 32768.0f;
        }
        samples_[c * static_cast<std::size_t>(frames) + f] = v;
    }
    vl_sound_play(id_, samples_.data(), static_cast<int>(frames), static_cast<double>(at));
}

void WebAudioStream::pump(TimePoint now)
{
    const double rate = format_.sample_rate;
    const auto clock_frame = [&](TimePoint t) {
        return static_cast<long long>(std::chrono::duration<double>(t - opened_).count() * rate);
    };
    const double playing = vl_sound_frame(id_);
    if (playing < 0 || (scheduled_ >= 0 && scheduled_ < static_cast<long long>(playing))) {
        // Not playing yet, or starved (the page was asleep): follow the clock.
        scheduled_ = -1;
        drop_to(clock_frame(now));
        if (playing < 0)
            return;
    }
    const auto context_frame = static_cast<long long>(playing);
    if (scheduled_ < 0) {
        const auto lead = static_cast<long long>(kStartSeconds * rate);
        scheduled_ = context_frame + lead;
        drop_to(clock_frame(now) + lead);
    }
    const long long until = context_frame + static_cast<long long>(kAheadSeconds * rate);
    while (scheduled_ < until) {
        play(kChunkFrames, scheduled_);
        scheduled_ += kChunkFrames;
    }
}

std::unique_ptr<WebAudioStream> open_web_audio(const AudioFormat& format, AudioPull pull, TimePoint now)
{
    if (format.channels < 1 || format.channels > 2 || (format.bits_per_sample != 8 && format.bits_per_sample != 16))
        return nullptr;
    const int id = vl_sound_open(format.sample_rate, format.channels);
    if (id == 0)
        return nullptr;
    return std::make_unique<WebAudioStream>(id, format, std::move(pull), now);
}

}  // namespace vl::web
