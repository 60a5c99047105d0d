// The running dog: seven poses of a rotary gallop, each built from a small
// skeleton (spine, neck and head, tail, four legs of three segments) whose
// joint angles are keyframed per frame, then shaded, stippled and outlined.
#include <array>
#include <cstdio>
#include <functional>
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
constexpr std::uint8_t kCream = cube(5, 4, 2);
constexpr std::uint8_t kBrown = cube(2, 1, 0);
constexpr std::uint8_t kBrownDark = cube(1, 0, 0);
constexpr std::uint8_t kEyeGlint = cube(5, 5, 4);
constexpr std::uint8_t kWhite = kCubeWhite;

// The ground: the lowest row a standing paw reaches.
constexpr int kGroundRow = kFigureBottom;

// Angles of one leg's three segments, in degrees from straight down, positive
// towards the front (the dog faces +x).
struct Leg {
    double upper, lower, foot;
};

struct Pose {
    double lift;       // rows between the lowest paw and the ground (0: a paw is down)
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
    {9, 0, 0, 0.0, 14, 14, 60, 8, 4,
     {62, 82, 100}, {52, 74, 96}, {-48, -78, -104}, {-38, -70, -96}},
    // 1: the trailing fore foot down, the lead one landing under the chin;
    //    hind legs swinging forward, bent at the hock.
    {0, 4, 4, 0.3, 26, 8, 40, 14, 6,
     {22, 12, 4}, {-4, -12, -2}, {-4, -62, -12}, {-18, -78, -34}},
    // 2: both fore feet down under the chest, pushing back; hind legs under the belly.
    {0, 6, 6, 0.65, 28, 2, 28, 18, 8,
     {-14, -22, -30}, {-34, -44, -64}, {28, -36, 12}, {16, -52, -4}},
    // 3: gathered suspension: forelegs folded back, hind feet reaching past them.
    {6, 4, 2, 1.0, 34, -2, 20, 26, 10,
     {-22, -78, -128}, {-34, -92, -140}, {56, -8, 30}, {46, -20, 20}},
    // 4: the lead hind foot lands well forward; forelegs swinging forward, bent.
    {0, 2, -2, 0.7, 32, 4, 26, 20, 8,
     {14, -36, -70}, {2, -52, -92}, {42, 4, 8}, {30, -22, 4}},
    // 5: both hind feet down and pushing back; forelegs reaching forward.
    {0, 0, -4, 0.35, 24, 8, 40, 14, 6,
     {44, 30, 18}, {30, 6, -16}, {10, -24, -8}, {-8, -44, -30}},
    // 6: push-off, hind legs stretched behind; forelegs reaching far forward.
    {4, 0, -2, 0.1, 18, 12, 52, 10, 4,
     {58, 64, 72}, {46, 52, 62}, {-28, -60, -86}, {-16, -48, -74}},
}};

// Drawing layers, back to front. A layer's edge against an earlier one is
// outlined (an inner contour), except where noted below.
enum Layer : std::int8_t { kNone = -1, kFarHind, kFarFore, kTail, kBody, kEar, kNearHind, kNearFore };

constexpr int kScratchHeight = 260;  // room to draw a pose before it is set on the ground

struct Canvas {
    Image colour{kFrameWidth, kScratchHeight, kWhite};
    std::vector<std::int8_t> layer = std::vector<std::int8_t>(static_cast<std::size_t>(kFrameWidth) * kScratchHeight, kNone);
    // Pixels of a layer that join the body without a contour (the top of a near thigh or upper arm).
    std::vector<bool> blend = std::vector<bool>(static_cast<std::size_t>(kFrameWidth) * kScratchHeight, false);

    std::size_t index(int x, int y) const { return static_cast<std::size_t>(y) * kFrameWidth + x; }
    Layer at(int x, int y) const { return colour.contains(x, y) ? Layer(layer[index(x, y)]) : kNone; }

    template <class Shape>
    void fill(const Shape& shape, Layer l, std::uint8_t c, double blend_above = 1e9)
    {
        for (int y = 0; y < kScratchHeight; ++y)
            for (int x = 0; x < kFrameWidth; ++x) {
                const Vec p{x + 0.5, y + 0.5};
                if (shape.depth(p) > 0)
                    continue;
                colour.at(x, y) = c;
                layer[index(x, y)] = l;
                blend[index(x, y)] = p.y < blend_above;
            }
    }
};

