// A window's client pixels shown at a whole factor by the X server itself:
// they live in a shared-memory pixmap of the client's size, which XRender
// enlarges into the window, each pixel an n x n block (the nearest filter).
// The program writes each pixel once and the server reads it once, where a
// surface of the window's size would have both handle n x n times as many.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

struct SDL_Rect;

namespace vl::sdl {

class X11Enlarged {
public:
    // For the X11 window `window` on `display` (as X11Connection gives it), a
    // client of width x height shown at `factor`; null where the server has
    // no shared pixmaps or no XRender, or is not on this machine.
    static std::unique_ptr<X11Enlarged> make(void* display, std::uint64_t window, int width, int height, int factor);
    X11Enlarged(int width, int height, int factor);  // holds nothing yet: make() fills it in
    ~X11Enlarged();
    X11Enlarged(const X11Enlarged&) = delete;
    X11Enlarged& operator=(const X11Enlarged&) = delete;

    std::uint32_t* pixels() const { return pixels_; }
    int width() const { return width_; }
    int height() const { return height_; }
    int factor() const { return factor_; }
    std::ptrdiff_t stride() const { return static_cast<std::ptrdiff_t>(width_) * 4; }  // in bytes

    // Enlarges `changed` (in client pixels, inside the client) into the
    // window and waits until the server has done so: the pixels may be
    // drawn in again when this returns.
    void show(std::span<const SDL_Rect> changed);

private:
    struct Handles;
    std::unique_ptr<Handles> x_;
    std::uint32_t* pixels_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    int factor_ = 1;
};

}  // namespace vl::sdl
