// Renders the program's animation the way the program does, through the real
// back buffer and OnAnimationTick over the embedded pictures, on the headless
// back end, and writes what the window shows after each tick as a PNG:
//
//   vl_preview OUTDIR [TICKS [CLIENT_WIDTH CLIENT_HEIGHT]]
//
// writes OUTDIR/tick_001.png ... (TICKS defaults to 105, one whole cycle of
// frames and backdrop positions; the client area to the 320 x 200 scene).
//
//   vl_preview --rects [CLIENT_WIDTH CLIENT_HEIGHT]
//
// prints instead the rectangles each present names over a cycle (after the
// first two ticks, which draw all of the client), one line a tick, "x y
// width height" a rectangle, at the native window's 304 x 711 unless told:
// what the floor program (tools/floor/vl_floor) puts on a display.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "program_scene.h"
#include "render/animator.h"
#include "render/back_buffer.h"
#include "res/resource.h"
#include "vl/headless.h"
#include "vl/testing.h"
#include "vl/resources.h"

namespace {

bool write_png(const std::filesystem::path& path, const vl::PixelView& px)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    std::vector<png_byte> row(static_cast<std::size_t>(px.width) * 3);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, px.width, px.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < px.height; ++y) {
        for (int x = 0; x < px.width; ++x) {
            const std::uint32_t c = px.at(x, y);
            row[3 * x + 0] = static_cast<png_byte>(c >> 16);
            row[3 * x + 1] = static_cast<png_byte>(c >> 8);
            row[3 * x + 2] = static_cast<png_byte>(c);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

void print_present_rects(HWND hwnd)
{
    for (int tick = 0; tick < 2; ++tick) {
        OnAnimationTick();
        test_support::present_drawn();
    }
    for (int tick = 0; tick < 105; ++tick) {
        const std::size_t before = vl::headless::native_window(hwnd)->presents;
        OnAnimationTick();
        test_support::present_drawn();
        const auto nw = vl::headless::native_window(hwnd);
        if (nw->presents != before)
            for (const RECT& r : nw->last_changed)
                std::printf("%ld %ld %ld %ld ", static_cast<long>(r.left), static_cast<long>(r.top),
                            static_cast<long>(r.right - r.left), static_cast<long>(r.bottom - r.top));
        std::printf("\n");
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const bool rects = argc >= 2 && std::string(argv[1]) == "--rects";
    if (rects && argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: vl_preview --rects [CLIENT_WIDTH CLIENT_HEIGHT]\n");
        return 2;
    }
    if (rects) {
        // The same start-up as below, at the native window's client unless told.
    } else if (argc != 2 && argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: vl_preview OUTDIR [TICKS [CLIENT_WIDTH CLIENT_HEIGHT]]\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    const int ticks = !rects && argc >= 3 ? std::atoi(argv[2]) : 105;
    const int width = rects ? (argc == 4 ? std::atoi(argv[2]) : 304) : argc == 5 ? std::atoi(argv[3]) : 320;
    const int height = rects ? (argc == 4 ? std::atoi(argv[3]) : 711) : argc == 5 ? std::atoi(argv[4]) : 200;
    if (ticks <= 0 || width <= 0 || height <= 0) {
        std::fprintf(stderr, "vl_preview: ticks and sizes must be positive\n");
        return 2;
    }
    std::error_code ec;
    if (!rects)
        std::filesystem::create_directories(dir, ec);

    vl::headless::install();
    if (!test_support::load_pictures(vl::register_module(vl_program_resources()))) {
        std::fprintf(stderr, "vl_preview: a bitmap did not load\n");
        return 1;
    }

    // As the program sets up its window, then cleared white, so that the
    // first tick shows the steady-state picture.
    const HWND hwnd = vl::headless::create_test_window(width, height);
    test_support::start_back_buffer(hwnd);
    FillWithStockBrush(g_backBuffer.hdcBack, g_backBuffer.rcClient, WHITE_BRUSH);
    if (rects) {
        print_present_rects(hwnd);
        return 0;
    }

    for (int tick = 1; tick <= ticks; ++tick) {
        OnAnimationTick();
        const auto px = vl::headless::window_pixels(hwnd);
        char name[32];
        std::snprintf(name, sizeof name, "tick_%03d.png", tick);
        if (!px || !write_png(dir / name, *px)) {
            std::fprintf(stderr, "vl_preview: cannot write %s\n", (dir / name).c_str());
            return 1;
        }
    }
    return 0;
}