double degrees_of(Vec v) { return std::atan2(-v.y, v.x) * 180.0 / kPi; }

struct Joints {
    Vec chest, hip, forward, up, down;
};

// One leg: three tapered segments and a paw at the end. Returns the paw's centre.
Vec draw_leg(Canvas& cv, Vec root, const Leg& leg, bool hind, Layer l, std::uint8_t c, double blend_above)
{
    const double len[3] = {hind ? 28.0 : 25.0, hind ? 27.0 : 25.0, hind ? 16.0 : 11.0};
    const double rad[4] = {hind ? 12.5 : 8.5, hind ? 6.0 : 5.5, 4.3, 4.0};
    const double ang[3] = {leg.upper, leg.lower, leg.foot};
    Vec a = root;
    for (int i = 0; i < 3; ++i) {
        const Vec b = a + from_down(ang[i]) * len[i];
        cv.fill(Capsule{a, b, rad[i], rad[i + 1]}, l, c, i == 0 ? blend_above : -1e9);
        a = b;
    }
    // The paw: toes spread along the sole, ahead of the last segment's end.
    const Vec toe_dir = from_down(leg.foot + 90);
    const Vec paw = a + toe_dir * 2.0;
    cv.fill(Ellipse{paw, 6.0, 4.0, degrees_of(toe_dir)}, l, c, -1e9);
    return paw;
}

