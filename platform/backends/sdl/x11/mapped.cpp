/*
 * Turns rectangles of 32-bit colour into one-byte pixels and puts them in an X11 window of depth
 * 8. make() accepts the window and, for a visual made of colour fields, has read_fields() fill one
 * table per channel. draw() then sends colours through pixel_of(), which either joins three table
 * entries or asks the colour map for a cell, falling back on nearest() when none is given. Answers
 * from the colour map are kept in known_, so a colour that comes back costs no further request.
 */
#include "mapped.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "symbols.h"

namespace vl::sdl {

#if defined(SDL_VIDEO_DRIVER_X11)

struct X11Mapped::Handles {
    Display* display = nullptr;
    ::Window window = 0;
    Visual* visual = nullptr;
    Colormap colormap = 0;
    int cells = 0;
    GC gc = nullptr;
};

std::unique_ptr<X11Mapped> X11Mapped::make(void* display, std::uint64_t window)
{
    auto* d = static_cast<Display*>(display);
    if (d == nullptr || window == 0)
        return nullptr;
    const X11Symbols& x = x11_symbols();
    if (!x.xlib)
        return nullptr;
    XWindowAttributes a{};
    if (!x.XGetWindowAttributes(d, static_cast<::Window>(window), &a) || a.visual == nullptr || a.colormap == 0)
        return nullptr;
    // With 256 entries at most, a cell's index fits the single byte that nearest() returns and
    // image_ stores.
    if (a.depth != 8 || a.visual->map_entries <= 0 || a.visual->map_entries > 256)
        return nullptr;
    auto m = std::make_unique<X11Mapped>(display, window);
    Handles& h = *m->x_;
    h.visual = a.visual;
    h.colormap = a.colormap;
    h.cells = a.visual->map_entries;
    // The constructor has already set the display and window. Should this fail, m is destroyed
    // with a null gc, which the destructor skips.
    h.gc = x.XCreateGC(d, h.window, 0, nullptr);
    if (h.gc == nullptr)
        return nullptr;
    const int kind = a.visual->c_class;
    if (kind == DirectColor || kind == TrueColor)
        m->read_fields();
    return m;
}

X11Mapped::X11Mapped(void* display, std::uint64_t window) : x_(std::make_unique<Handles>())
{
    x_->display = static_cast<Display*>(display);
    x_->window = static_cast<::Window>(window);
}

X11Mapped::~X11Mapped()
{
    if (x_->gc != nullptr)
        x11_symbols().XFreeGC(x_->display, x_->gc);
}

bool X11Mapped::draw(const std::uint32_t* pixels, std::ptrdiff_t stride, int x, int y, int width, int height,
                     int factor)
{
    if (width <= 0 || height <= 0)
        return true;
    const X11Symbols& xs = x11_symbols();
    Handles& h = *x_;
    const int n = std::max(1, factor);
    const std::size_t wide = static_cast<std::size_t>(width) * static_cast<std::size_t>(n);
    // Sized for the enlarged rectangle: 10 x 4 pixels at factor 3 take 30 bytes a row and 12 rows,
    // 360 bytes. The buffers are members, so later calls can reuse their storage.
    image_.resize(wide * static_cast<std::size_t>(height) * static_cast<std::size_t>(n));
    row_.resize(static_cast<std::size_t>(width));
    std::uint32_t last = 0;
    // last and last_pixel must agree from the start, or a picture beginning with black would take
    // a wrong pixel. On a colour map this asks for black even if the rectangle has none.
    std::uint8_t last_pixel = pixel_of(0);
    for (int r = 0; r < height; ++r) {
        const auto* from =
            reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const std::uint8_t*>(pixels) + (y + r) * stride) +
            x;
        // A picture holds runs of one colour: the last one is looked up once.
        for (int i = 0; i < width; ++i) {
            // The top byte has no meaning here. Left in, it would split one colour into several
            // entries of known_ and break up the runs.
            const std::uint32_t rgb = from[i] & 0xFFFFFFu;
            if (rgb != last) {
                last = rgb;
                last_pixel = pixel_of(rgb);
            }
            row_[static_cast<std::size_t>(i)] = last_pixel;
        }
        // Source row r fills n rows of the image. The first is widened from row_ and the rest are
        // copies: at n = 2, the pixels a b c become a a b b c c, twice.
        std::uint8_t* to = image_.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(n) * wide;
        for (int i = 0; i < width; ++i)
            std::memset(to + static_cast<std::size_t>(i) * static_cast<std::size_t>(n),
                        row_[static_cast<std::size_t>(i)], static_cast<std::size_t>(n));
        for (int k = 1; k < n; ++k)
            std::memcpy(to + static_cast<std::size_t>(k) * wide, to, wide);
    }
    // A pad of 8 bits and a line length of wide bytes describe image_ as it is laid out, with no
    // filler at the ends of rows.
    XImage* image =
        xs.XCreateImage(h.display, h.visual, 8, ZPixmap, 0, reinterpret_cast<char*>(image_.data()),
                        static_cast<unsigned>(wide), static_cast<unsigned>(height * n), 8, static_cast<int>(wide));
    if (image == nullptr)
        return false;
    // The target is scaled like the picture: client pixel (5, 2) at factor 3 lands at window pixel
    // (15, 6).
    xs.XPutImage(h.display, h.window, h.gc, image, 0, 0, x * n, y * n, static_cast<unsigned>(wide),
                 static_cast<unsigned>(height * n));
    image->data = nullptr;  // ours, not Xlib's to free
    XDestroyImage(image);
    return true;
}

