/*
 * Produces one square picture for each requested size by copying, sampling or enlarging whole
 * pixels, so no new colours arise. derive_sizes goes through the sizes in ascending order and
 * tries an exact match, then sample_down, then scale_up. Sampled results go into the output and
 * are also remembered as sources for larger sizes.
 */
#include "icon_sizes.h"

#include <algorithm>
#include <stdexcept>

namespace icons {

// An even k has no middle pixel, and k / 2 takes the one right of and below the centre: for k = 2,
// the block's pixel (1, 1). Columns and rows left over by the division are dropped.
Picture sample_down(const Picture& src, int k)
{
    Picture out(src.width / k, src.height / k);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            out.at(x, y) = src.at(k * x + k / 2, k * y + k / 2);
    return out;
}

Picture scale_up(const Picture& src, int k)
{
    Picture out(src.width * k, src.height * k);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            out.at(x, y) = src.at(x / k, y / k);
    return out;
}

namespace {

// Does not own the picture, which must neither move nor be destroyed while the entry is in use.
struct Source {
    const Picture* picture;
    std::string name;
};

std::string name_of(int size)
{
    return std::to_string(size) + " x " + std::to_string(size);
}

}  // namespace

// Sizes must be positive, as they are used as divisors. With only a 48 held, 16 is sampled from it
// with k = 3, and 32 is then that 16 enlarged twice. Results come out in ascending order, a
// repeated size once per request.
std::vector<SizedPicture> derive_sizes(const std::vector<Picture>& held, std::vector<int> sizes)
{
    std::vector<Source> drawn;
    // Widths of 0 are left out because n % w below divides by them.
    for (const Picture& p : held)
        if (p.width == p.height && p.width > 0)
            drawn.push_back({&p, "the " + name_of(p.width) + " image"});
    if (drawn.empty())
        throw std::runtime_error("the icon holds no square image");

    // Smallest first, so that a sampled-down size is there to be enlarged by the larger ones.
    std::sort(sizes.begin(), sizes.end());
    std::vector<SizedPicture> out;
    out.reserve(sizes.size());  // kept in place: sampled-down entries are sources for later ones
    std::vector<Source> sampled;
    for (int n : sizes) {
        const Source* exact = nullptr;
        const Source* larger = nullptr;
        for (const Source& s : drawn) {
            const int w = s.picture->width;
            if (w == n)
                exact = &s;
            else if (w > n && w % n == 0 && (!larger || w < larger->picture->width))
                larger = &s;
        }
        if (exact) {
            out.push_back({n, *exact->picture, exact->name});
            continue;
        }
        if (larger) {
            const int k = larger->picture->width / n;
            out.push_back({n, sample_down(*larger->picture, k),
                           larger->name + " sampled every " + std::to_string(k) + " pixels"});
            // The pointer stays valid because each pass adds one entry to out, which never
            // outgrows its reserve.
            sampled.push_back({&out.back().picture, "the sampled " + name_of(n)});
            continue;
        }
        const Source* smaller = nullptr;
        for (const std::vector<Source>* list : {&drawn, &sampled})
            for (const Source& s : *list) {
                const int w = s.picture->width;
                if (w < n && n % w == 0 && (!smaller || w > smaller->picture->width))
                    smaller = &s;
            }
        if (!smaller)
            throw std::runtime_error("no image of the icon is a whole multiple or divisor of " + std::to_string(n));
        const int k = n / smaller->picture->width;
        out.push_back({n, scale_up(*smaller->picture, k), smaller->name + " enlarged " + std::to_string(k) + " times"});
    }
    return out;
}

}  // namespace icons
