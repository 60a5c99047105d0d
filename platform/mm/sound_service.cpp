#include "mm/sound_service.h"

#include <cstdint>

#include "base/lasting.h"

namespace vl {
namespace {

AudioFormat format_of(const Wave& w)
{
    return AudioFormat{static_cast<int>(w.samples_per_second), w.channels, w.bits_per_sample};
}

bool operator==(const AudioFormat& a, const AudioFormat& b)
{
    return a.sample_rate == b.sample_rate && a.channels == b.channels && a.bits_per_sample == b.bits_per_sample;
}

}  // namespace

// The mixer has the sound before a new device asks for its first bytes, so
// the start is not a buffer late.
bool SoundService::play(const Wave& w, bool loop)
{
    const AudioFormat format = format_of(w);
    Backend& b = backend();
    if (stream_ && !(owner_ == &b && format_ == format)) {
        stream_.reset();  // pulls no more: the mixer may change under it
        owner_ = nullptr;
    }
    const std::byte silence{w.bits_per_sample == 8 ? std::uint8_t{0x80} : std::uint8_t{0}};
    const auto begin = [&] { mixer_->start(w.samples, silence, loop); };
    if (stream_)
        stream_->replace_queued(begin);  // what the device queued of the last sound goes
    else
        begin();
    if (!stream_) {
        stream_ = b.open_audio(format, [m = mixer_](std::span<std::byte> out) { m->fill(out); });
        if (!stream_) {
            mixer_->stop();
            return false;
        }
        stream_->on_restart([m = mixer_] { m->rewind(); });
        owner_ = &b;
        format_ = format;
    }
    return true;
}

void SoundService::close()
{
    mixer_->stop();
    stream_.reset();
    owner_ = nullptr;
}

SoundService& sound_service()
{
    static Lasting<SoundService> s;
    return *s;
}

void shut_down_sound()
{
    sound_service().close();
}

}  // namespace vl