void X11Mapped::read_fields()
{
    fields_ = true;
    const Handles& h = *x_;
    const unsigned long masks[3] = {h.visual->red_mask, h.visual->green_mask, h.visual->blue_mask};
    for (int f = 0; f < 3; ++f) {
        // A field without bits keeps its table at 0 and so adds nothing to a pixel. The count of
        // trailing zeros below is undefined for 0.
        if (masks[f] == 0)
            continue;
        // The mask gives the field's position and its number of values: 0x1C has shift 2 and (0x1C
        // >> 2) + 1 = 8 values.
        const int shift = __builtin_ctzl(masks[f]);
        const unsigned long count = std::min<unsigned long>((masks[f] >> shift) + 1, 256);
        // Each value of the field, with the other fields at 0: its colour's
        // component is the field's map at that value.
        std::vector<XColor> cells(count);
        for (unsigned long i = 0; i < count; ++i)
            cells[i].pixel = i << shift;
        x11_symbols().XQueryColors(h.display, h.colormap, cells.data(), static_cast<int>(count));
        // Each channel value takes the field value whose component, cut to 8 bits, is closest; on
        // a tie the lower one stays. If the map holds 109 at value 3 and 145 at value 4, then 128
        // takes value 4, stored already shifted: 4 << 2 = 16 for the mask 0x1C.
        for (int v = 0; v < 256; ++v) {
            std::int64_t best = std::numeric_limits<std::int64_t>::max();
            for (const XColor& c : cells) {
                const unsigned short part = f == 0 ? c.red : f == 1 ? c.green : c.blue;
                const std::int64_t d = std::int64_t{part >> 8} - v;
                if (d * d < best) {
                    best = d * d;
                    field_[f][v] = static_cast<std::uint8_t>(c.pixel);
                }
            }
        }
    }
}

std::uint8_t X11Mapped::pixel_of(std::uint32_t rgb)
{
    if (fields_)
        return static_cast<std::uint8_t>(field_[0][(rgb >> 16) & 0xFF] | field_[1][(rgb >> 8) & 0xFF] |
                                         field_[2][rgb & 0xFF]);
    if (const auto it = known_.find(rgb); it != known_.end())
        return it->second;
    XColor c{};
    // Multiplying by 0x101 spreads 8 bits over X's 16-bit range: 0x80 becomes 0x8080 and 0xFF
    // becomes 0xFFFF.
    c.red = static_cast<unsigned short>(((rgb >> 16) & 0xFF) * 0x101);
    c.green = static_cast<unsigned short>(((rgb >> 8) & 0xFF) * 0x101);
    c.blue = static_cast<unsigned short>((rgb & 0xFF) * 0x101);
    std::uint8_t pixel = 0;
    // XAllocColor writes the cell it gave into c.pixel and returns 0 when it can give none. Once
    // nearest() has set full_, no further allocation is tried.
    if (!full_ && x11_symbols().XAllocColor(x_->display, x_->colormap, &c) != 0 && c.pixel < 256)
        pixel = static_cast<std::uint8_t>(c.pixel);
    else
        pixel = nearest(rgb);
    known_.emplace(rgb, pixel);
    return pixel;
}

// The first call has a lasting effect: it sets full_, which ends allocation in pixel_of(), and
// reads the map into map_. Later calls search that copy, so changes made to the map afterwards go
// unseen.
std::uint8_t X11Mapped::nearest(std::uint32_t rgb)
{
    if (!full_) {
        // The map is full (or fixed): what it holds is read once.
        full_ = true;
        std::vector<XColor> cells(static_cast<std::size_t>(x_->cells));
        // Cells are asked for in order, so an index in map_ is also the pixel value to draw with.
        for (std::size_t i = 0; i < cells.size(); ++i)
            cells[i].pixel = i;
        x11_symbols().XQueryColors(x_->display, x_->colormap, cells.data(), x_->cells);
        for (const XColor& c : cells)
            map_.push_back(static_cast<std::uint32_t>((c.red >> 8) << 16 | (c.green >> 8) << 8 | (c.blue >> 8)));
    }
    const auto channel = [](std::uint32_t v, int shift) { return static_cast<std::int64_t>((v >> shift) & 0xFF); };
    std::int64_t best = std::numeric_limits<std::int64_t>::max();
    std::uint8_t pixel = 0;
    for (std::size_t i = 0; i < map_.size(); ++i) {
        std::int64_t distance = 0;
        for (int shift : {16, 8, 0}) {
            const std::int64_t d = channel(map_[i], shift) - channel(rgb, shift);
            // Squared differences are summed over the channels: 0x102030 against 0x102433 gives 0
            // + 16 + 9 = 25. The first of equally near cells wins.
            distance += d * d;
        }
        if (distance < best) {
            best = distance;
            pixel = static_cast<std::uint8_t>(i);
        }
    }
    return pixel;
}

#else

struct X11Mapped::Handles {};
std::unique_ptr<X11Mapped> X11Mapped::make(void*, std::uint64_t)
{
    return nullptr;
}
X11Mapped::X11Mapped(void*, std::uint64_t) : x_(std::make_unique<Handles>())
{
}
X11Mapped::~X11Mapped() = default;
bool X11Mapped::draw(const std::uint32_t*, std::ptrdiff_t, int, int, int, int, int)
{
    return false;
}
void X11Mapped::read_fields()
{
}
std::uint8_t X11Mapped::pixel_of(std::uint32_t)
{
    return 0;
}
std::uint8_t X11Mapped::nearest(std::uint32_t)
{
    return 0;
}

#endif

}  // namespace vl::sdl
