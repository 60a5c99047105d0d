// PlaySoundA through the back-end interface: what reaches the audio device,
// byte for byte, with a stand-in device that the test pulls by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include "vl/backend.h"
#include "resource_fixtures.h"
#include "mm/ding.h"
#include "vl/resources.h"
#include "vl/win32.h"
#include "formats/wave.h"
#include "vl/session.h"

namespace vl {
namespace {

using test::Bytes;

// A device that plays nothing by itself: the test pulls from it. It can also
// refuse to open, as SDL does on a machine without sound, or pull on its own
// thread as a real device does.
class DeviceBackend final : public Backend {
public:
    struct Opened {
        AudioFormat format;
        AudioPull pull;
        std::function<void()> restarted;  // what the stream is to call for a new device
        bool closed = false;
        std::mutex recorded_mutex;
        Bytes recorded;    // what the device's own thread has pulled
        Bytes first_pull;  // what it asked for the moment it opened
        Bytes queued;      // pulled but not yet played, as a sound server holds it
        int replaced = 0;  // times its queue was dropped for a change of sound
    };

    bool has_device = true;
    bool pull_on_thread = false;
    bool pull_on_open = false;
    std::vector<std::shared_ptr<Opened>> opened;

    std::unique_ptr<AudioStream> open_audio(const AudioFormat& format, AudioPull pull) override
    {
        if (!has_device)
            return nullptr;
        auto o = std::make_shared<Opened>();
        o->format = format;
        o->pull = std::move(pull);
        // A real device may ask for its first buffer before open returns.
        if (pull_on_open) {
            o->first_pull.resize(64);
            o->pull(o->first_pull);
        }
        opened.push_back(o);
        return std::make_unique<Stream>(o, pull_on_thread);
    }

    // The latest device's next `n` bytes, pulled `chunk` bytes at a time.
    Bytes pull(std::size_t n, std::size_t chunk = 512)
    {
        Bytes out(n);
        for (std::size_t at = 0; at < n; at += chunk)
            opened.back()->pull(std::span(out).subspan(at, std::min(chunk, n - at)));
        return out;
    }

private:
    class Stream final : public AudioStream {
    public:
        Stream(std::shared_ptr<Opened> o, bool threaded) : opened_(std::move(o))
        {
            if (threaded) {
                thread_ = std::jthread([this](std::stop_token stop) {
                    std::byte buffer[64];
                    while (!stop.stop_requested()) {
                        {
                            // Held across the pull, so what was pulled is recorded
                            // before anyone who waited for it looks.
                            std::lock_guard lock(opened_->recorded_mutex);
                            opened_->pull(buffer);
                            opened_->recorded.insert(opened_->recorded.end(), std::begin(buffer), std::end(buffer));
                        }
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    }
                });
            }
        }
        void on_restart(std::function<void()> restarted) override { opened_->restarted = std::move(restarted); }
        void replace_queued(const std::function<void()>& change) override
        {
            std::lock_guard lock(opened_->recorded_mutex);
            change();
            opened_->queued.clear();
            ++opened_->replaced;
        }
        ~Stream() override
        {
            if (thread_.joinable()) {
                thread_.request_stop();
                thread_.join();
            }
            opened_->closed = true;
        }

