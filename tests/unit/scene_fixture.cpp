#include "scene_fixture.h"

#include <algorithm>

#include "program_scene.h"
#include "program_teardown.h"
#include "res/resource.h"

namespace scene {
namespace {

void put16(std::vector<std::byte>& out, std::uint16_t v)
{
    out.push_back(std::byte(v & 0xFF));
    out.push_back(std::byte(v >> 8));
}

void put32(std::vector<std::byte>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(std::byte((v >> (8 * i)) & 0xFF));
}

void put_info_header(std::vector<std::byte>& out, const Picture& p, std::uint16_t bits, std::uint32_t image_size)
{
    put32(out, 40);
    put32(out, std::uint32_t(p.width));
    put32(out, std::uint32_t(p.height));  // positive: bottom-up rows
    put16(out, 1);
    put16(out, bits);
    put32(out, 0);  // BI_RGB
    put32(out, image_size);
    put32(out, 4740);
    put32(out, 4740);
    put32(out, 0);
    put32(out, 0);
}

// Frame k's figure: a rectangle that moves and grows with k, so that a wrong
// frame offset shows as a wrong shape as well as a wrong colour.
struct Figure {
    int left, top, right, bottom;  // frame coordinates, right and bottom exclusive
};

Figure figure_of(int k)
{
    return Figure{30 + 20 * k, 40 + 4 * k, 200 + 10 * k, 140 + k};
}

}  // namespace

Sources make_sources()
{
    Sources s;
    for (int y = 0; y < kBackdropHeight; ++y)
        for (int x = 0; x < kBackdropWidth; ++x)
            s.backdrop.at(x, y) =
                (std::uint32_t(0x80 + (x >> 8)) << 16) | (std::uint32_t(x & 0xFF) << 8) | std::uint32_t(y);

    // Marks down the strip's outer columns, under white mask, so that the
    // strip's full width and height must reach the back buffer.
    for (int y = 0; y < kStripHeight; ++y) {
        s.strip.at(0, y) = 0x3070F0 ^ std::uint32_t(y & 0xFF);
        s.strip.at(kStripWidth - 1, y) = 0x70F030 ^ std::uint32_t(y & 0xFF);
    }
    for (int k = 0; k < 7; ++k) {
        const Figure f = figure_of(k);
        const int base = 200 * k;
        // A dark ring just outside the figure, as the outline lies outside the mask.
        for (int y = f.top - 1; y <= f.bottom; ++y)
            for (int x = f.left - 1; x <= f.right; ++x)
                s.strip.at(x, base + y) = 0x402010;
        for (int y = f.top; y < f.bottom; ++y)
            for (int x = f.left; x < f.right; ++x) {
                s.mask.at(x, base + y) = kBlack;
                s.strip.at(x, base + y) =
                    (std::uint32_t(0x10 + 0x10 * k) << 16) | (std::uint32_t(x & 0xFF) << 8) | std::uint32_t(y);
            }
        // One white pixel of the strip under the figure's mask.
        s.strip.at((f.left + f.right) / 2, base + (f.top + f.bottom) / 2) = kWhite;
    }
    return s;
}

std::vector<std::byte> pack_dib24(const Picture& p)
{
    const std::size_t stride = (std::size_t(p.width) * 3 + 3) & ~std::size_t(3);
    std::vector<std::byte> out;
    put_info_header(out, p, 24, std::uint32_t(stride * p.height));
    for (int y = p.height - 1; y >= 0; --y) {
        const std::size_t start = out.size();
        for (int x = 0; x < p.width; ++x) {
            const std::uint32_t c = p.at(x, y);
            out.push_back(std::byte(c & 0xFF));
            out.push_back(std::byte((c >> 8) & 0xFF));
            out.push_back(std::byte((c >> 16) & 0xFF));
        }
        out.resize(start + stride, std::byte{0});
    }
    return out;
}

std::vector<std::byte> pack_dib1(const Picture& p)
{
    const std::size_t stride = ((std::size_t(p.width) + 31) / 32) * 4;
    std::vector<std::byte> out;
    put_info_header(out, p, 1, std::uint32_t(stride * p.height));
    put32(out, 0x00000000);  // entry 0: black
    put32(out, 0x00FFFFFF);  // entry 1: white
    for (int y = p.height - 1; y >= 0; --y) {
        std::vector<std::byte> row(stride, std::byte{0});
        for (int x = 0; x < p.width; ++x)
            if (p.at(x, y) == kWhite)
                row[x / 8] |= std::byte(0x80 >> (x % 8));
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

Picture expected_window(const Sources& s, int cw, int ch, int frameY, int backdropX, std::uint32_t d0,
                        const Picture& before)
{
    Picture win = before;
    const int w = std::min(cw, kPresentWidth);
    const int h = std::min(ch, kPresentHeight);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint32_t d = d0;
            // The backdrop covers the client; where its source runs out the back buffer keeps its pixel.
            if (x + backdropX < kBackdropWidth && y < kBackdropHeight)
                d = s.backdrop.at(x + backdropX, y) & d;
            // Mask, then strip, over 320 x 1400 from row frameY of their pictures.
            if (x < kStripWidth && y + frameY < kStripHeight) {
                d = s.mask.at(x, y + frameY) & ~d & kWhite;
                d = s.strip.at(x, y + frameY) & ~d & kWhite;
            }
            win.at(x, y) = d;
        }
    return win;
}

Picture read_window(HWND hwnd)
{
    const auto px = vl::headless::window_pixels(hwnd);
    if (!px)
        return Picture(0, 0, kWhite);
    Picture p(px->width, px->height, kWhite);
    for (int y = 0; y < px->height; ++y)
        for (int x = 0; x < px->width; ++x)
            p.at(x, y) = px->at(x, y) & kWhite;
    return p;
}

void SceneTest::SetUp()
{
    // Windows as tall as the pictures (1,400 rows and more): a screen that
    // allows them, as a window is never larger than its screen allows.
    vl::headless::install({.work_area = RECT{0, 0, 1920, 1600}});
    release_scene();

    backdrop_dib_ = pack_dib24(sources_.backdrop);
    strip_dib_ = pack_dib24(sources_.strip);
    mask_dib_ = pack_dib1(sources_.mask);
    entries_ = {
        vl::ResourceEntry{vl::kRtBitmap, std::uint16_t(IDB_FRAME_STRIP), vl::kLangEnUs, strip_dib_},
        vl::ResourceEntry{vl::kRtBitmap, std::uint16_t(IDB_FRAME_MASK), vl::kLangEnUs, mask_dib_},
        vl::ResourceEntry{vl::kRtBitmap, std::uint16_t(IDB_BACKDROP), vl::kLangEnUs, backdrop_dib_},
    };
    module_ = vl::register_module(entries_);
    load_scene_bitmaps(module_);
}

void SceneTest::TearDown()
{
    release_scene();
    if (hwnd_ != nullptr)
        DestroyWindow(hwnd_);
    vl::unregister_module(module_);
}

void load_scene_bitmaps(HMODULE module)
{
    ASSERT_TRUE(test_support::load_pictures(module));
}

void release_scene()
{
    test_support::release_back_buffer();
    test_support::release_pictures();
}

void SceneTest::open_window(int cw, int ch)
{
    hwnd_ = vl::headless::create_test_window(cw, ch);
    ASSERT_NE(hwnd_, nullptr);
    test_support::start_back_buffer(hwnd_);
}

}  // namespace scene
