// The RIFF WAVE reader: the program's own layout, chunk walking and pad
// bytes, and the malformed files it must refuse.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "resource_fixtures.h"
#include "formats/wave.h"

namespace vl {
namespace {

using test::Bytes;
using test::Chunk;
using test::make_riff;
using test::pcm_format;
using test::samples;
using test::u32_body;

// Sizes add up as 12 for the RIFF header, 24 for the format chunk, 12 for the fact chunk, 8 for
// the data header, 7 samples and 1 pad byte, 64 in all. The samples therefore start at offset 56.
TEST(Wave, ReadsMonoEightBitWithFactAndPad)
{
    // Seven samples: an odd "data" chunk, so a pad byte follows it.
    const Bytes b =
        make_riff("WAVE", {{"fmt ", pcm_format(1, 22050, 8)}, {"fact", u32_body(7)}, {"data", samples(7, 100)}});
    ASSERT_EQ(b.size(), 12u + 24 + 12 + 8 + 7 + 1);
    // The pad is 0 and the last sample is 106, so the check on samples.back() below would show a
    // pad byte counted as sound.
    ASSERT_EQ(std::to_integer<int>(b.back()), 0);

    const std::optional<Wave> w = read_wave(b);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->channels, 1);
    EXPECT_EQ(w->samples_per_second, 22050u);
    EXPECT_EQ(w->bits_per_sample, 8);
    EXPECT_EQ(w->block_align, 1);
    EXPECT_EQ(w->fact_samples, 7u);
    ASSERT_EQ(w->samples.size(), 7u);
    EXPECT_EQ(w->frames(), 7u);
    // Since samples points into b, the buffer must outlive the Wave read from it.
    EXPECT_EQ(w->samples.data(), b.data() + 56);  // a view of the resource, not a copy
    EXPECT_EQ(std::to_integer<int>(w->samples.back()), 106);
}

TEST(Wave, ReadsSixteenBitStereo)
{
    const std::optional<Wave> w = [] {
        // Static, because the returned Wave still points into these bytes after the lambda has
        // ended.
        static const Bytes b = make_riff("WAVE", {{"fmt ", pcm_format(2, 44100, 16)}, {"data", samples(16)}});
        return read_wave(b);
    }();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->channels, 2);
    EXPECT_EQ(w->block_align, 4);
    // 16 bytes at 4 per frame (2 channels of 2 bytes) make 4 frames.
    EXPECT_EQ(w->frames(), 4u);
    EXPECT_FALSE(w->fact_samples);
}

// LIST takes offsets 36 to 46 and its pad 47, so the data header starts at 48. A reader that added
// only the stated size of 3 would look for the next chunk at 47 and take the pad for the first
// letter of its id.
TEST(Wave, SkipsUnknownChunksAndTheirPadBytes)
{
    // A 3-byte LIST chunk with its pad byte lies between format and samples.
    const Bytes b =
        make_riff("WAVE", {{"fmt ", pcm_format(1, 8000, 8)}, {"LIST", samples(3)}, {"data", samples(4, 9)}});
    const std::optional<Wave> w = read_wave(b);
    ASSERT_TRUE(w);
    ASSERT_EQ(w->samples.size(), 4u);
    EXPECT_EQ(std::to_integer<int>(w->samples[0]), 9);
}

TEST(Wave, ToleratesAMissingPadAfterTheLastChunk)
{
    const Bytes b = make_riff("WAVE", {{"fmt ", pcm_format(1, 8000, 8)}, {"data", samples(5)}}, /*pad_last=*/false);
    // Confirms that the builder really left the pad off: 12 + 24 + 8 + 5 is 49 bytes.
    ASSERT_EQ(b.size() % 2, 1u);
    const std::optional<Wave> w = read_wave(b);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->samples.size(), 5u);
}

