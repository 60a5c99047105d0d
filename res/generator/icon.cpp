// The program's icon: the dog's head in profile, facing right, on a round
// badge. One set of shapes, in a design space of 32 x 32 units, is drawn for
// each size on its own: at 24 pixels the head's silhouette, the ear, the eye,
// the nose and the line of the mouth, with a one-pixel outline; from 32 pixels
// the tongue; from 48 the shading and the badge's bevel; at 128 and 256 a few
// strokes of lighter hair lying back from the nose. The eye has a glint from
// 24 pixels. Each size is drawn from the shapes, never from another size, and
// the badge of every size has the same two rings: a dark outer edge that
// holds it on a light panel and a light ring inside it for a dark one.
//
// At 16 pixels, and in the 16-colour resource, every pixel is a decision, so
// those two are drawn by hand.
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "assets.h"
#include "shapes.h"

namespace gen {
namespace {

// The standard 16 colours, by their place in the palette.
enum Colour16 : std::uint8_t {
    kBlack,
    kDarkRed,
    kDarkGreen,
    kOlive,
    kNavy,
    kPurple,
    kTeal,
    kSilver,
    kGrey,
    kRed,
    kGreen,
    kYellow,
    kBlue,
    kMagenta,
    kCyan,
    kWhite16
};

// What a point of the icon shows, front to back.
enum Part {
    kOutside,
    kBadge,
    kEdge,  // the badge's dark outer edge
    kRim,   // the light ring inside it
    kRing,  // the smallest size's one ring, between the two
    kFur,
    kFurLight,
    kFurShade,
    kFurDeep,  // under the jaw and the back of the neck
    kEar,
    kEarShade,
    kMouth,
    kTongue,
    kTongueShade,
    kNose,
    kEye,
    kGlint,
    kLine,  // the outline
};

// How much of the drawing a size carries.
struct Detail {
    bool tongue;   // the tongue out of the mouth
    bool shading;  // light and shade on the fur, the badge's bevel, the eye's glint
    bool strokes;  // strokes of lighter hair over the fur
    // An outline lighter than the nose and the eye, where they are a pixel or
    // two against it.
    bool light_line = false;
};

Detail detail_for(int size)
{
    return {size >= 24, size >= 48, size >= 128, size < 24};
}

// A triangle: the open mouth, a wedge from the corner of the lips to the front.
struct Wedge {
    Vec a, b, c;

    double depth(Vec p) const
    {
        const double turn = cross(b - a, c - a) > 0 ? 1.0 : -1.0;
        return std::max({edge(a, b, p, turn), edge(b, c, p, turn), edge(c, a, p, turn)});
    }

private:
    static double cross(Vec u, Vec v) { return u.x * v.y - u.y * v.x; }
    static double edge(Vec from, Vec to, Vec p, double turn)
    {
        return -turn * cross(to - from, p - from) / std::max(length(to - from), 1e-9);
    }
};

// The head in design units (32 x 32, y down).
struct Head {
    Ellipse badge{{16, 16}, 15.6, 15.6};
    Ellipse skull{{13.6, 13.4}, 8.2, 7.4, 8};
    Capsule muzzle{{17.0, 15.0}, {25.6, 16.4}, 4.9, 3.7};
    // The jaw ends under the tongue: past it, it would show as a lobe of its own.
    Capsule jaw{{15.5, 20.4}, {21.2, 22.0}, 2.6, 1.9};
    // The neck leans forward as it goes down, and the throat curves out of the
    // jaw into the chest.
    Capsule neck{{11.2, 19.0}, {11.4, 31.0}, 6.6, 9.6};
    Ellipse throat{{16.2, 25.0}, 3.6, 3.4};
    Ellipse ear{{8.6, 16.8}, 7.4, 3.5, 100};
    Ellipse nose{{27.6, 15.0}, 2.4, 2.0, -8};
    Wedge mouth{{17.4, 19.3}, {25.8, 19.1}, {23.6, 21.4}};
    // Rooted in the mouth, widening over the lower lip and hanging past it.
    Capsule tongue{{20.4, 19.9}, {21.7, 24.6}, 1.0, 1.9};
    Vec eye{18.6, 11.8};

