// The program's icon: the dog's head in profile, facing right, on a round
// badge. Big simple shapes so that it still reads at 16 x 16. Every pixel is
// opaque, so the corners take the badge's colour rather than showing as a white
// square on a coloured caption bar; the dog's orange, which the 16 colours lack,
// is red and yellow in a checkerboard.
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
    Image img(32, 32, kPurple);
    // Shapes in icon pixels, tested at each pixel's centre; later ones cover earlier.
    const Ellipse badge{{16, 16}, 15.8, 15.8};
    const Ellipse skull{{13.5, 14.0}, 8.0, 7.2};
    const Capsule muzzle{{17, 16.5}, {26.0, 16.5}, 4.6, 3.6};
    const Capsule jaw{{15, 20}, {23.5, 21.5}, 2.6, 1.8};
    const Capsule neck{{11, 19}, {9, 30}, 6.5, 8.5};
    const Ellipse ear{{8.8, 17.0}, 7.2, 3.4, 100};
    const Ellipse nose{{28.0, 14.8}, 2.3, 2.0};
    const Capsule tongue{{20.5, 21.0}, {21.5, 25.0}, 1.7, 1.9};

    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const Vec p{x + 0.5, y + 0.5};
            std::uint8_t c = kPurple;
            if (badge.depth(p) <= 0 && badge.depth(p) > -1.3)
                c = kNavy;
            if (tongue.depth(p) <= 0)
                c = tongue.depth(p) > -0.8 ? kDarkRed : kRed;
            const double head = std::min({skull.depth(p), muzzle.depth(p), neck.depth(p), jaw.depth(p)});
            if (head <= 0) {
                // Fur in yellow, the throat and the back of the neck in olive shade.
                const bool shade = neck.depth(p) <= 0 && skull.depth(p) > 0 && (p.x < 9.5 || p.y > 26);
                const bool checker = (x + y) % 2 == 0;
                if (head > -1.0)
                    c = kBlack;
                else if (shade || (jaw.depth(p) <= 0 && muzzle.depth(p) > 0))
                    c = checker ? kDarkRed : kRed;  // a deeper orange in the shade
                else
                    c = checker ? kRed : kYellow;
            }
            if (ear.depth(p) <= 0)
                c = ear.depth(p) > -1.0 ? kBlack : kDarkRed;
            if (nose.depth(p) <= 0)
                c = kBlack;
            img.at(x, y) = c;
        }
    // The eye: a solid 2 x 2 so that it survives halving to 16 x 16.
    for (int y = 11; y <= 12; ++y)
        for (int x = 17; x <= 18; ++x)
            img.at(x, y) = kBlack;
    return img;
}

}  // namespace gen
