// Draws the program's assets and writes them as ordinary files:
//
//   vl_asset_generator OUTDIR
//
// writes OUTDIR/frame_strip.bmp, frame_mask.bmp, backdrop.bmp, loop.wav and
// vintalume.ico, and the icon theme's sizes as OUTDIR/icons/16x16.png ... 256x256.png.
//
//   vl_asset_generator --describe OUTDIR
//
// writes how the frames were drawn instead (parts.pgm and skeleton.txt), which
// tools/art_check.py measures the gallop by. The output depends on nothing but this source: the same
// bytes on every run and every machine.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "assets.h"
#include "formats.h"

namespace {

bool write(const std::filesystem::path& path, const gen::Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "vl_asset_generator: cannot write %s\n", path.string().c_str());
        return false;
    }
    return true;
}

}  // namespace

// For tools/art_check.py: the part of the figure each pixel of the strip
// belongs to, as a greyscale PGM, and the skeleton of every frame as text.
int describe(const std::filesystem::path& dir)
{
    const gen::Strip strip = gen::draw_strip();
    std::string pgm = "P5\n" + std::to_string(strip.parts.width) + " " + std::to_string(strip.parts.height) + "\n255\n";
    gen::Bytes parts(pgm.begin(), pgm.end());
    parts.insert(parts.end(), strip.parts.pixels.begin(), strip.parts.pixels.end());
    std::string text;
    for (const std::string& line : strip.skeleton)
        text += line + "\n";
    const bool ok =
        write(dir / "parts.pgm", parts) && write(dir / "skeleton.txt", gen::Bytes(text.begin(), text.end()));
    return ok ? 0 : 1;
}

int main(int argc, char** argv)
{
    const bool describing = argc == 3 && std::string(argv[1]) == "--describe";
    if (!describing && (argc != 2 || argv[1][0] == '-')) {
        std::fprintf(stderr, "usage: vl_asset_generator OUTDIR\n       vl_asset_generator --describe OUTDIR\n");
        return 2;
    }
    const std::filesystem::path dir = argv[argc - 1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (describing)
        return describe(dir);

    const gen::Strip strip = gen::draw_strip();
    const std::vector<std::uint8_t> sound = gen::synthesize_loop();
    bool ok = true;
    ok &= write(dir / "frame_strip.bmp", gen::encode_bmp8(strip.pixels, gen::strip_palette()));
    ok &= write(dir / "frame_mask.bmp", gen::encode_bmp1(strip.pixels.width, strip.pixels.height, strip.figure));
    ok &= write(dir / "backdrop.bmp", gen::encode_bmp8(gen::draw_backdrop(), gen::backdrop_palette()));
    ok &= write(dir / "loop.wav", gen::encode_wav8(sound, gen::kSampleRate));
    ok &= write(dir / "vintalume.ico", gen::encode_ico16(gen::draw_icon()));
    std::filesystem::create_directories(dir / "icons", ec);
    for (int size : gen::kThemeIconSizes) {
        const std::string name = std::to_string(size) + "x" + std::to_string(size) + ".png";
        ok &= write(dir / "icons" / name, gen::encode_png(gen::draw_theme_icon(size)));
    }
    return ok ? 0 : 1;
}
