// Drawing into mono destinations, a bit at a time.
#include "gdi/mono_colour.h"

namespace vl::raster {

// Fills, paints and blits into one-bit rows by rewriting single bits, so neighbours sharing a byte
// outside the rectangle keep their values. Nothing here clips: the rectangle, and its shifted copy
// in the source, must already lie inside their surfaces.
void blit_into_mono(const PixelView& dst, const Rect& r, const PixelView& src, int sx, int sy, const RopMasks& m,
                    std::uint32_t source_bk)
{
    const RopMasks bit{m.a0 & 1u, m.ad & 1u, m.x0 & 1u, m.xd & 1u};
    const std::uint32_t bk = source_bk & 0x00FFFFFFu;
    for (int row = 0; row < r.height; ++row) {
        std::byte* d = dst.row(r.y + row).data();
        const std::byte* s = src.row(sy + row).data();
        for (int i = 0; i < r.width; ++i) {
            std::uint32_t sbit;
            // A colour pixel gives 1 only where it equals the background colour; the top byte is
            // ignored on both sides.
            if (src.format == PixelFormat::Mono1)
                sbit = bit_at(s, sx + i) ? 1u : 0u;
            else
                sbit = (reinterpret_cast<const std::uint32_t*>(s)[sx + i] & 0x00FFFFFFu) == bk ? 1u : 0u;
            const std::uint32_t dbit = bit_at(d, r.x + i) ? 1u : 0u;
            // The source bit picks the AND and XOR applied to the destination. With a0 = 0, ad =
            // 1, x0 = 0, xd = 0 (D & S), a source bit of 1 keeps D and 0 clears it.
            set_bit_at(d, r.x + i, ((dbit & (bit.a0 ^ (sbit & bit.ad))) ^ (bit.x0 ^ (sbit & bit.xd))) != 0);
        }
    }
}

void fill_mono(const PixelView& dst, const Rect& r, std::uint32_t pixel)
{
    const bool on = (pixel & 1u) != 0;
    for (int row = 0; row < r.height; ++row) {
        std::byte* d = dst.row(r.y + row).data();
        for (int i = 0; i < r.width; ++i)
            set_bit_at(d, r.x + i, on);
    }
}

void paint_mono(const PixelView& dst, const Rect& r, const RopMasks& m)
{
    for (int row = 0; row < r.height; ++row) {
        std::byte* d = dst.row(r.y + row).data();
        for (int i = 0; i < r.width; ++i) {
            const std::uint32_t dbit = bit_at(d, r.x + i) ? 1u : 0u;
            // a0 = 1 with x0 = 1 inverts the bit; a0 = 0 stores x0 whatever was there.
            set_bit_at(d, r.x + i, (((dbit & m.a0) ^ m.x0) & 1u) != 0);
        }
    }
}

}  // namespace vl::raster
