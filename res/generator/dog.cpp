// The running dog: seven poses of a rotary gallop, each built from a small
// skeleton (spine, neck and head, tail, four legs of three segments) whose
// joint angles are keyframed per frame, then shaded, stippled and outlined.
#include <array>
#include <stdexcept>
#include <string>

#include "assets.h"
#include "shapes.h"

namespace gen {
namespace {

constexpr std::uint8_t kOutline = cube(0, 0, 0);
constexpr std::uint8_t kNose = cube(0, 0, 0);
constexpr std::uint8_t kOrange = cube(4, 2, 0);
constexpr std::uint8_t kOrangeLight = cube(5, 3, 1);
constexpr std::uint8_t kOrangeShade = cube(3, 1, 0);
constexpr std::uint8_t kBrown = cube(2, 1, 0);
constexpr std::uint8_t kBrownDark = cube(1, 0, 0);
constexpr std::uint8_t kMouth = cube(1, 0, 0);
constexpr std::uint8_t kTonguePink = cube(5, 2, 2);
constexpr std::uint8_t kTongueDark = cube(4, 1, 1);
constexpr std::uint8_t kEyeGlint = cube(5, 5, 4);
constexpr std::uint8_t kWhite = kCubeWhite;

// Angles of one leg's three segments, in degrees from straight down, positive
// towards the front (the dog faces +x).
struct Leg {
    double upper, lower, foot;
};

struct Pose {
    double rise;       // 0: a paw is on the ground; else airborne, the chest this far above its stance height
    double shift;      // columns the chest sits right of its usual place
    double spine;      // degrees the hip-to-chest line rises towards the front
    double arch;       // 0: back long and flat .. 1: most arched, hips drawn in
    double neck;       // degrees above horizontal
    double head;       // degrees the muzzle points below horizontal
    double ear;        // degrees the ear swings back from hanging
    double tail;       // degrees above straight back of the tail's root
    double tail_curl;  // degrees each tail segment bends further up
    Leg near_fore, far_fore, near_hind, far_hind;
};

// Frame 0 stretched out, 1 to 3 gathering up, 4 to 6 stretching out again.
// The near side is the lead side: its legs land second.
constexpr std::array<Pose, kFrameCount> kPoses = {{
    // 0: extended suspension, the flattest and longest; head low, ear blown back.
    {7, 0, 0, 0.0, 18, 12, 64, 6, 4,
     {64, 82, 96}, {50, 70, 88}, {-50, -78, -102}, {-38, -66, -92}},
    // 1: the trailing fore foot down, the lead one landing under the chin;
    //    hind legs swinging forward, bent at the hock.
    {0, 4, 4, 0.3, 30, 6, 44, 12, 6,
     {22, 12, 4}, {-4, -12, -2}, {0, -78, -30}, {-14, -86, -44}},
    // 2: both fore feet down under the chest, pushing back; hind legs under the belly.
    {0, 6, 6, 0.65, 30, 2, 30, 16, 8,
     {-14, -22, -30}, {-30, -38, -60}, {46, -66, 6}, {34, -80, -14}},
    // 3: gathered suspension: forelegs folded back, hind feet reaching past them.
    {5, 4, 8, 1.0, 30, -2, 22, 24, 10,
     {-12, -62, -124}, {-26, -76, -136}, {56, 12, 52}, {44, -2, 40}},
    // 4: the lead hind foot lands well forward; forelegs swinging forward, bent.
    {0, 2, -2, 0.7, 34, 4, 28, 18, 8,
     {34, -26, -64}, {14, -48, -90}, {42, 4, 8}, {30, -22, 4}},
    // 5: both hind feet down and pushing back; forelegs reaching forward.
    {0, 0, -4, 0.35, 28, 8, 42, 12, 6,
     {56, 46, 34}, {40, 24, 8}, {6, -26, -10}, {-6, -34, -22}},
    // 6: push-off, hind legs stretched behind; forelegs reaching far forward.
    {2, 0, -2, 0.1, 22, 10, 54, 8, 4,
     {58, 64, 72}, {46, 52, 62}, {-26, -54, -74}, {-16, -44, -62}},
}};

// Drawing layers, back to front. Where a layer lies over an earlier one its
// edge is outlined (an inner contour), unless the pixel is marked as joining.
enum Layer : std::int8_t { kNone = -1, kFarHind, kFarFore, kTail, kBody, kTongue, kEar, kNearHind, kNearFore };

constexpr int kScratchHeight = 260;  // room to draw a pose before it is set on the ground
constexpr double kNever = -1e9;      // a "joins above this row" that no pixel meets
constexpr int kChestRow = 92;        // where the skeleton is drawn, before it is set on the ground
constexpr int kStanceChestRow = 78;  // where the chest is when a paw takes the weight

class Canvas {
public:
    Image colour{kFrameWidth, kScratchHeight, kWhite};

