// PlaySoundA: finds the sound (a "WAVE" resource or a RIFF image in memory),
// opens the back end's audio device in the sound's own format and lets the
// mixer feed it. With no device the call is silent and says FALSE; nothing
// else is affected.
#include "mm/sound.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <optional>
#include <vector>

#include "base/bytes.h"
#include "base/lasting.h"
#include "vl/resources.h"
#include "formats/wave.h"

namespace vl {

void SoundMixer::start(std::span<const std::byte> samples, std::byte silence, bool loop)
{
    std::lock_guard lock(mutex_);
    clip_ = samples;
    position_ = 0;
    silence_ = silence;
    loop_ = loop;
    playing_ = true;
}

void SoundMixer::stop()
{
    std::lock_guard lock(mutex_);
    playing_ = false;
    clip_ = {};
    position_ = 0;
    done_.notify_all();
}

void SoundMixer::rewind()
{
    std::lock_guard lock(mutex_);
    position_ = 0;
}

bool SoundMixer::playing() const
{
    std::lock_guard lock(mutex_);
    return playing_;
}

void SoundMixer::fill(std::span<std::byte> out)
{
    std::lock_guard lock(mutex_);
    std::size_t done = 0;
    // An empty clip would never advance: it counts as played at once.
    if (playing_ && clip_.empty()) {
        playing_ = false;
        done_.notify_all();
    }
    while (playing_ && done < out.size()) {
        const std::size_t n = std::min(out.size() - done, clip_.size() - position_);
        std::memcpy(out.data() + done, clip_.data() + position_, n);
        done += n;
        position_ += n;
        if (position_ == clip_.size()) {
            if (loop_) {
                position_ = 0;
            } else {
                playing_ = false;
                done_.notify_all();
            }
        }
    }
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(done), out.end(), silence_);
}

void SoundMixer::wait_until_done()
{
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return !playing_ || loop_; });
}

namespace {

constexpr int kDingRate = 22050;
constexpr int kDingSamples = kDingRate * 2 / 5;  // 0.4 s, an even count: no pad byte

void put16(std::vector<std::byte>& b, std::uint32_t v)
{
    b.push_back(static_cast<std::byte>(v & 0xFF));
    b.push_back(static_cast<std::byte>((v >> 8) & 0xFF));
}

void put32(std::vector<std::byte>& b, std::uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

void put_tag(std::vector<std::byte>& b, const char (&tag)[5])
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::byte>(tag[i]));
}

// A struck bell: two partials an octave apart, a 3 ms attack so the start does
// not click, an exponential decay, and a short fade so it ends on exact silence.
std::vector<std::byte> make_ding()
{
    std::vector<std::byte> file;
    put_tag(file, "RIFF");
    put32(file, 4 + 8 + 16 + 8 + kDingSamples);
    put_tag(file, "WAVE");
    put_tag(file, "fmt ");
    put32(file, 16);
    put16(file, kWaveFormatPcm);
    put16(file, 1);
    put32(file, kDingRate);
    put32(file, kDingRate);
    put16(file, 1);
    put16(file, 8);
    put_tag(file, "data");
    put32(file, kDingSamples);

    constexpr double kTwoPi = 2.0 * std::numbers::pi;
    constexpr int kFade = kDingRate / 50;
    for (int i = 0; i < kDingSamples; ++i) {
        const double t = static_cast<double>(i) / kDingRate;
        double envelope = std::min(1.0, t / 0.003) * std::exp(-t / 0.08);
        if (i >= kDingSamples - kFade)
            envelope *= static_cast<double>(kDingSamples - 1 - i) / kFade;
        const double tone = 0.65 * std::sin(kTwoPi * 1318.5 * t) + 0.25 * std::sin(kTwoPi * 2637.0 * t);
        const long v = 128 + std::lround(127.0 * envelope * tone);
        file.push_back(static_cast<std::byte>(std::clamp(v, 0L, 255L)));
    }
    return file;
}

