// Build-time tool: the program's icon for the desktop's icon theme, one PNG per size,
// drawn from the .ico the program itself carries (see icon_sizes.h for how).
//
//   vl_icon_sizes ICON.ico OUT_DIR NAME SIZE...   writes OUT_DIR/SIZExSIZE/apps/NAME.png
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "ico_file.h"
#include "icon_sizes.h"
#include "png_file.h"

namespace {

// Binary mode and the stream buffer iterators keep every byte as it is, whitespace and line ends
// included.
std::vector<std::uint8_t> read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

// Returns 2 for too few arguments, 1 for any failure and 0 on success. Pictures are written one by
// one, so those finished before a failure stay on disk.
int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s ICON.ico OUT_DIR NAME SIZE...\n", argv[0]);
        return 2;
    }
    // Declared outside the try block so that the handler can name the file.
    const std::string ico = argv[1];
    try {
        std::vector<int> sizes;
        for (int i = 4; i < argc; ++i) {
            // Text that is no number makes stoi throw, which the handler below reports like the
            // other errors.
            const int n = std::stoi(argv[i]);
            // derive_sizes divides by the sizes, so 0 must not get through.
            if (n <= 0 || n > 1024)
                throw std::runtime_error(std::string("bad size ") + argv[i]);
            sizes.push_back(n);
        }
        const std::vector<std::uint8_t> file = read_file(ico);
        const std::vector<icons::Picture> held = icons::read_ico(file);
        for (const icons::SizedPicture& s : icons::derive_sizes(held, sizes)) {
            const std::string side = std::to_string(s.size);
            const std::filesystem::path dir = std::filesystem::path(argv[2]) / (side + "x" + side) / "apps";
            // Directories that already exist are no error, so the tool can run again over its
            // earlier output.
            std::filesystem::create_directories(dir);
            icons::write_png((dir / (std::string(argv[3]) + ".png")).string(), s.picture);
            std::printf("%s x %s: %s\n", side.c_str(), side.c_str(), s.how.c_str());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vl_icon_sizes: %s: %s\n", ico.c_str(), e.what());
        return 1;
    }
    return 0;
}