    double fur(Vec p) const
    {
        return std::min(
            {skull.depth(p), muzzle.depth(p), jaw.depth(p), neck.depth(p), throat.depth(p), mouth.depth(p)});
    }
};

// The head as drawn at `size` pixels: on the smallest sizes the skull is a
// little fuller and the eye lower, so that a whole pixel of fur shows above it.
Head head_for(int size)
{
    Head h;
    if (size <= 24) {
        h.skull = {{13.6, 13.6}, 8.6, 7.8, 8};
        h.eye = {18.4, 12.7};
    }
    if (size <= 64) {
        // A radius at which the disc's edge steps evenly in whole pixels, with no flat bump.
        h.badge = {{16, 16}, 15.8, 15.8};
    }
    if (size >= 128) {
        // A chin under the open mouth, narrowing to its front.
        h.jaw = {{15.5, 20.4}, {23.0, 21.6}, 2.6, 1.2};
    }
    if (size <= 24) {
        // The tongue widens to two pixels where it hangs, so that it reads as a tongue.
        h.tongue.r1 = 2.5;
    }
    if (size <= 48) {
        // A pixel further back, so that a pixel of badge shows before the nose.
        const Vec back{-32.0 / size, 0};
        for (Ellipse* e : {&h.skull, &h.throat, &h.ear, &h.nose})
            e->c = e->c + back;
        for (Capsule* c : {&h.muzzle, &h.jaw, &h.neck, &h.tongue}) {
            c->a = c->a + back;
            c->b = c->b + back;
        }
        h.mouth = {h.mouth.a + back, h.mouth.b + back, h.mouth.c + back};
        h.eye = h.eye + back;
    }
    return h;
}

// Lighter hairs as short strokes lying back from the nose and a little down, a
// few to a patch of fur: whether point `p` lies on one.
bool on_hair_stroke(Vec p)
{
    const Vec along = from_forward(200.0), across{-along.y, along.x};
    const double u = dot(p, along) / 2.6, v = dot(p, across) / 1.5;
    const int cu = static_cast<int>(std::floor(u)), cv = static_cast<int>(std::floor(v));
    for (int i = cu - 1; i <= cu + 1; ++i)
        for (int j = cv - 1; j <= cv + 1; ++j) {
            const std::uint32_t hsh = hash2(static_cast<std::uint32_t>(i + 64), static_cast<std::uint32_t>(j + 64), 11);
            if (hsh % 4 != 0)
                continue;
            const double ou = (hsh >> 8 & 255) / 255.0, ov = (hsh >> 16 & 255) / 255.0;
            const Vec a = along * ((i + ou) * 2.6) + across * ((j + ov) * 1.5);
            if (Capsule{a, a + along * 1.7 + across * 0.15, 0.2, 0.1}.depth(p) <= 0)
                return true;
        }
    return false;
}

// The part at point `p` (design units) of an icon whose pixel is `unit` design
// units wide: outlines and small features keep a size in pixels, not in units.
// With `line` 0 no outline is drawn here (the small sizes draw theirs by pixels).
Part part_at(const Head& h, Vec p, double unit, const Detail& d, double line)
{
    const double inside_badge = h.badge.depth(p);
    if (inside_badge > 0)
        return kOutside;
    // The rim, and nothing of the head over it: a dark edge and a light ring
    // each a 64th of the icon wide, as the pixels of the 64-pixel icon are;
    // drawn by pixels on the small sizes.
    if (line > 0 && inside_badge > -1.0)
        return inside_badge > -0.5 ? kEdge : kRim;
    Part part = kBadge;

    const double fur = h.fur(p);
    if (fur <= 0) {
        if (fur > -line) {
            part = kLine;
        } else {
            part = kFur;
            // The neck below the head in shade, deepest at its back and under the jaw.
            const bool neck =
                h.neck.depth(p) <= 0 && h.skull.depth(p) > 0 && h.jaw.depth(p) > 0 && h.muzzle.depth(p) > 0;
            const bool deep =
                neck && (p.x < 8.4 || h.jaw.depth(p + Vec{0, -2.2}) <= 0 || h.skull.depth(p + Vec{1.2, -1.6}) <= 0);
            if (d.shading) {
                const Vec up{0, -2.2}, down{0, 2.0};
                if (deep)
                    part = kFurDeep;
                else if (neck)
                    part = kFurShade;
                else if (h.fur(p + down) > 0 || (h.jaw.depth(p) <= 0 && h.muzzle.depth(p) > 0))
                    part = kFurShade;
                else if (h.fur(p + up) > 0)
                    part = kFurLight;
            } else if (neck) {
                part = kFurShade;
            }
            // No stroke so near the ear that its outline would cut it short.
            if (part == kFur && d.strokes && h.ear.depth(p) > 1.2 && on_hair_stroke(p))
                part = kFurLight;
            // The open mouth, with an outline of its own where it is drawn by points.
            // Its corner at the back cut off square, so that its outline ends flat.
            const double mouth = std::max(h.mouth.depth(p), 1.0 - dot(p - h.mouth.a, Vec{1, 0}));
            if (mouth <= 0)
                part = !d.tongue || (line > 0 && mouth > -0.8 * line) ? kLine : kMouth;
        }
    }
    if (d.tongue) {
        // No line where it lies in the mouth; a groove down its middle.
        const double t = h.tongue.depth(p);
        const bool in_mouth = h.mouth.depth(p) <= -line;
        if (t <= 0)
            part = t > -line && !in_mouth ? kLine
                   : d.shading && (p.x > 22.0 || (Capsule{h.tongue.a, h.tongue.b, 0, 0}.depth(p) < 0.22 && p.y > 22.0))
                       ? kTongueShade
                       : kTongue;
    }
    const double ear = h.ear.depth(p);
    if (ear <= 0)
        part = ear > -line ? kLine : (d.shading && h.ear.depth(p + Vec{-1.6, 0}) > 0 ? kEarShade : kEar);
    const double nose = h.nose.depth(p);
    if (nose <= 0)
        part = d.shading && length(p - (h.nose.c + Vec{-0.6, -0.8})) < (d.strokes ? 0.7 : 0.4) ? kGlint : kNose;
    // The eye keeps at least a pixel; from 48 it has a glint.
    const double eye_r = std::max(1.15, unit * 0.75);
    if (line > 0 && length(p - h.eye) <= eye_r)
        part = d.shading && length(p - (h.eye + Vec{0.35, -0.4})) < eye_r * 0.4 ? kGlint : kEye;
    return part;
}

// Full colour with alpha: the theme's icons.
Rgba colour_of(Part part, Vec p, const Detail& d)
{
    switch (part) {
    case kOutside:
        return {0, 0, 0, 0};
    case kBadge: {
        if (!d.shading)
            return {66, 62, 150, 255};
        // A little lighter towards the top left, as if lit from there.
        const double t = std::clamp((p.x + p.y - 8.0) / 40.0, 0.0, 1.0);
        return {static_cast<std::uint8_t>(84 - 30 * t), static_cast<std::uint8_t>(80 - 28 * t),
                static_cast<std::uint8_t>(172 - 40 * t), 255};
    }
    case kEdge:  // dark, so that the badge holds its shape on a light panel
        return {34, 30, 92, 255};
    case kRim:  // light, so that it shows on a dark one
        return {150, 142, 224, 255};
    case kRing:
        return {110, 100, 200, 255};
    case kFur:
        return {238, 132, 36, 255};
    case kFurLight:  // a little lighter than the fur, not a band of its own
        return {252, 162, 66, 255};
    case kFurShade:
        return {196, 96, 24, 255};
    case kFurDeep:
        return {150, 66, 20, 255};
    case kEar:
        return {138, 66, 24, 255};
    case kEarShade:
        return {100, 44, 16, 255};
    case kMouth:
        return {92, 26, 20, 255};
    case kTongue:
        return {234, 104, 118, 255};
    case kTongueShade:
        return {188, 66, 82, 255};
    case kNose:
        return {36, 20, 14, 255};
    case kEye:
        return {26, 14, 8, 255};
    case kGlint:
        return {250, 246, 236, 255};
    case kLine:
        return d.light_line ? Rgba{92, 42, 16, 255} : Rgba{58, 28, 12, 255};
    }
    return {0, 0, 0, 0};
}

// Which drawn layer a part belongs to, back to front: 0 the badge, 1 the
// tongue, 2 the fur, 3 the ear; -1 for the parts that take no outline.
int layer_of(Part part)
{
    switch (part) {
    case kOutside:
    case kBadge:
    case kEdge:
    case kRim:
    case kRing:
        return 0;
    case kTongue:
    case kTongueShade:
        return 1;
    case kFur:
    case kFurLight:
    case kFurShade:
    case kFurDeep:
    case kMouth:
        return 2;
    case kEar:
    case kEarShade:
        return 3;
    default:
        return -1;
    }
}

// A drawing at one pixel a point, with a one-pixel outline where a layer meets
// the badge or one behind it, and the eye a single whole pixel or two.
std::vector<Part> draw_pixels(const Head& h, int size, const Detail& d)
{
    const double unit = 32.0 / size;
    std::vector<Part> parts(static_cast<std::size_t>(size) * size);
    auto at = [&](int x, int y) -> Part& { return parts[static_cast<std::size_t>(y) * size + x]; };
    auto inside = [&](int x, int y) { return x >= 0 && y >= 0 && x < size && y < size && at(x, y) != kOutside; };
    constexpr std::pair<int, int> kAround[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            at(x, y) = part_at(h, {(x + 0.5) * unit, (y + 0.5) * unit}, unit, d, 0.0);
    // The badge's two rings, unbroken, over whatever of the head reaches them,
    // as on the large sizes: the dark edge round the outside, the light ring
    // inside it.
    std::vector<Part> ringed = parts;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            for (const auto& [dx, dy] : kAround)
                if (inside(x, y) && !inside(x + dx, y + dy))
                    ringed[static_cast<std::size_t>(y) * size + x] = kEdge;
    parts = ringed;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            for (const auto& [dx, dy] : kAround)
                if (inside(x, y) && at(x, y) != kEdge && inside(x + dx, y + dy) && at(x + dx, y + dy) == kEdge)
                    ringed[static_cast<std::size_t>(y) * size + x] = kRim;
    parts = ringed;
    // A one-pixel outline where a layer meets the badge or one behind it.
    std::vector<Part> out = parts;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const int l = layer_of(at(x, y));
            for (const auto& [dx, dy] : kAround) {
                const int n = inside(x + dx, y + dy) ? layer_of(at(x + dx, y + dy)) : 0;
                if (l > 0 && n >= 0 && n < l)
                    out[static_cast<std::size_t>(y) * size + x] = kLine;
            }
        }
    // Two by two at 24 and 32, three by three at 48, from four wide rounded by
    // leaving out its corners; a glint high at its front: in the top front
    // corner while the eye is small, inside it once it is four wide.
    const int eye = size >= 48 ? size / 16 : 2;
    const int ex = static_cast<int>(h.eye.x / unit - (eye - 1) * 0.5),
              ey = static_cast<int>(h.eye.y / unit - (eye - 1) * 0.5);
    for (int y = 0; y < eye; ++y)
        for (int x = 0; x < eye; ++x)
            if (eye < 4 || ((x != 0 && x != eye - 1) || (y != 0 && y != eye - 1)))
                out[static_cast<std::size_t>(ey + y) * size + ex + x] = kEye;
    const int gx = eye < 4 ? eye - 1 : eye - 2, gy = eye < 4 ? 0 : 1;
    out[static_cast<std::size_t>(ey + gy) * size + ex + gx] = kGlint;
    // The nose lit near its upper front, so that it stands off the outline
    // round it.
    for (int y = 0; y < size; ++y)
        for (int x = size - 1; x >= 0; --x)
            if (out[static_cast<std::size_t>(y) * size + x] == kNose) {
                // One pixel in from the front, so that the nose is round it.
                if (!d.shading && x > 0 && out[static_cast<std::size_t>(y) * size + x - 1] == kNose)
                    out[static_cast<std::size_t>(y) * size + x - 1] = kGlint;
                return out;
            }
    return out;
}

// The 16-pixel theme icon, by its parts: one mid-toned ring that holds on a
// light panel and on a dark one, the badge, the outline over the head and the
// muzzle and round the ear, the ear a drop of dark brown, fur and its shade,
// the eye, a nose of two by two with a pixel of badge before it, the mouth and
// a pixel of tongue.
// clang-format off
constexpr const char* kTheme16[16] = {
    "......LLLL......",
    "....LLBBBBLL....",
    "..LLBBBBBBBBLL..",
    "..LBBEEEEBBBBL..",
    ".LBBECCCCEBBBBL.",
    ".LBECCCKCCEBBBL.",
    "LBEDDCCCCCCEEBBL",
    "LBEDDECCCCCCNNBL",
    "LEDDDECCCCCCNNBL",
    "LEDDDECCCMMMMBBL",
    ".LEDDECCCCPBBBL.",
    ".LBEEHCCCCBBBBL.",
    "..LBHHCCCCBBBL..",
    "..LLHHHCCCCBLL..",
    "....LLHHCCLL....",
    "......LLLL......",
};
// clang-format on

Part part_named(char c)
{
    switch (c) {
    case '.':
        return kOutside;
    case 'O':
        return kEdge;
    case 'B':
        return kBadge;
    case 'L':
        return kRing;
    case 'E':
        return kLine;
    case 'D':
        return kEar;
    case 'C':
        return kFur;
    case 'H':
        return kFurShade;
    case 'K':
        return kEye;
    case 'N':
        return kNose;
    case 'M':
        return kMouth;
    case 'P':
        return kTongue;
    default:
        throw std::invalid_argument(std::string("no part named ") + c);
    }
}

}  // namespace

// The 16-colour resource: the desktop's 32-pixel drawing in the standard
// colours. The fur yellow, the neck in its shade red under a black line of the
// jaw, the ear and the open mouth dark red, the tongue red, all outlined in
// black; the eye and the nose black with a white glint; on a navy disc inside
// a blue ring, in a navy square. Every pixel is opaque, so the tile is
// the whole square.
Image draw_icon()
{
    const std::vector<Part> parts = draw_pixels(head_for(32), 32, detail_for(32));
    auto at = [&](int x, int y) { return parts[static_cast<std::size_t>(y) * 32 + x]; };
    Image img(32, 32, kNavy);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            std::uint8_t& c = img.at(x, y);
            switch (at(x, y)) {
            case kRim:
                c = kBlue;
                break;
            case kFur:
            case kFurLight:
                c = kYellow;
                break;
            case kFurShade:
            case kFurDeep: {
                // The line of the jaw, where the fur turns into the shade of the neck, in black.
                bool by_fur = false;
                for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
                    by_fur |= x + dx >= 0 && x + dx < 32 && y + dy >= 0 && y + dy < 32 && at(x + dx, y + dy) == kFur;
                c = by_fur ? kBlack : kRed;
                break;
            }
            case kEar:
            case kEarShade:
            case kMouth:
                c = kDarkRed;
                break;
            case kTongue:
            case kTongueShade:
                c = kRed;
                break;
            case kLine:
            case kNose:
            case kEye:
                c = kBlack;
                break;
            case kGlint:
                c = kWhite16;
                break;
            default:
                c = kNavy;
            }
        }
    return img;
}