    private:
        std::shared_ptr<Opened> opened_;
        std::jthread thread_;
    };
};

// 8-bit samples that differ from their neighbours, so a dropped, repeated or
// inserted byte anywhere shows.
Bytes ramp(std::size_t n, std::uint8_t first = 3)
{
    Bytes b;
    for (std::size_t i = 0; i < n; ++i)
        b.push_back(static_cast<std::byte>((first + i * 7) % 251 + 1));
    return b;
}

Bytes wave_file(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits, const Bytes& data)
{
    return test::make_riff("WAVE",
                           {{"fmt ", test::pcm_format(channels, rate, bits)},
                            {"fact", test::u32_body(static_cast<std::uint32_t>(data.size() / (bits / 8) / channels))},
                            {"data", data}});
}

Bytes repeated(const Bytes& clip, std::size_t n)
{
    Bytes out;
    while (out.size() < n)
        out.insert(out.end(), clip.begin(), clip.end());
    out.resize(n);
    return out;
}

Bytes followed_by_silence(Bytes clip, std::size_t n, std::uint8_t silence)
{
    clip.resize(n, static_cast<std::byte>(silence));
    return clip;
}

// The loop's clip has an odd length, as the program's does, so its file ends
// in a pad byte of 0 that must never be played: at the seam it would click.
const Bytes kLoopClip = ramp(2001);
const Bytes kLoopFile = wave_file(1, 22050, 8, kLoopClip);
const Bytes kStereoClip = ramp(4 * 300, 50);  // 300 frames of 16-bit stereo
const Bytes kStereoFile = wave_file(2, 44100, 16, kStereoClip);
const Bytes kOtherClip = ramp(64, 90);
const Bytes kOtherFile = wave_file(1, 11025, 8, kOtherClip);
const Bytes kNotAWave = test::make_riff("AVI ", {{"data", ramp(10)}});
const Bytes kLoopFormatClip = ramp(300, 120);  // another sound in the loop's format
const Bytes kLoopFormatFile = wave_file(1, 22050, 8, kLoopFormatClip);

const ResourceEntry kMainEntries[] = {
    {ResourceName("WAVE"), ResourceName(105), kLangEnUs, kLoopFile},
    {ResourceName("WAVE"), ResourceName(106), kLangEnUs, kStereoFile},
    {ResourceName("WAVE"), ResourceName("JINGLE"), kLangEnUs, kOtherFile},
    {ResourceName("WAVE"), ResourceName(107), kLangEnUs, kNotAWave},
    {ResourceName(std::uint16_t{10}), ResourceName(108), kLangEnUs, kOtherFile},  // RCDATA, not a sound
    {ResourceName("WAVE"), ResourceName(109), kLangEnUs, kLoopFormatFile},
};
const ResourceEntry kOtherEntries[] = {
    {ResourceName("WAVE"), ResourceName(105), kLangEnUs, kOtherFile},
};

class PlaySound : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto b = std::make_unique<DeviceBackend>();
        device_ = b.get();
        previous_backend_ = set_backend(std::move(b));
        previous_main_ = main_module();
        main_ = register_module(kMainEntries);
        other_ = register_module(kOtherEntries);
        set_main_module(main_);
    }
    void TearDown() override
    {
        set_main_module(previous_main_);
        unregister_module(main_);
        unregister_module(other_);
        set_backend(std::move(previous_backend_));
    }

    static Bytes default_samples()
    {
        const auto w = read_wave(default_sound_file());
        return Bytes(w->samples.begin(), w->samples.end());
    }

    DeviceBackend* device_ = nullptr;
    HMODULE main_ = nullptr;
    HMODULE other_ = nullptr;

private:
    std::unique_ptr<Backend> previous_backend_;
    HMODULE previous_main_ = nullptr;
};

constexpr DWORD kLoopFlags = SND_RESOURCE | SND_ASYNC | SND_LOOP;

TEST_F(PlaySound, LoopRepeatsTheClipBackToBackWhateverTheDevicePullsAtATime)
{
    // Pulls smaller than the clip, equal to it, not dividing it, and larger
    // than several clips together: the seam falls inside and between pulls.
    const std::size_t chunks[] = {1, 7, 512, 2000, 2001, 2002, 4096, 9000};
    for (std::size_t chunk : chunks) {
        SCOPED_TRACE(chunk);
        ASSERT_EQ(PlaySoundA(MAKEINTRESOURCEA(105), nullptr, kLoopFlags), TRUE);
        ASSERT_EQ(device_->opened.size(), 1u) << "one device for sounds of one format";
        const std::size_t n = 5 * kLoopClip.size() + 123;
        EXPECT_EQ(device_->pull(n, chunk), repeated(kLoopClip, n));
    }
    const AudioFormat f = device_->opened.back()->format;
    EXPECT_EQ(f.sample_rate, 22050);
    EXPECT_EQ(f.channels, 1);
    EXPECT_EQ(f.bits_per_sample, 8);
}