TEST(Wave, IgnoresBytesPastTheForm)
{
    Bytes b = make_riff("WAVE", {{"fmt ", pcm_format(1, 8000, 8)}, {"data", samples(2)}});
    const Bytes junk = test::bytes_of("JUNKxxxx");
    // Added after the RIFF size was written, so these bytes lie outside the form. Walked as a
    // chunk, "xxxx" would be a size far past the end and the file would be refused.
    b.insert(b.end(), junk.begin(), junk.end());
    const std::optional<Wave> w = read_wave(b);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->samples.size(), 2u);
}

// Ten bytes at 4 per frame hold two whole frames; the 2 left over are dropped and the file is
// still accepted.
TEST(Wave, CutsAPartialFrame)
{
    const Bytes b = make_riff("WAVE", {{"fmt ", pcm_format(2, 8000, 16)}, {"data", samples(10)}});
    const std::optional<Wave> w = read_wave(b);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->samples.size(), 8u);
    EXPECT_EQ(w->frames(), 2u);
}

struct BadCase {
    // Becomes the end of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    std::string name;
    // Called in the test body, so each case builds its bytes when it runs and not when the suite
    // is registered.
    std::function<Bytes()> make;
};

class WaveRejects : public testing::TestWithParam<BadCase> {};

TEST_P(WaveRejects, BadData)
{
    const Bytes b = GetParam().make();
    // Cases that shrink or grow their vector can leave spare capacity, where a read just past the
    // end would go unnoticed.
    const Bytes exact(b.begin(), b.end());  // exact-size heap copy for the sanitiser
    EXPECT_FALSE(read_wave(exact));
}

// The patched cases depend on this layout: RIFF size at offset 4, format size at 16, data size at
// 52, 64 bytes in all. Adding or resizing a chunk before the data moves these offsets. The huge
// sizes also test for wrap-around: the format body starts at 20, and 20 + 0xFFFFFFF8 in 32 bits
// gives 12, the start of that same chunk.
Bytes good()
{
    return make_riff("WAVE", {{"fmt ", pcm_format(1, 22050, 8)}, {"fact", u32_body(7)}, {"data", samples(7)}});
}

// Everything but the format body is well formed, so a refusal can be laid to the format alone.
Bytes with_format(Bytes fmt)
{
    return make_riff("WAVE", {{"fmt ", std::move(fmt)}, {"data", samples(8)}});
}

// Overwrites 4 bytes at the offset, or 2 when wide is false, and leaves the length alone. The
// offset counts from the start of whatever is passed: the whole file for good(), the format body
// for pcm_format(), where the byte rate is at 8 and the block align at 12.
Bytes patched(Bytes b, std::size_t at, std::uint32_t v, bool wide = true)
{
    if (wide)
        test::set32(b, at, v);
    else
        test::set16(b, at, v);
    return b;
}

