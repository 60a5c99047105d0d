// The icon readers: the group directory, the choice among its images, the
// image with its AND mask, and the look-up through a module.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "formats/icon_resource.h"
#include "user/icon_lookup.h"
#include "resource_fixtures.h"
#include "vl/resources.h"

namespace vl {
namespace {

using test::Bytes;

// The standard 16 colours in their usual order, as the program's icon uses them.
const std::vector<std::uint32_t> kSixteen = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

// One entry makes 20 bytes: a 6-byte header and 14 bytes for the entry. The 744 is the size of a
// 32 x 32, 4-bit image: 40 bytes of header, 64 of colour table, 512 of colour rows and 128 of mask
// rows.
TEST(IconGroup, ReadsTheProgramsForm)
{
    const Bytes g = test::make_icon_group({{32, 32, 16, 4, 744, 1}});
    ASSERT_EQ(g.size(), 20u);
    const auto entries = read_icon_group(g);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 1u);
    const IconDirEntry& e = entries->front();
    EXPECT_EQ(e.width, 32);
    EXPECT_EQ(e.height, 32);
    EXPECT_EQ(e.bit_count, 4);
    EXPECT_EQ(e.bytes, 744u);
    EXPECT_EQ(e.id, 1);
}

// The stored width and height are one byte each and can't hold 256, so 0 stands for it. A reader
// that passed the 0 on would hand later code an empty size.
TEST(IconGroup, StoredZeroSizeMeans256)
{
    const Bytes g = test::make_icon_group({{0, 0, 0, 32, 1000, 7}});
    const auto entries = read_icon_group(g);
    ASSERT_TRUE(entries);
    EXPECT_EQ(entries->front().width, 256);
    EXPECT_EQ(entries->front().height, 256);
}

// Each case builds its whole group anew, so damage done in one can't reach another.
struct GroupBadCase {
    std::string name;
    std::function<Bytes()> make;
};

class IconGroupRejects : public testing::TestWithParam<GroupBadCase> {};

TEST_P(IconGroupRejects, BadData)
{
    const Bytes b = GetParam().make();
    // Shrinking a vector keeps its old capacity, so the cut cases would still have readable bytes
    // behind their end. The copy is made from the remaining bytes alone, which lets a memory
    // checker notice a read past them.
    const Bytes exact(b.begin(), b.end());
    EXPECT_FALSE(read_icon_group(exact));
}

Bytes one_entry_group()
{
    return test::make_icon_group({{32, 32, 16, 4, 744, 1}});
}

INSTANTIATE_TEST_SUITE_P(, IconGroupRejects,
                         testing::Values(GroupBadCase{"empty", [] { return Bytes{}; }},
                                         GroupBadCase{"header_cut",
                                                      [] {
                                                          Bytes b = one_entry_group();
                                                          // One byte short of the 6-byte header, so the count
                                                          // field itself is incomplete.
                                                          b.resize(5);
                                                          return b;
                                                      }},
                                         GroupBadCase{"entry_cut",
                                                      [] {
                                                          Bytes b = one_entry_group();
                                                          // The header is whole and says one entry, but only
                                                          // 13 of that entry's 14 bytes are left.
                                                          b.pop_back();
                                                          return b;
                                                      }},
                                         GroupBadCase{"reserved_set",
                                                      [] {
                                                          Bytes b = one_entry_group();
                                                          // The first 16-bit field is reserved and must be 0.
                                                          test::set16(b, 0, 1);
                                                          return b;
                                                      }},
                                         GroupBadCase{"cursor_group",
                                                      [] {
                                                          Bytes b = one_entry_group();
                                                          // The second field is the type: 1 for icons, 2 for
                                                          // cursors. The rest of the group stays well formed,
                                                          // so the type alone must cause the refusal.
                                                          test::set16(b, 2, 2);
                                                          return b;
                                                      }},
                                         GroupBadCase{"no_entries", [] { return test::make_icon_group({}); }},
                                         GroupBadCase{"count_past_end",
                                                      [] {
                                                          Bytes b = one_entry_group();
                                                          // Two entries would need 6 + 2 * 14 = 34 bytes and
                                                          // there are 20, so the count has to be checked
                                                          // against the data before entries are read.
                                                          test::set16(b, 4, 2);
                                                          return b;
                                                      }},
                                         GroupBadCase{"image_id_0",
                                                      [] {
                                                          return test::make_icon_group({{32, 32, 16, 4, 744, 0}});
                                                      }}),
                         [](const testing::TestParamInfo<GroupBadCase>& i) { return i.param.name; });

// Distance in size decides first: 20 is 4 from 16 and 12 from 32, so id 1 wins. At 32 two images
// match exactly and the 8-bit one, id 3, beats the 4-bit one. At 39 the distances are 7 and 9,
// still id 3; at 40 both are 8, and the 32-bit image of 48 wins. Sizes outside the range, 1 and
// 256, get the nearest end.
TEST(IconGroup, ChoosesTheNearestSizeThenTheDeepest)
{
    const std::vector<IconDirEntry> entries = {
        {16, 16, 4, 0, 1}, {32, 32, 4, 0, 2}, {32, 32, 8, 0, 3}, {48, 48, 32, 0, 4}};
    struct Case {
        std::int32_t size;
        std::uint16_t id;
    };
    for (const Case c : {Case{16, 1}, Case{20, 1}, Case{32, 3}, Case{39, 3}, Case{40, 4}, Case{256, 4}, Case{1, 1}})
        EXPECT_EQ(choose_icon(entries, c.size).id, c.id) << "size " << c.size;
}

// A 32 x 32, 4-bit image whose pixel (x, y) has colour (x + y) % 16.
Bytes sixteen_colour_icon(const std::vector<std::uint32_t>& mask)
{
    // Colour indices, listed row by row from the top; the mask has the same order, with 1 for a
    // transparent pixel.
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            pixels.push_back(static_cast<std::uint32_t>((x + y) % 16));
    return test::make_icon_image(32, 4, kSixteen, pixels, mask);
}

// The result has alpha in the top byte and the colour below it, so a mask of zeros gives 0xFF in
// every pixel. The diagonal pattern shows the row order: the left pixel has index 0 in the top row
// and 31 % 16 = 15 in the bottom one, so an image read upside down fails.
TEST(IconImage, FourBitWithAllZeroMaskIsOpaqueAndTopRowFirst)
{
    const Bytes b = sixteen_colour_icon(std::vector<std::uint32_t>(32 * 32, 0));
    ASSERT_EQ(b.size(), 744u);
    const std::optional<IconPicture> pic = read_icon_image(b);
    ASSERT_TRUE(pic);
    ASSERT_EQ(pic->width, 32);
    ASSERT_EQ(pic->height, 32);
    ASSERT_EQ(pic->pixels.size(), 32u * 32u);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(pic->pixels[y * 32 + x], 0xFF000000u | kSixteen[(x + y) % 16]) << x << "," << y;
}

TEST(IconImage, MaskBitsMakePixelsTransparent)
{
    // Transparent: the top row, and the right-most column.
    std::vector<std::uint32_t> mask(32 * 32, 0);
    // Marking one edge in each direction, not a symmetric shape, makes a flipped mask show up.
    for (int x = 0; x < 32; ++x)
        mask[x] = 1;
    for (int y = 0; y < 32; ++y)
        mask[y * 32 + 31] = 1;
    const Bytes b = sixteen_colour_icon(mask);
    const std::optional<IconPicture> pic = read_icon_image(b);
    ASSERT_TRUE(pic);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            // Only the alpha is compared here; the colour under a transparent pixel is left open.
            const std::uint32_t alpha = pic->pixels[y * 32 + x] >> 24;
            ASSERT_EQ(alpha, mask[y * 32 + x] ? 0u : 0xFFu) << x << "," << y;
        }
    }
}

