// The program's icon: the dog's head in profile, facing right, on a round
// lavender-blue badge. Big simple shapes so that it still reads at 16 x 16.
#include "assets.h"
#include "shapes.h"

namespace gen {
namespace {

// The standard 16 colours, by their place in the palette.
enum Colour : std::uint8_t {
    kBlack, kDarkRed, kDarkGreen, kOlive, kNavy, kPurple, kTeal, kSilver,
    kGrey, kRed, kGreen, kYellow, kBlue, kMagenta, kCyan, kWhite16
};

}  // namespace

Image draw_icon()
{
    Image img(32, 32, kWhite16);
    // Shapes in icon pixels, tested at each pixel's centre; later ones cover earlier.
    const Ellipse badge{{16, 16}, 15.6, 15.6};
    const Ellipse skull{{14.5, 15.5}, 8.5, 8.0};
    const Capsule muzzle{{17, 19}, {25.5, 19.5}, 5.0, 4.2};
    const Capsule neck{{11, 20}, {9, 29}, 6.0, 7.5};
    const Ellipse ear{{9.5, 16.5}, 3.6, 7.5, 100};
    const Ellipse nose{{28.2, 17.8}, 2.4, 2.0};
    const Capsule tongue{{21, 24}, {22.5, 26.5}, 1.8, 1.8};

    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const Vec p{x + 0.5, y + 0.5};
            std::uint8_t c = kWhite16;
            if (badge.depth(p) <= 0)
                c = badge.depth(p) > -1.2 ? kNavy : kBlue;
            const double head = std::min({skull.depth(p), muzzle.depth(p), neck.depth(p)});
            if (tongue.depth(p) <= 0)
                c = tongue.depth(p) > -0.8 ? kDarkRed : kRed;
            if (head <= 0)
                c = head > -1.1 ? kDarkRed : (p.y > 21.5 && p.x > 16 ? kOlive : kYellow);
            if (ear.depth(p) <= 0)
                c = ear.depth(p) > -1.0 ? kBlack : kDarkRed;
            if (nose.depth(p) <= 0)
                c = kBlack;
            img.at(x, y) = c;
        }
    // The eye, with a glint.
    img.at(17, 12) = kBlack;
    img.at(18, 12) = kBlack;
    img.at(17, 13) = kBlack;
    img.at(18, 13) = kBlack;
    img.at(18, 12) = kWhite16;
    return img;
}

}  // namespace gen