TEST_F(PlaySound, FirstBufferOfANewDeviceAlreadyHoldsTheSound)
{
    device_->pull_on_open = true;
    ASSERT_EQ(PlaySoundA(MAKEINTRESOURCEA(105), nullptr, kLoopFlags), TRUE);
    const Bytes& first = device_->opened.back()->first_pull;
    EXPECT_EQ(first, Bytes(kLoopClip.begin(), kLoopClip.begin() + 64));
    // and playing goes on right after those bytes
    EXPECT_EQ(device_->pull(100), Bytes(kLoopClip.begin() + 64, kLoopClip.begin() + 164));
}

// The device lost mid-clip and a new one opened (the sound server came
// back): the loop goes on from the clip's start, with nothing of the time
// in between made up for.
TEST_F(PlaySound, ANewDeviceAfterALostOnePlaysTheLoopFromItsStart)
{
    ASSERT_EQ(PlaySoundA(MAKEINTRESOURCEA(105), nullptr, kLoopFlags), TRUE);
    EXPECT_EQ(device_->pull(700), Bytes(kLoopClip.begin(), kLoopClip.begin() + 700));
    ASSERT_TRUE(device_->opened.back()->restarted) << "the stream is told how to start over";
    device_->opened.back()->restarted();
    const std::size_t n = 2 * kLoopClip.size() + 5;
    EXPECT_EQ(device_->pull(n), repeated(kLoopClip, n));
}

TEST_F(PlaySound, DeviceIsOpenedInTheFormatOfTheSound)
{
    ASSERT_EQ(PlaySoundA(MAKEINTRESOURCEA(106), nullptr, kLoopFlags), TRUE);
    const AudioFormat f = device_->opened.back()->format;
    EXPECT_EQ(f.sample_rate, 44100);
    EXPECT_EQ(f.channels, 2);
    EXPECT_EQ(f.bits_per_sample, 16);
    const std::size_t n = 3 * kStereoClip.size() + 4 * 17;
    EXPECT_EQ(device_->pull(n, 4 * 100), repeated(kStereoClip, n));

    // Another format closes that device and opens one to match.
    ASSERT_EQ(PlaySoundA(MAKEINTRESOURCEA(105), nullptr, kLoopFlags), TRUE);
    ASSERT_EQ(device_->opened.size(), 2u);
    EXPECT_TRUE(device_->opened[0]->closed);
    EXPECT_EQ(device_->opened[1]->format.bits_per_sample, 8);
}

TEST_F(PlaySound, OncePlaysTheClipThenSilenceOfItsFormat)
{
    ASSERT_EQ(PlaySoundA(MAKEINTRESOURCEA(105), nullptr, SND_RESOURCE | SND_ASYNC), TRUE);
    const std::size_t n = 2 * kLoopClip.size();
    EXPECT_EQ(device_->pull(n, 300), followed_by_silence(kLoopClip, n, 0x80));

    ASSERT_EQ(PlaySoundA(MAKEINTRESOURCEA(106), nullptr, SND_RESOURCE | SND_ASYNC), TRUE);
    EXPECT_EQ(device_->pull(2 * kStereoClip.size()), followed_by_silence(kStereoClip, 2 * kStereoClip.size(), 0));
}

