// The primitives' entry points: each checks what it was handed and runs the
// set of loops picked at start.
#include "gdi/raster.h"

#include <array>
#include <cassert>

#include "gdi/raster_implementation.h"

namespace vl::raster {
namespace {

// Every set of loops, best first: the first this processor runs is taken.
constexpr std::array kImplementations
{
#if VL_RASTER_AVX2
    &kAvx2,
#endif
#if VL_RASTER_NEON
        &kNeon,
#endif
        &kVector128,
};

// Depends on the list's order: the first set whose runs_here() says yes wins, so a slower set
// placed earlier would hide a faster one.
const Implementation* best()
{
    for (const Implementation* i : kImplementations)
        if (i->runs_here())
            return i;
    return &kVector128;
}

// Returns a reference to the static pointer, so use_implementation can replace the choice by
// assigning through it; best() runs only on the first call.
const Implementation*& current()
{
    static const Implementation* chosen = best();
    return chosen;
}

void assert_inside(const PixelView& s, const Rect& r)
{
    (void)s;
    (void)r;
    assert(r.width > 0 && r.height > 0);
    // Right and bottom edges are exclusive: on a 640 wide surface, x = 600 with width 40 passes
    // and x = 601 fails.
    assert(r.x >= 0 && r.y >= 0 && r.x + r.width <= s.width && r.y + r.height <= s.height);
}

}  // namespace

void blit(const PixelView& dst, const PixelView& src, const BlitOp& op)
{
    assert_inside(dst, op.to);
    // The source rectangle is the destination's, shifted: to.x = 10 with src_dx = -4 reads from
    // column 6.
    assert_inside(src, Rect{op.to.x + op.src_dx, op.to.y + op.src_dy, op.to.width, op.to.height});
    current()->blit(dst, src, op);
}

void blit_no_source(const PixelView& dst, const Rect& r, std::uint8_t rop, std::uint32_t pattern)
{
    assert_inside(dst, r);
    current()->blit_no_source(dst, r, rop, pattern);
}

void solid_fill(const PixelView& dst, const Rect& r, std::uint32_t pixel)
{
    assert_inside(dst, r);
    current()->solid_fill(dst, r, pixel);
}

void copy_changed(const PixelView& dst, int y, int rows, std::span<const RowPart> parts, ChangedRegion& changed)
{
    for ([[maybe_unused]] const RowPart& p : parts)
        assert_inside(dst, Rect{p.x, y, p.width, rows});
    current()->copy_changed(dst, y, rows, parts, changed);
}

std::vector<std::string_view> implementations()
{
    // Asks best() rather than current(), so the order stays the same after use_implementation has
    // switched sets.
    const Implementation* const first = best();
    std::vector<std::string_view> names{first->name};
    for (const Implementation* i : kImplementations)
        if (i != first && i->runs_here())
            names.push_back(i->name);
    return names;
}

bool use_implementation(std::string_view name)
{
    // A listed name whose set cannot run here is treated like an unknown one.
    for (const Implementation* i : kImplementations)
        if (i->name == name && i->runs_here()) {
            current() = i;
            return true;
        }
    return false;
}

}  // namespace vl::raster
