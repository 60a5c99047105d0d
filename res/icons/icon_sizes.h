// The icon at the sizes a desktop asks for, drawn from the pictures an .ico holds
// without mixing colours: each size is one of those pictures, the pixel under the
// middle of each block of a larger one, or one of these two enlarged by a whole factor.
#pragma once

#include <string>
#include <vector>

#include "picture.h"

namespace icons {

// Each k x k block becomes the one source pixel at (k*x + k/2, k*y + k/2).
Picture sample_down(const Picture& src, int k);

// Each pixel becomes a k x k block.
Picture scale_up(const Picture& src, int k);

struct SizedPicture {
    int size;
    Picture picture;
    std::string how;  // e.g. "the 32 x 32 image enlarged 4 times"
};

// One square picture per size, for sizes in any order. A size the file holds is
// taken as it is; otherwise the smallest held picture that is a whole multiple of
// it is sampled down; otherwise the largest picture that divides it, held or
// sampled down for a smaller size asked for in the same call, is enlarged. Throws std::runtime_error when none of these exists.
std::vector<SizedPicture> derive_sizes(const std::vector<Picture>& held, std::vector<int> sizes);

}  // namespace icons