INSTANTIATE_TEST_SUITE_P(
    , WaveRejects,
    testing::Values(
        BadCase{"empty", [] { return Bytes{}; }},
        BadCase{"riff_header_cut",
                [] {
                    Bytes b = good();
                    // One byte short of the 12-byte RIFF header.
                    b.resize(11);
                    return b;
                }},
        BadCase{"last_sample_and_pad_cut",
                [] {
                    Bytes b = good();
                    // The first pop takes the pad, the second the seventh sample. The sizes in the
                    // headers stay as they were and now claim more than the 62 bytes left.
                    b.pop_back();
                    b.pop_back();
                    return b;
                }},
        BadCase{"riff_size_past_end", [] { return patched(good(), 4, 0xFFFFFFFFu); }},
        BadCase{"riff_size_below_form_type", [] { return patched(good(), 4, 2); }},
        BadCase{"not_riff",
                [] {
                    Bytes b = good();
                    b[0] = std::byte{'X'};
                    return b;
                }},
        BadCase{"not_wave",
                [] {
                    return make_riff("AVI ", {{"fmt ", pcm_format(1, 8000, 8)}, {"data", samples(2)}});
                }},
        BadCase{"no_format",
                [] {
                    return make_riff("WAVE", {{"data", samples(4)}});
                }},
        BadCase{"samples_before_format",
                [] {
                    // Both required chunks are present and valid; only their order is wrong.
                    return make_riff("WAVE", {{"data", samples(4)}, {"fmt ", pcm_format(1, 8000, 8)}});
                }},
        BadCase{"two_formats",
                [] {
                    // The two formats are identical, so the repeat alone is the reason to refuse.
                    return make_riff(
                        "WAVE",
                        {{"fmt ", pcm_format(1, 8000, 8)}, {"fmt ", pcm_format(1, 8000, 8)}, {"data", samples(4)}});
                }},
        BadCase{"two_data_chunks",
                [] {
                    return make_riff("WAVE",
                                     {{"fmt ", pcm_format(1, 8000, 8)}, {"data", samples(4)}, {"data", samples(4)}});
                }},
        BadCase{"no_data",
                [] {
                    return make_riff("WAVE", {{"fmt ", pcm_format(1, 8000, 8)}});
                }},
        BadCase{"format_too_short",
                [] {
                    Bytes f = pcm_format(1, 8000, 8);
                    // Cuts the last 2 of the 16 bytes, which hold the bits per sample.
                    f.resize(14);
                    return with_format(f);
                }},
        BadCase{"float_samples", [] { return with_format(pcm_format(1, 8000, 32, 3)); }},
        BadCase{"extensible_format", [] { return with_format(pcm_format(1, 8000, 16, 0xFFFE)); }},
        BadCase{"compressed_format", [] { return with_format(pcm_format(1, 8000, 8, 2)); }},
        BadCase{"no_channels", [] { return with_format(pcm_format(0, 8000, 8)); }},
        BadCase{"three_channels", [] { return with_format(pcm_format(3, 8000, 8)); }},
        BadCase{"bits_12", [] { return with_format(pcm_format(1, 8000, 12)); }},
        BadCase{"bits_24", [] { return with_format(pcm_format(1, 8000, 24)); }},
        BadCase{"rate_0", [] { return with_format(pcm_format(1, 0, 8)); }},
        BadCase{"rate_absurd", [] { return with_format(pcm_format(1, 0x7FFFFFFF, 8)); }},
        BadCase{"block_align_disagrees", [] { return with_format(patched(pcm_format(2, 8000, 16), 12, 2, false)); }},
        BadCase{"byte_rate_disagrees", [] { return with_format(patched(pcm_format(1, 8000, 8), 8, 8001)); }},
        BadCase{"chunk_past_form", [] { return patched(good(), 52, 100); }},
        BadCase{"chunk_size_huge", [] { return patched(good(), 52, 0xFFFFFFFFu); }},
        BadCase{"format_size_huge", [] { return patched(good(), 16, 0xFFFFFFF8u); }},
        BadCase{"fact_too_short",
                [] {
                    // Two bytes cannot hold the 4-byte sample count.
                    return make_riff("WAVE",
                                     {{"fmt ", pcm_format(1, 8000, 8)}, {"fact", samples(2)}, {"data", samples(4)}});
                }},
        BadCase{"chunk_header_cut_at_form_end",
                [] {
                    // Three stray bytes inside the form after the last chunk: not a whole header.
                    Bytes b = make_riff("WAVE", {{"fmt ", pcm_format(1, 8000, 8)}, {"data", samples(2)}});
                    b.insert(b.end(), 3, std::byte{'x'});
                    // Raises the RIFF size to 41 (49 - 8) to take in the stray bytes. Without this
                    // they would lie past the form and be ignored.
                    test::set32(b, 4, static_cast<std::uint32_t>(b.size() - 8));
                    return b;
                }}),
    [](const testing::TestParamInfo<BadCase>& i) { return i.param.name; });

}  // namespace
}  // namespace vl
