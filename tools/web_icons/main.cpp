// Draws the web page's manifest icons, 192 and 512 pixels, from the program's
// icon shapes as the generator draws the icon theme's sizes:
//
//   vl_web_icons OUTDIR      writes OUTDIR/icon-192.png and OUTDIR/icon-512.png
//
// The same bytes on every run; a test compares them with web/'s.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "assets.h"
#include "formats.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vl_web_icons OUTDIR\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    for (int size : {192, 512}) {
        const gen::Bytes png = gen::encode_png(gen::draw_theme_icon(size));
        const std::filesystem::path path = dir / ("icon-" + std::to_string(size) + ".png");
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        out.close();
        if (!out) {
            std::fprintf(stderr, "vl_web_icons: cannot write %s\n", path.string().c_str());
            return 1;
        }
    }
    return 0;
}
