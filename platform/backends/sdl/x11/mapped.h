// Drawing in an X11 window of 8 bits a pixel (an 8-bit display), which SDL's
// window surface does not draw on. Where the pixel indexes a colour map
// (PseudoColor and the like), each colour the program draws with is
// allocated in the window's map where a cell is free, and otherwise drawn
// with the nearest colour the map holds, as the system does; where it is
// made of red, green and blue fields (DirectColor, TrueColor), each field
// takes the nearest of its map's values. The pixels go to the server as an
// image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace vl::sdl {

class X11Mapped {
public:
    // For the X11 window `window` on `display`; null off X11, or where its
    // pixels are not of 8 bits.
    static std::unique_ptr<X11Mapped> make(void* display, std::uint64_t window);
    X11Mapped(void* display, std::uint64_t window);  // holds nothing yet: make() fills it in
    ~X11Mapped();
    X11Mapped(const X11Mapped&) = delete;
    X11Mapped& operator=(const X11Mapped&) = delete;

    // Draws the rectangle (x, y, width, height) of the 0x??RRGGBB pixels
    // (rows `stride` bytes apart) into the window at `factor` window pixels
    // a pixel. False when the server took no image.
    bool draw(const std::uint32_t* pixels, std::ptrdiff_t stride, int x, int y, int width, int height, int factor);

private:
    void read_fields();
    std::uint8_t pixel_of(std::uint32_t rgb);
    std::uint8_t nearest(std::uint32_t rgb);

    struct Handles;
    std::unique_ptr<Handles> x_;
    bool full_ = false;  // no free cell left: the nearest is taken
    // Of red, green and blue fields: for each field and value of a channel,
    // the pixel's bits.
    bool fields_ = false;
    std::uint8_t field_[3][256]{};
    std::vector<std::uint32_t> map_;  // the map's colours, read once it is full
    std::unordered_map<std::uint32_t, std::uint8_t> known_;
    std::vector<std::uint8_t> image_;  // the rectangle as it goes to the server
    std::vector<std::uint8_t> row_;    // one row of it at one pixel a pixel
};

}  // namespace vl::sdl