RgbaImage draw_theme_icon(int size)
{
    const Head h = head_for(size);
    const Detail d = detail_for(size);
    const double unit = 32.0 / size;
    // Up to 64 pixels the icon is drawn pixel by pixel, crisp; from 128 each pixel
    // is the mean of 4 x 4 points of this size's own drawing, for smooth edges.
    RgbaImage img(size, size);
    if (size == 16) {
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                img.at(x, y) = colour_of(part_named(kTheme16[y][x]), {(x + 0.5) * unit, (y + 0.5) * unit}, d);
        return img;
    }
    if (size <= 64) {
        const std::vector<Part> parts = draw_pixels(h, size, d);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                img.at(x, y) =
                    colour_of(parts[static_cast<std::size_t>(y) * size + x], {(x + 0.5) * unit, (y + 0.5) * unit}, d);
        return img;
    }
    constexpr int samples = 4;
    const double line = std::max(unit, 0.55);  // a pixel wide, and more on the large sizes
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < samples; ++sy)
                for (int sx = 0; sx < samples; ++sx) {
                    const Vec p{(x + (sx + 0.5) / samples) * unit, (y + (sy + 0.5) / samples) * unit};
                    const Rgba c = colour_of(part_at(h, p, unit, d, line), p, d);
                    r += c.r * c.a;
                    g += c.g * c.a;
                    b += c.b * c.a;
                    a += c.a;
                }
            if (a > 0)
                img.at(x, y) = {static_cast<std::uint8_t>(std::lround(r / a)),
                                static_cast<std::uint8_t>(std::lround(g / a)),
                                static_cast<std::uint8_t>(std::lround(b / a)),
                                static_cast<std::uint8_t>(std::lround(a / (samples * samples)))};
        }
    return img;
}

}  // namespace gen