    Layer at(int x, int y) const { return colour.contains(x, y) ? Layer(layer_[index(x, y)]) : kNone; }
    bool joins(int x, int y) const { return join_[index(x, y)]; }
    bool creases(int x, int y) const { return crease_[index(x, y)]; }

    // Paints the shape's pixels in colour `c` on layer `l`. Pixels above the row
    // `join_above` merge into the body beneath without a contour line; those
    // below `crease_below` show a soft crease where they meet it.
    template <class Shape>
    void fill(const Shape& shape, Layer l, std::uint8_t c, double join_above = kNever, double crease_below = 1e9)
    {
        for (int y = 0; y < kScratchHeight; ++y)
            for (int x = 0; x < kFrameWidth; ++x) {
                const Vec p{x + 0.5, y + 0.5};
                if (shape.depth(p) > 0)
                    continue;
                colour.at(x, y) = c;
                layer_[index(x, y)] = l;
                join_[index(x, y)] = p.y < join_above;
                crease_[index(x, y)] = p.y > crease_below;
            }
    }

private:
    static std::size_t index(int x, int y) { return static_cast<std::size_t>(y) * kFrameWidth + x; }
    std::vector<std::int8_t> layer_ = std::vector<std::int8_t>(static_cast<std::size_t>(kFrameWidth) * kScratchHeight, kNone);
    std::vector<bool> join_ = std::vector<bool>(static_cast<std::size_t>(kFrameWidth) * kScratchHeight, false);
    std::vector<bool> crease_ = std::vector<bool>(static_cast<std::size_t>(kFrameWidth) * kScratchHeight, false);
};

double degrees_of(Vec v) { return std::atan2(-v.y, v.x) * 180.0 / kPi; }

// The skeleton's frame of reference for one pose.
struct Frame {
    Vec chest, hip;
    Vec forward, up, down;  // along the spine, and across it
};

// One leg: three tapered segments and a paw at the end. With `joins`, the upper
// segment merges into the body down to a little above its lower joint, so only
// the elbow or the stifle is outlined against the body.
void draw_leg(Canvas& cv, Vec root, const Leg& leg, bool hind, Layer l, std::uint8_t c, bool joins)
{
    const double len[3] = {hind ? 27.0 : 24.0, hind ? 27.0 : 25.0, hind ? 16.0 : 11.0};
    const double rad[4] = {hind ? 10.0 : 7.0, hind ? 5.0 : 4.6, 3.7, 3.5};
    const double ang[3] = {leg.upper, leg.lower, leg.foot};
    Vec a = root;
    for (int i = 0; i < 3; ++i) {
        const Vec b = a + from_down(ang[i]) * len[i];
        const double join_above = joins && i == 0 ? b.y - (hind ? 10.0 : 7.0) : kNever;
        // Below the root a soft crease marks where the leg meets the body.
        cv.fill(Capsule{a, b, rad[i], rad[i + 1]}, l, c, join_above, i == 0 ? root.y + rad[0] : 1e9);
        a = b;
    }
    // The paw: toes spread along the sole, ahead of the last segment's end.
    const Vec toe_dir = from_down(leg.foot + 90);
    cv.fill(Ellipse{a + toe_dir * 2.0, 5.6, 3.6, degrees_of(toe_dir)}, l, c);
}

void draw_tail(Canvas& cv, const Frame& f, const Pose& pose)
{
    Vec a = f.hip - f.forward * 14.0 + f.up * 9.0;
    double dir = 180.0 - pose.tail + pose.spine;
    const double len[3] = {15.0, 14.0, 13.0};
    const double rad[4] = {5.0, 4.0, 3.0, 1.4};
    for (int i = 0; i < 3; ++i) {
        const Vec b = a + from_forward(dir) * len[i];
        cv.fill(Capsule{a, b, rad[i], rad[i + 1]}, kTail, kOrange);
        a = b;
        dir -= pose.tail_curl;
    }
}

// The chest and the rump as ellipses, joined along the back and by a belly that
// tucks up towards the hips.
void draw_torso(Canvas& cv, const Frame& f, const Pose& pose)
{
    const Vec mid = lerp(f.hip, f.chest, 0.5) + f.up * (4.0 + 12.0 * pose.arch);
    cv.fill(Ellipse{f.chest + f.down * 4.0, 24.0, 21.5, pose.spine + 10}, kBody, kOrange);
    cv.fill(Ellipse{f.hip, 19.0, 16.0, pose.spine - 14.0 * pose.arch}, kBody, kOrange);
    cv.fill(Capsule{f.hip + f.up * 4.0, mid, 13.0, 12.0}, kBody, kOrange);
    cv.fill(Capsule{mid, f.chest + f.up * 4.0, 12.0, 16.0}, kBody, kOrange);
    cv.fill(Capsule{f.chest + f.down * 10.0, f.hip + f.up * 3.0, 12.0, 7.0}, kBody, kOrange);
}

struct Head {
    Vec skull, muzzle_dir, below, muzzle_tip;
};

Head draw_head(Canvas& cv, const Frame& f, const Pose& pose)
{
    Head h;
    const Vec neck_base = f.chest + f.forward * 10.0 + f.up * 8.0;
    h.skull = neck_base + from_forward(pose.neck) * 27.0;
    h.muzzle_dir = from_forward(-pose.head);
    h.below = from_forward(-pose.head - 90);
    h.muzzle_tip = h.skull + h.muzzle_dir * 21.0 + h.below * 2.0;
    const Vec jaw_dir = from_forward(-pose.head - 16);
    const Vec jaw_root = h.skull + h.muzzle_dir * 2.0 + h.below * 6.0;

    cv.fill(Capsule{neck_base, h.skull, 12.5, 9.0}, kBody, kOrange);
    // The open mouth: lower jaw dropped a little, the tongue out of its corner.
    cv.fill(Capsule{jaw_root, jaw_root + jaw_dir * 17.0, 4.6, 3.2}, kBody, kOrange);
    cv.fill(Capsule{jaw_root + jaw_dir * 4.0, h.muzzle_tip + h.below * 2.5, 3.0, 2.0}, kBody, kMouth);
    cv.fill(Ellipse{h.skull, 13.0, 11.0, -pose.head}, kBody, kOrange);
    cv.fill(Capsule{h.skull + h.muzzle_dir * 4.0 + h.below * 1.5, h.muzzle_tip, 7.5, 5.0}, kBody, kOrange);
    const Vec tongue = jaw_root + jaw_dir * 8.0 + h.below * 2.0;
    cv.fill(Capsule{tongue, tongue + from_forward(-pose.head - 110) * 4.0 + h.muzzle_dir * -5.0, 2.4, 2.6}, kTongue, kTonguePink);

    // The floppy ear hangs from the back of the skull and swings back in the wind.
    const Vec root = h.skull - h.muzzle_dir * 4.0 - h.below * 7.0;
    const Vec hang = from_down(-pose.ear + pose.head * 0.5);
    cv.fill(Ellipse{root + hang * 8.0, 10.0, 5.0, degrees_of(hang)}, kEar, kBrown);
    return h;
}

// Shading, stipple and outline need the whole silhouette, so they come last.
void finish(Canvas& cv, double leg_shade_below)
{
    Image& img = cv.colour;
    auto in = [&](int x, int y) { return cv.at(x, y) != kNone; };
    std::vector<std::uint8_t> out = img.pixels;
    static constexpr int kNeighbours[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (int y = 0; y < kScratchHeight; ++y)
        for (int x = 0; x < kFrameWidth; ++x) {
            const Layer l = cv.at(x, y);
            if (l == kNone)
                continue;
            std::uint8_t c = img.at(x, y);
            const bool leg = l == kNearFore || l == kNearHind;
            if (c == kOrange) {
                // Light from above and in front: undersides and the back edges of the legs in shade.
                if (!in(x, y + 3) || (l == kBody && cv.at(x, y + 3) < kBody))
                    c = kOrangeShade;
                else if (leg && !in(x - 2, y) && y > leg_shade_below)
                    c = kOrangeShade;
                else if ((x + y) % 2 == 0 && hash2(x, y, 77) % (in(x, y - 5) ? 9u : 3u) == 0)
                    c = kOrangeLight;  // lighter dots, densest along the top line
            } else if (c == kBrown && (!in(x, y + 2) || !in(x - 2, y))) {
                c = kBrownDark;
            } else if (c == kTonguePink && (!in(x, y + 2) || cv.at(x, y + 2) != l)) {
                c = kTongueDark;
            }
            // One dark pixel round the silhouette, and along the edge of a layer
            // that lies over another (a near leg over the body, the ear over the
            // head); where the top of a near leg merges into the body, a crease of shade.
            bool outline = false, crease = false;
            for (const auto& d : kNeighbours) {
                const Layer n = cv.at(x + d[0], y + d[1]);
                if (n == kNone || (n < l && !(n == kBody && cv.joins(x, y))))
                    outline = true;
                else if (n == kBody && l > kBody && cv.creases(x, y))
                    crease = true;
            }
            if (outline)
                c = kOutline;
            else if (crease)
                c = kOrangeShade;
            out[static_cast<std::size_t>(y) * kFrameWidth + x] = c;
        }
    img.pixels = std::move(out);
}

void draw_face(Canvas& cv, const Head& h, const Pose& pose)
{
    Image& img = cv.colour;
    cv.fill(Ellipse{h.muzzle_tip + h.muzzle_dir * 2.5 - h.below * 1.0, 3.6, 3.0, -pose.head}, kBody, kNose);
    const Vec eye = h.skull + h.muzzle_dir * 5.0 - h.below * 3.0;
    const int ex = static_cast<int>(eye.x), ey = static_cast<int>(eye.y);
    for (int dy = 0; dy < 3; ++dy)
        for (int dx = 0; dx < 3; ++dx)
            if (dx + dy < 4)
                img.set(ex + dx, ey + dy, kOutline);
    img.set(ex + 1, ey + 1, kEyeGlint);
    for (int dx = -1; dx < 3; ++dx)
        img.set(ex + dx, ey - 2, kOrangeShade);  // the brow
}

void draw_pose(Canvas& cv, const Pose& pose)
{
    Frame f;
    f.forward = from_forward(pose.spine);
    f.up = from_forward(pose.spine + 90);
    f.down = f.up * -1.0;
    f.chest = {178.0 + pose.shift, static_cast<double>(kChestRow)};
    f.hip = f.chest - f.forward * (72.0 - 16.0 * pose.arch);

    const Vec shoulder = f.chest + f.forward * 5.0 + f.down * 7.0;
    const Vec hip_joint = f.hip + f.forward * 3.0 + f.down * 3.0;
    const Vec far_side{3.0, -2.0};

    // Far side first, in brown.
    draw_leg(cv, hip_joint + far_side, pose.far_hind, true, kFarHind, kBrown, false);
    draw_leg(cv, shoulder + far_side, pose.far_fore, false, kFarFore, kBrown, false);
    draw_tail(cv, f, pose);
    draw_torso(cv, f, pose);
    const Head head = draw_head(cv, f, pose);
    // Near side over the body.
    draw_leg(cv, hip_joint, pose.near_hind, true, kNearHind, kOrange, true);
    draw_leg(cv, shoulder, pose.near_fore, false, kNearFore, kOrange, true);
    finish(cv, shoulder.y + 8.0);
    draw_face(cv, head, pose);
}

}  // namespace

Strip draw_strip()
{
    Strip strip{Image(kFrameWidth, kFrameHeight * kFrameCount, kWhite),
                std::vector<bool>(static_cast<std::size_t>(kFrameWidth) * kFrameHeight * kFrameCount, false)};
    std::string misplaced;
    for (int k = 0; k < kFrameCount; ++k) {
        Canvas cv;
        draw_pose(cv, kPoses[k]);
        int lowest = -1, top = kScratchHeight, left = kFrameWidth, right = -1;
        for (int y = 0; y < kScratchHeight; ++y)
            for (int x = 0; x < kFrameWidth; ++x)
                if (cv.at(x, y) != kNone) {
                    lowest = std::max(lowest, y);
                    top = std::min(top, y);
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        // Set a pose with a paw down on the ground; lift an airborne one by its rise.
        const int shift = kPoses[k].rise > 0 ? kStanceChestRow - static_cast<int>(kPoses[k].rise) - kChestRow
                                             : kFigureBottom - lowest;
        if (top + shift < kFigureTop || left < kFigureLeft || right > kFigureRight)
            misplaced += " frame " + std::to_string(k) + ": rows " + std::to_string(top + shift) + "-" +
                         std::to_string(lowest + shift) + ", columns " + std::to_string(left) + "-" +
                         std::to_string(right) + ";";
        for (int y = 0; y < kFrameHeight; ++y) {
            const int sy = y - shift;
            if (sy < 0 || sy >= kScratchHeight)
                continue;
            for (int x = 0; x < kFrameWidth; ++x) {
                const int dy = k * kFrameHeight + y;
                strip.pixels.at(x, dy) = cv.colour.at(x, sy);
                strip.figure[static_cast<std::size_t>(dy) * kFrameWidth + x] =
                    cv.at(x, sy) != kNone || cv.colour.at(x, sy) != kWhite;
            }
        }
    }
    if (!misplaced.empty())
        throw std::runtime_error("figures leave their cells:" + misplaced);
    return strip;
}

}  // namespace gen