// One pixel with a non-zero alpha is enough to make the image's own alpha count for all of them.
// The second pixel therefore stays 0x00445566, and the mask, which would clear everything, has no
// say.
TEST(IconImage, ThirtyTwoBitUsesItsAlphaWhenItHasAny)
{
    const std::vector<std::uint32_t> pixels = {0x80112233, 0x00445566, 0xFF778899, 0x10AABBCC};
    const Bytes b = test::make_icon_image(2, 32, {}, pixels, {1, 1, 1, 1});  // mask says transparent: ignored
    const std::optional<IconPicture> pic = read_icon_image(b);
    ASSERT_TRUE(pic);
    EXPECT_EQ(pic->pixels, pixels);
}

// With every alpha byte 0 the image would be invisible if taken literally, so the mask decides: 0
// gives alpha 0xFF, 1 gives 0. The masked pixels keep their colour bits, as in 0x00445566.
TEST(IconImage, ThirtyTwoBitWithoutAlphaFallsBackToTheMask)
{
    const Bytes b = test::make_icon_image(2, 32, {}, {0x112233, 0x445566, 0x778899, 0xAABBCC}, {0, 1, 1, 0});
    const std::optional<IconPicture> pic = read_icon_image(b);
    ASSERT_TRUE(pic);
    EXPECT_EQ(pic->pixels, (std::vector<std::uint32_t>{0xFF112233, 0x00445566, 0x00778899, 0xFFAABBCC}));
}