TEST_F(PlaySound, SoundsAreFoundByIdOrNameInTheGivenModuleOrTheProgram)
{
    struct Case {
        const char* what;
        LPCSTR sound;
        HMODULE module;
        DWORD flags;
        const Bytes* clip;
    };
    const Case cases[] = {
        {"number, null module: the program's", MAKEINTRESOURCEA(105), nullptr, kLoopFlags, &kLoopClip},
        {"number, another module", MAKEINTRESOURCEA(105), other_, kLoopFlags, &kOtherClip},
        {"number written as #105", "#105", nullptr, kLoopFlags, &kLoopClip},
        {"name, any case", "jingle", nullptr, kLoopFlags, &kOtherClip},
        {"image in memory", reinterpret_cast<LPCSTR>(kStereoFile.data()), nullptr, SND_MEMORY | SND_ASYNC | SND_LOOP,
         &kStereoClip},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(PlaySoundA(c.sound, c.module, c.flags), TRUE);
        const std::size_t n = 2 * c.clip->size() + 4;
        EXPECT_EQ(device_->pull(n), repeated(*c.clip, n));
    }
}

TEST_F(PlaySound, SoundThatCannotBeFoundPlaysTheDefaultOnceUnlessTold)
{
    struct Case {
        const char* what;
        LPCSTR sound;
        HMODULE module;
    };
    const Case cases[] = {
        {"no such id", MAKEINTRESOURCEA(104), nullptr},
        {"no such name", "NOSUCH", nullptr},
        {"id of another type", MAKEINTRESOURCEA(108), nullptr},
        {"not a wave file", MAKEINTRESOURCEA(107), nullptr},
        {"module that holds no such id", MAKEINTRESOURCEA(106), other_},
        {"unknown module", MAKEINTRESOURCEA(105), reinterpret_cast<HMODULE>(0x7777)},
    };
    const Bytes ding = default_samples();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Asked for as a loop: the stand-in still plays only once.
        EXPECT_EQ(PlaySoundA(c.sound, c.module, kLoopFlags), TRUE);
        const std::size_t n = ding.size() + 1000;
        EXPECT_EQ(device_->pull(n), followed_by_silence(ding, n, 0x80));

        ASSERT_EQ(PlaySoundA(MAKEINTRESOURCEA(105), nullptr, kLoopFlags), TRUE);
        EXPECT_EQ(PlaySoundA(c.sound, c.module, kLoopFlags | SND_NODEFAULT), FALSE);
        EXPECT_EQ(device_->pull(1000), Bytes(1000, std::byte{0x80})) << "the earlier sound is stopped all the same";
    }
}

TEST_F(PlaySound, DefaultSoundIsAShortDingThatStartsAndEndsOnSilence)
{
    const auto w = read_wave(default_sound_file());
    ASSERT_TRUE(w.has_value());
    EXPECT_EQ(w->bits_per_sample, 8);
    EXPECT_EQ(w->channels, 1);
    const Bytes s = default_samples();
    ASSERT_FALSE(s.empty());
    EXPECT_LT(s.size(), w->samples_per_second) << "under a second";
    EXPECT_EQ(s.front(), std::byte{0x80});
    EXPECT_EQ(s.back(), std::byte{0x80});
    const auto [lo, hi] = std::minmax_element(s.begin(), s.end());
    EXPECT_GT(std::to_integer<int>(*hi) - std::to_integer<int>(*lo), 150) << "loud enough to hear";
    // No step between neighbours as large as a click: the attack is a ramp.
    int steepest = 0;
    for (std::size_t i = 1; i < 100; ++i)
        steepest = std::max(steepest, std::abs(std::to_integer<int>(s[i]) - std::to_integer<int>(s[i - 1])));
    EXPECT_LT(steepest, 100);
}

TEST_F(PlaySound, WithoutADeviceEverythingIsSilentAndSaysFalse)
{
    device_->has_device = false;
    EXPECT_EQ(PlaySoundA(MAKEINTRESOURCEA(105), nullptr, kLoopFlags), FALSE);
    EXPECT_EQ(PlaySoundA(MAKEINTRESOURCEA(104), nullptr, kLoopFlags), FALSE) << "nor the default";
    EXPECT_EQ(PlaySoundA(MAKEINTRESOURCEA(105), nullptr, SND_RESOURCE), FALSE)
        << "a played-through sound does not wait";
    EXPECT_EQ(PlaySoundA(nullptr, nullptr, 0), TRUE) << "stopping needs no device";
    EXPECT_TRUE(device_->opened.empty());

    // A device that turns up later is used.
    device_->has_device = true;
    EXPECT_EQ(PlaySoundA(MAKEINTRESOURCEA(105), nullptr, kLoopFlags), TRUE);
    EXPECT_EQ(device_->pull(kLoopClip.size()), kLoopClip);
}

