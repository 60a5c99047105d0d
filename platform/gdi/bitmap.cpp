// Bitmaps: their memory, its limits, and which of their rows are one colour.
#include "gdi/bitmap.h"

#include <algorithm>
#include <cassert>
#include <new>
#include <span>

namespace vl {
namespace {

// Beyond these a bitmap is refused outright rather than attempted.
constexpr int kMaxDimension = 1 << 20;
constexpr std::size_t kMaxBitmapBytes = std::size_t{1} << 30;

// Memory for pixels nothing reads before they are written. Where the library
// cannot leave it unwritten it comes zeroed, which costs a pass and changes
// nothing that can be seen.
std::unique_ptr<std::byte[]> allocate_unwritten(std::size_t bytes)
{
#if defined(__cpp_lib_smart_ptr_for_overwrite)
    return std::make_unique_for_overwrite<std::byte[]>(bytes);
#else
    return std::make_unique<std::byte[]>(bytes);
#endif
}

}  // namespace

std::size_t row_stride(int width, PixelFormat format)
{
    if (width < 1 || width > kMaxDimension)
        return 0;
    const auto w = static_cast<std::size_t>(width);
    return format == PixelFormat::Xrgb32 ? w * 4 : (w + 31) / 32 * 4;
}

Bitmap::Bitmap(int width, int height, PixelFormat format, std::ptrdiff_t stride, std::unique_ptr<std::byte[]> storage,
               bool stock)
    : width_(width), height_(height), format_(format), stride_(stride), storage_(std::move(storage)), stock_(stock)
{
    if (format == PixelFormat::Xrgb32) {
        deferred_.uniform = kBlackPixel;
        row_colours_ = std::make_unique<RowColours>();
        // So that working them out never allocates.
        row_colours_->colour.reserve(static_cast<std::size_t>(height));
        row_colours_->runs.reserve(static_cast<std::size_t>(height / RowColours::kLeastColourRows + 1));
    }
}

const RowColours& Bitmap::row_colours()
{
    static const RowColours none;
    if (!row_colours_)
        return none;  // a mono bitmap
    assert(!deferred_.waits());
    if (row_colours_known_)
        return *row_colours_;
    const PixelView s = stored();
    RowColours& rows = *row_colours_;
    rows.colour.assign(static_cast<std::size_t>(height_), std::nullopt);
    rows.runs.clear();
    for (int y = 0; y < height_ && width_ > 0; ++y) {
        const std::span<const std::uint32_t> row = s.row32(y);
        if (std::all_of(row.begin() + 1, row.end(), [&](std::uint32_t v) { return v == row[0]; }))
            rows.colour[static_cast<std::size_t>(y)] = row[0];
    }
    for (int y = 0; y < height_;) {
        const std::optional<std::uint32_t>& c = rows.colour[static_cast<std::size_t>(y)];
        int end = y + 1;
        while (end < height_ && rows.colour[static_cast<std::size_t>(end)] == c)
            ++end;
        if (c && end - y >= RowColours::kLeastColourRows)
            rows.runs.emplace_back(y, end);
        y = end;
    }
    row_colours_known_ = true;
    return rows;
}

std::optional<Bitmap> make_bitmap(int width, int height, PixelFormat format, bool stock)
{
    if (width < 1 || height < 1 || width > kMaxDimension || height > kMaxDimension)
        return std::nullopt;
    const std::size_t stride = row_stride(width, format);
    if (stride == 0 || static_cast<std::size_t>(height) > kMaxBitmapBytes / stride)
        return std::nullopt;
    const std::size_t bytes = stride * static_cast<std::size_t>(height);
    std::unique_ptr<std::byte[]> storage;
    try {
        // Colour bitmaps start as a note that they are black: the memory is
        // written only when something reads or draws into it. Mono rows keep
        // their padding bits zero, so they start zeroed.
        storage = format == PixelFormat::Xrgb32 ? allocate_unwritten(bytes) : std::make_unique<std::byte[]>(bytes);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    return Bitmap(width, height, format, static_cast<std::ptrdiff_t>(stride), std::move(storage), stock);
}

}  // namespace vl