std::optional<Wave> find_sound(LPCSTR sound, HMODULE module, DWORD flags)
{
    if ((flags & SND_RESOURCE) == SND_RESOURCE) {
        const ResourceEntry* entry =
            find_resource(module != nullptr ? module : main_module(), ResourceName("WAVE"), ResourceName::from_api(sound));
        if (entry == nullptr)
            return std::nullopt;
        return read_wave(entry->bytes);
    }
    if ((flags & SND_MEMORY) != 0) {
        // An image in memory carries its own length in the RIFF header.
        const auto* p = reinterpret_cast<const std::byte*>(sound);
        const ByteReader header(std::span(p, 8));
        if (!header.tag_is(0, "RIFF"))
            return std::nullopt;
        return read_wave(std::span(p, std::size_t{header.u32(4)} + 8));
    }
    // Sound files and the system's named sounds are not kept by this
    // platform: such a name is a sound that cannot be found.
    return std::nullopt;
}

AudioFormat format_of(const Wave& w)
{
    return AudioFormat{static_cast<int>(w.samples_per_second), w.channels, w.bits_per_sample};
}

bool operator==(const AudioFormat& a, const AudioFormat& b)
{
    return a.sample_rate == b.sample_rate && a.channels == b.channels && a.bits_per_sample == b.bits_per_sample;
}

// The device stays open between sounds of one format; a sound of another
// format, or another back end, reopens it.
class SoundService {
public:
    SoundMixer& mixer() { return *mixer_; }

    // Plays `w` on a device in its format. The mixer has the sound before a
    // new device asks for its first bytes, so the start is not a buffer late.
    bool play(const Wave& w, bool loop)
    {
        const AudioFormat format = format_of(w);
        Backend& b = backend();
        if (stream_ && !(owner_ == &b && format_ == format)) {
            stream_.reset();  // pulls no more: the mixer may change under it
            owner_ = nullptr;
        }
        const std::byte silence{w.bits_per_sample == 8 ? std::uint8_t{0x80} : std::uint8_t{0}};
        mixer_->start(w.samples, silence, loop);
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

    void close()
    {
        mixer_->stop();
        stream_.reset();
        owner_ = nullptr;
    }

private:
    // Shared with the pull callback, which may run until the stream is gone.
    std::shared_ptr<SoundMixer> mixer_ = std::make_shared<SoundMixer>();
    std::unique_ptr<AudioStream> stream_;
    Backend* owner_ = nullptr;
    AudioFormat format_;
};

// Never destroyed at exit: its device is closed by set_backend while the
// back end that opened it stands.
SoundService& service()
{
    static Lasting<SoundService> s;
    return *s;
}

}  // namespace

std::span<const std::byte> default_sound_file()
{
    static const std::vector<std::byte> ding = make_ding();
    return ding;
}

void shut_down_sound()
{
    service().close();
}

}  // namespace vl

using namespace vl;

BOOL WINAPI PlaySoundA(LPCSTR pszSound, HMODULE hmod, DWORD fdwSound)
{
    SoundService& s = service();
    if (pszSound == nullptr || (fdwSound & SND_PURGE) != 0) {
        s.close();
        return TRUE;
    }
    // A loop has to run in the background; played in the caller's time it
    // would never return.
    if ((fdwSound & SND_LOOP) != 0 && (fdwSound & SND_ASYNC) == 0)
        return FALSE;
    if ((fdwSound & SND_NOSTOP) != 0 && s.mixer().playing())
        return FALSE;

    std::optional<Wave> wave = find_sound(pszSound, hmod, fdwSound);
    bool loop = (fdwSound & SND_LOOP) != 0;
    if (!wave) {
        s.mixer().stop();
        if ((fdwSound & SND_NODEFAULT) != 0)
            return FALSE;
        // The stand-in is played once, however the missing sound was asked for.
        wave = read_wave(default_sound_file());
        loop = false;
    }

    if (!s.play(*wave, loop))
        return FALSE;
    if ((fdwSound & SND_ASYNC) == 0)
        s.mixer().wait_until_done();
    return TRUE;
}