TEST_F(PlaySound, NullSoundOrPurgeStopsAndClosesTheDevice)
{
    const DWORD stops[] = {0, SND_PURGE};
    for (DWORD flags : stops) {
        SCOPED_TRACE(flags);
        ASSERT_EQ(PlaySoundA(MAKEINTRESOURCEA(105), nullptr, kLoopFlags), TRUE);
        auto opened = device_->opened.back();
        EXPECT_EQ(PlaySoundA(flags == 0 ? nullptr : "anything", nullptr, flags), TRUE);
        EXPECT_TRUE(opened->closed);
    }
}

TEST_F(PlaySound, AnotherSoundOnTheSameDeviceDropsWhatTheDeviceQueuedOfTheLast)
{
    ASSERT_EQ(PlaySoundA(MAKEINTRESOURCEA(105), nullptr, kLoopFlags), TRUE);
    auto opened = device_->opened.back();
    opened->queued = device_->pull(1500);  // taken by the device, not yet heard

    ASSERT_EQ(PlaySoundA(MAKEINTRESOURCEA(109), nullptr, SND_RESOURCE | SND_ASYNC), TRUE);
    ASSERT_EQ(device_->opened.size(), 1u);  // the same format keeps the device
    EXPECT_EQ(opened->replaced, 1);
    EXPECT_TRUE(opened->queued.empty());
    EXPECT_EQ(device_->pull(kLoopFormatClip.size()), kLoopFormatClip);
}

TEST_F(PlaySound, RefusedRequestsLeaveTheCurrentSoundPlaying)
{
    ASSERT_EQ(PlaySoundA(MAKEINTRESOURCEA(105), nullptr, kLoopFlags), TRUE);
    const Bytes head = device_->pull(100);

    // A loop that the caller would have to wait for, and a sound that must not
    // interrupt one already playing.
    EXPECT_EQ(PlaySoundA(MAKEINTRESOURCEA(106), nullptr, SND_RESOURCE | SND_LOOP), FALSE);
    EXPECT_EQ(PlaySoundA(MAKEINTRESOURCEA(106), nullptr, SND_RESOURCE | SND_ASYNC | SND_NOSTOP), FALSE);

    ASSERT_EQ(device_->opened.size(), 1u);
    Bytes all = head;
    const Bytes rest = device_->pull(kLoopClip.size());
    all.insert(all.end(), rest.begin(), rest.end());
    EXPECT_EQ(all, repeated(kLoopClip, all.size()));

    // Once nothing plays, NOSTOP has nothing to protect.
    PlaySoundA(nullptr, nullptr, 0);
    EXPECT_EQ(PlaySoundA(MAKEINTRESOURCEA(105), nullptr, SND_RESOURCE | SND_ASYNC | SND_NOSTOP), TRUE);
}

TEST_F(PlaySound, PlayedThroughSoundReturnsWhenTheDeviceHasTakenItAll)
{
    device_->pull_on_thread = true;
    EXPECT_EQ(PlaySoundA(MAKEINTRESOURCEA(105), nullptr, SND_RESOURCE), TRUE);
    ASSERT_EQ(device_->opened.size(), 1u);
    auto& o = *device_->opened.back();
    std::lock_guard lock(o.recorded_mutex);
    ASSERT_GE(o.recorded.size(), kLoopClip.size()) << "returned before the device had the whole clip";
    EXPECT_TRUE(std::equal(kLoopClip.begin(), kLoopClip.end(), o.recorded.begin()));
}

}  // namespace
}  // namespace vl