struct ImageBadCase {
    std::string name;
    std::function<void(Bytes&)> spoil;
};

class IconImageRejects : public testing::TestWithParam<ImageBadCase> {};

TEST_P(IconImageRejects, BadData)
{
    // Starts from an image that the tests above read successfully, so a refusal comes from the one
    // thing the case spoils.
    Bytes b = sixteen_colour_icon(std::vector<std::uint32_t>(32 * 32, 0));
    GetParam().spoil(b);
    const Bytes exact(b.begin(), b.end());
    EXPECT_FALSE(read_icon_image(exact));
}

// The colour rows start at 104, after 40 bytes of header and 16 * 4 of colour table, so 104 + 511
// is one byte short of their 512. The height at offset 8 counts colour and mask rows together, 64
// here: 33 is odd and can't be halved, and 66 means 33 rows, needing 104 + 33 * (16 + 4) = 764
// bytes where 744 exist. The compression field is at offset 16, and 2 is RLE4.
INSTANTIATE_TEST_SUITE_P(, IconImageRejects,
                         testing::Values(ImageBadCase{"mask_cut", [](Bytes& b) { b.pop_back(); }},
                                         ImageBadCase{"colour_rows_cut", [](Bytes& b) { b.resize(104 + 511); }},
                                         ImageBadCase{"height_not_doubled", [](Bytes& b) { test::set32(b, 8, 33); }},
                                         ImageBadCase{"height_counts_more_rows",
                                                      [](Bytes& b) { test::set32(b, 8, 66); }},
                                         ImageBadCase{"png_image",
                                                      [](Bytes& b) {
                                                          // The eight signature bytes replace the header's
                                                          // size and width fields, so the data no longer
                                                          // starts with a bitmap header.
                                                          const unsigned char sig[] = {0x89, 'P', 'N', 'G',
                                                                                       13,   10,  26,  10};
                                                          for (std::size_t i = 0; i < sizeof sig; ++i)
                                                              b[i] = static_cast<std::byte>(sig[i]);
                                                      }},
                                         ImageBadCase{"rle4", [](Bytes& b) { test::set32(b, 16, 2); }}),
                         [](const testing::TestParamInfo<ImageBadCase>& i) { return i.param.name; });

// The look-up takes two steps: the group is found by its id, then the image chosen from it is
// found by the id in its entry. The cases break one step at a time.
TEST(IconModule, LoadsTheGroupsImageAndFailsCleanlyWithoutIt)
{
    const Bytes image = sixteen_colour_icon(std::vector<std::uint32_t>(32 * 32, 0));
    const Bytes group = test::make_icon_group({{32, 32, 16, 4, 744, 1}});
    // A well-formed group whose entry names image 9, so only the second step can fail.
    const Bytes dangling = test::make_icon_group({{32, 32, 16, 4, 744, 9}});
    const ResourceEntry entries[] = {
        {kRtIcon, std::uint16_t{1}, kLangEnUs, image},
        {kRtGroupIcon, std::uint16_t{32512}, kLangEnUs, group},
        {kRtGroupIcon, std::uint16_t{200}, kLangEnUs, dangling},  // names an image the module lacks
    };
    const HMODULE module = register_module(entries);

    const std::optional<IconPicture> pic = load_icon_picture(module, MAKEINTRESOURCEA(32512), 32);
    ASSERT_TRUE(pic);
    // The bottom-left pixel has index 31 % 16 = 15, white, which shows that the picture came
    // through the right way up.
    EXPECT_EQ(pic->pixels[31 * 32 + 0], 0xFF000000u | kSixteen[31 % 16]);
    // First the group whose image is absent, then an id that no group has.
    EXPECT_FALSE(load_icon_picture(module, MAKEINTRESOURCEA(200), 32));
    EXPECT_FALSE(load_icon_picture(module, MAKEINTRESOURCEA(32513), 32));
    // The image id alone is not a group.
    EXPECT_FALSE(load_icon_picture(module, MAKEINTRESOURCEA(1), 32));
    // Once the module is unregistered its old handle finds nothing, even for the group that loaded
    // before.
    unregister_module(module);
    EXPECT_FALSE(load_icon_picture(module, MAKEINTRESOURCEA(32512), 32));
}

}  // namespace
}  // namespace vl