void draw_pose(Canvas& cv, const Pose& pose)
{
    Joints j;
    j.forward = from_forward(pose.spine);
    j.up = from_forward(pose.spine + 90);
    j.down = j.up * -1.0;
    j.chest = {176.0 + pose.shift, 92.0};
    const double spine_len = 72.0 - 16.0 * pose.arch;
    j.hip = j.chest - j.forward * spine_len;

    const Vec shoulder = j.chest + j.forward * 5.0 + j.down * 7.0;
    const Vec hip_joint = j.hip + j.forward * 3.0 + j.down * 3.0;
    const Vec far_offset{3.0, -2.0};

    // Far side first, in brown.
    draw_leg(cv, hip_joint + far_offset, pose.far_hind, true, kFarHind, kBrown, -1e9);
    draw_leg(cv, shoulder + far_offset, pose.far_fore, false, kFarFore, kBrown, -1e9);

    // Tail: three segments streaming back, each bending a little further up.
    {
        Vec a = j.hip - j.forward * 15.0 + j.up * 9.0;
        double dir = 180.0 - pose.tail + pose.spine;
        const double len[3] = {15.0, 14.0, 13.0};
        const double rad[4] = {5.5, 4.5, 3.3, 1.6};
        for (int i = 0; i < 3; ++i) {
            const Vec b = a + from_forward(dir) * len[i];
            cv.fill(Capsule{a, b, rad[i], rad[i + 1]}, kTail, kOrange);
            a = b;
            dir -= pose.tail_curl;
        }
    }

    // Torso: the chest and the rump as ellipses, joined along the back and the belly.
    const Vec mid = lerp(j.hip, j.chest, 0.5) + j.up * (4.0 + 8.0 * pose.arch);
    cv.fill(Ellipse{j.chest + j.down * 3.0, 26.0, 23.0, pose.spine + 8}, kBody, kOrange);
    cv.fill(Ellipse{j.hip, 21.0, 18.0, pose.spine - 12.0 * pose.arch}, kBody, kOrange);
    cv.fill(Capsule{j.hip + j.up * 5.0, mid, 15.0, 14.0}, kBody, kOrange);
    cv.fill(Capsule{mid, j.chest + j.up * 4.0, 14.0, 18.0}, kBody, kOrange);
    cv.fill(Capsule{j.chest + j.down * 10.0, j.hip + j.down * 3.0, 13.0, 10.0}, kBody, kOrange);

    // Neck and head.
    const Vec neck_base = j.chest + j.forward * 12.0 + j.up * 8.0;
    const Vec neck_dir = from_forward(pose.neck);
    const Vec skull = neck_base + neck_dir * 24.0;
    const Vec muzzle_dir = from_forward(-pose.head);
    const Vec below = from_forward(-pose.head - 90);
    cv.fill(Capsule{neck_base, skull, 13.0, 9.5}, kBody, kOrange);
    cv.fill(Ellipse{skull, 13.5, 11.5, -pose.head}, kBody, kOrange);
    const Vec muzzle_tip = skull + muzzle_dir * 22.0 + below * 3.0;
    cv.fill(Capsule{skull + muzzle_dir * 4.0 + below * 3.0, muzzle_tip, 8.0, 6.0}, kBody, kOrange);

    // The floppy ear hangs from the back of the skull and swings back in the wind.
    {
        const Vec root = skull - muzzle_dir * 4.0 + below * -8.0;
        const Vec hang = from_down(-pose.ear + pose.head * 0.5);
        cv.fill(Ellipse{root + hang * 8.0, 10.0, 5.0, degrees_of(hang)}, kEar, kBrown);
    }

    // Near side over the body.
    draw_leg(cv, hip_joint, pose.near_hind, true, kNearHind, kOrange, hip_joint.y + 4.0);
    draw_leg(cv, shoulder, pose.near_fore, false, kNearFore, kOrange, shoulder.y + 2.0);

    // Shading, stipple and outline need the whole silhouette, so they come after.
    Image& img = cv.colour;
    auto in = [&](int x, int y) { return cv.at(x, y) != kNone; };
    std::vector<std::uint8_t> out = img.pixels;
    for (int y = 0; y < kScratchHeight; ++y)
        for (int x = 0; x < kFrameWidth; ++x) {
            const Layer l = cv.at(x, y);
            if (l == kNone)
                continue;
            std::uint8_t c = img.at(x, y);
            const bool orange = c == kOrange;
            // Light from above: the underside and the back edge of the legs are in shade.
            if (orange && (!in(x, y + 3) || (l == kBody && cv.at(x, y + 3) < l)))
                c = kOrangeShade;
            else if (orange && (l == kNearFore || l == kNearHind) && !in(x - 2, y) && y > shoulder.y + 8)
                c = kOrangeShade;
            else if (c == kBrown && (!in(x, y + 2) || !in(x - 2, y)))
                c = kBrownDark;
            else if (orange) {
                // Lighter dots, densest along the top line of the back.
                const bool near_top = !in(x, y - 5);
                const std::uint32_t one_in = near_top ? 3 : 9;
                if ((x + y) % 2 == 0 && hash2(x, y, 77) % one_in == 0)
                    c = kOrangeLight;
            }
            // One dark pixel round the silhouette, and along the edge of a
            // layer that lies over another (a near leg over the body).
            bool edge = false;
            static constexpr int kN[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            for (const auto& d : kN) {
                const Layer n = cv.at(x + d[0], y + d[1]);
                if (n == kNone)
                    edge = true;
                else if (n < l && !(n == kBody && cv.blend[cv.index(x, y)]) && !(l == kBody && n == kTail && false))
                    edge = true;
            }
            if (edge)
                c = kOutline;
            out[cv.index(x, y)] = c;
        }
    img.pixels = out;

    // Face: the dark nose tip, the eye with a glint, the line of the mouth.
    cv.fill(Ellipse{muzzle_tip + muzzle_dir * 3.0 + below * -1.5, 3.6, 3.0, -pose.head}, kBody, kNose);
    const Vec eye = skull + muzzle_dir * 4.5 + below * -3.5;
    for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx)
            img.set(static_cast<int>(eye.x) + dx, static_cast<int>(eye.y) + dy, kOutline);
    img.set(static_cast<int>(eye.x) + 1, static_cast<int>(eye.y), kEyeGlint);
    for (double t = 0.15; t <= 1.0; t += 0.05) {
        const Vec m = lerp(skull + muzzle_dir * 6.0 + below * 6.0, muzzle_tip + below * 2.5, t);
        img.set(static_cast<int>(m.x), static_cast<int>(m.y), kOutline);
    }
    (void)kCream;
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
        // Set the pose on the ground, or above it by its lift.
        const int shift = kGroundRow - static_cast<int>(kPoses[k].lift) - lowest;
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
