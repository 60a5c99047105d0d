/*
 * Reads a desktop's scale out of settings text and enlarges or samples pixels by whole factors.
 * The text readers give nullopt for input they cannot use, so a caller can turn to another source;
 * xft_scale's result may be fractional until whole_factor floors it. Pixels are only picked or
 * repeated, and icon_sizes builds its rows with enlarge_row.
 */
#include "whole_scale.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace vl::sdl {
namespace {

std::string_view trimmed(std::string_view s)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && (blank(s.back()) || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

}  // namespace

int whole_factor(double scale)
{
    if (!(scale >= 2.0))  // NaN too
        return 1;
    // The cap comes before the cast, since converting a huge or infinite double to int is
    // undefined. 3.7 gives 3.
    return static_cast<int>(std::min<double>(std::floor(scale), kMaxFactor));
}

std::optional<double> xft_scale(std::string_view resources)
{
    // One "name:\tvalue" a line; the last entry for a name wins, as in Xlib.
    std::optional<double> scale;
    while (!resources.empty()) {
        const std::size_t end = resources.find('\n');
        std::string_view line = resources.substr(0, end);
        // The last line may lack a newline; npos + 1 would wrap to 0 and the loop would never end.
        resources.remove_prefix(end == std::string_view::npos ? resources.size() : end + 1);
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || trimmed(line.substr(0, colon)) != "Xft.dpi")
            continue;
        const std::string_view value = trimmed(line.substr(colon + 1));
        double dpi = 0;
        // The whole value must parse, so "96dpi" is passed over and an earlier good entry stands;
        // "144" gives 1.5.
        const auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), dpi);
        if (ec == std::errc() && p == value.data() + value.size() && dpi > 0 && std::isfinite(dpi))
            scale = dpi / 96.0;
    }
    return scale;
}

std::optional<int> gdk_scale(const char* value)
{
    if (value == nullptr)
        return std::nullopt;
    const std::string_view s(value);
    int n = 0;
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    // "2.5" stops at the point and is refused, as is an empty or overflowing value, while 12 is
    // held to 8.
    if (ec != std::errc() || p != s.data() + s.size() || n < 1)
        return std::nullopt;
    return std::min(n, kMaxFactor);
}

void enlarge_row(const std::uint32_t* from, int n, int k, std::uint32_t* to)
{
    if (k == 2) {
        // The common factor: one 64-bit store a pixel.
        for (int x = 0; x < n; ++x) {
            // The product holds the pixel in both halves, so byte order does not matter; memcpy
            // allows for a target not aligned to 8 bytes.
            const std::uint64_t v = from[x] * 0x0000000100000001ull;
            std::memcpy(to + 2 * x, &v, sizeof v);
        }
        return;
    }
    for (int x = 0; x < n; ++x)
        std::fill_n(to + static_cast<std::ptrdiff_t>(x) * k, k, from[x]);
}

}  // namespace vl::sdl

namespace vl::sdl {

std::vector<SizedIcon> icon_sizes(std::span<const std::uint32_t> pixels, int size, std::span<const int> sizes)
{
    std::vector<SizedIcon> out;
    if (size <= 0 || pixels.size() < static_cast<std::size_t>(size) * static_cast<std::size_t>(size))
        return out;
    // The icon and every size sampled down from it, smallest last.
    std::vector<SizedIcon> sources{SizedIcon{size, {pixels.begin(), pixels.begin() + size * size}}};
    for (int s : sizes) {
        if (s <= 0 || s >= size || size % s != 0)
            continue;
        const int k = size / s;
        SizedIcon down{s, std::vector<std::uint32_t>(static_cast<std::size_t>(s) * s)};
        for (int y = 0; y < s; ++y)
            for (int x = 0; x < s; ++x)
                down.pixels[y * s + x] = pixels[(k * y + k / 2) * size + k * x + k / 2];
        sources.push_back(std::move(down));
    }
    for (int s : sizes) {
        // The largest source that is s or divides it: the fewest blocks.
        const SizedIcon* from = nullptr;
        // With a 32 pixel icon and sizes 16, 24, 48 and 64, 48 comes from the sampled 16 three
        // times over, 64 from the icon doubled, and 24 is left out.
        for (const SizedIcon& c : sources)
            if (s % c.size == 0 && (from == nullptr || c.size > from->size))
                from = &c;
        if (from == nullptr)
            continue;
        const int k = s / from->size;
        SizedIcon icon{s, std::vector<std::uint32_t>(static_cast<std::size_t>(s) * s)};
        // y / k repeats each source row k times: at k = 3, rows 0 to 2 read row 0.
        for (int y = 0; y < s; ++y)
            enlarge_row(from->pixels.data() + (y / k) * from->size, from->size, k, icon.pixels.data() + y * s);
        out.push_back(std::move(icon));
    }
    return out;
}

}  // namespace vl::sdl
