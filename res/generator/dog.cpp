// The running dog: seven poses of a rotary gallop, each built from a small
// skeleton (spine, neck and head, tail, four legs of three segments). The body
// and the paws are keyframed per frame and the legs solved to reach the paws;
// a paw on the ground stays put on it from frame to frame. Then the figure is
// shaded, its small holes closed, and outlined.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <array>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "assets.h"
#include "shapes.h"

namespace gen {
namespace {

constexpr std::uint8_t kOutline = cube(0, 0, 0);
constexpr std::uint8_t kNose = cube(0, 0, 0);
constexpr std::uint8_t kOrange = cube(4, 2, 0);
constexpr std::uint8_t kOrangeShade = cube(3, 1, 0);
// The far legs a dark red-brown, the coat on the side away from the light,
// standing off the fence and its dark posts; their back edges darker still.
constexpr std::uint8_t kBrown = cube(2, 0, 0);
constexpr std::uint8_t kBrownDark = cube(1, 0, 0);
constexpr std::uint8_t kEarBrown = cube(2, 1, 0);
constexpr std::uint8_t kEarShade = cube(1, 0, 0);
constexpr std::uint8_t kMouth = cube(1, 0, 0);
constexpr std::uint8_t kTonguePink = cube(5, 2, 2);
constexpr std::uint8_t kTongueDark = cube(4, 1, 1);
constexpr std::uint8_t kEyeGlint = cube(5, 5, 4);
constexpr std::uint8_t kWhite = kCubeWhite;

// How a leg in the air is held: each segment's angle in degrees from straight
// down, positive towards the front (the dog faces +x), from the upper leg
// (shoulder to elbow, hip to stifle) through the lower leg to the lowest one
// (wrist or hock to paw). A leg on the ground takes its paw from its contact
// instead and solves the two upper segments to reach it.
struct Leg {
    double upper, lower, foot;
    bool hidden = false;  // wholly behind the near legs and the body: not drawn at all
};

struct Pose {
    Vec chest;         // the chest's centre in the frame
    double spine;      // degrees the hip-to-chest line rises towards the front
    double arch;       // 0: back long and flat .. 1: most arched, hips drawn in
    Vec skull;         // the skull's centre: the head travels a little against the body's surge
    double head;       // degrees the muzzle points below horizontal
    double ear;        // degrees the ear swings back from hanging
    double tail;       // degrees above straight back of the tail's root
    double tail_curl;  // degrees each tail segment bends further up
    Leg near_fore, far_fore, near_hind, far_hind;
};

enum Limb { kLimbNearFore, kLimbFarFore, kLimbNearHind, kLimbFarHind };

// A paw on the ground: it lands at `paw_x` in frame `first` and stays put on
// the ground for `frames` frames, so it moves back with the ground, one
// backdrop step a frame. The lowest joint (pastern or hock to paw) starts at
// `foot` degrees and turns by `foot_step` a frame as the body passes over.
struct Contact {
    Limb limb;
    int first, frames;
    double paw_x, foot, foot_step;
};

constexpr int kGroundStep = 20;    // columns the backdrop moves in a tick
constexpr double kPawRow = 142.4;  // a planted paw's centre: its lowest pixels on row 145

// Frame 0 stretched out, 1 to 3 gathering up, 4 to 6 stretching out again.
// Footfalls go round the body (a rotary gallop): near hind, far hind, far fore,
// near fore. The far fore and the near hind are the trailing legs, landing first;
// the near fore and the far hind lead.
constexpr Leg kDown{};  // a leg whose paw is on the ground: see kContacts

constexpr std::array<Pose, kFrameCount> kPoses = {{
    // 0: extended suspension, the flattest and longest; head low and forward, ear blown back.
    {{180, 73}, -1, 0.0, {217, 61}, 12, 70, 4, 9, {30, 93, 60}, {-8, 67, 50}, {-42, -82, -40}, {-20, -72, -35}},
    // 1: the trailing (far) fore foot lands under the chest, the lead one still reaching ahead;
    //    hind legs swinging forward, folded at the hock.
    {{176, 82}, -4, 0.25, {212, 69}, 12, 52, 8, 11, {30, 55, 55}, kDown, {40, -55, -25}, {20, -62, -35}},
    // 2: both fore feet down, the lead one under the shoulder, the trailing one pushing
    //    back; one hind leg reaching under the belly, the other still folded behind.
    {{175, 83}, -2, 0.6, {210, 68}, 9, 34, 13, 13, kDown, kDown, {50, -45, 30}, {35, -60, -10}},
    // 3: gathered suspension: forelegs folded back under the chest, hind legs reaching
    //    forward under the belly past them, each far leg hidden behind its near one.
    {{178, 72},
     5,
     0.8,
     {212, 59},
     6,
     18,
     19,
     15,
     {-35, -30, -110},
     {-35, -30, -110, true},
     {50, 30, 75},
     {50, 30, 75, true}},
    // 4: the trailing hind foot lands well forward; forelegs swinging forward, bent.
    {{176, 78}, 6, 0.75, {213, 59}, 0, 24, 18, 14, {-39, 46, -80}, {-12, 62, 15}, kDown, {85, 8, 45}},
    // 5: both hind feet down and pushing back; forelegs reaching forward.
    {{176, 80}, 3, 0.45, {215, 60}, 4, 42, 12, 12, {-45, 40, -10}, {0, 85, 55}, kDown, kDown},
    // 6: push-off on the lead hind; the trailing one stretched behind, forelegs reaching far forward.
    {{184, 75}, 2, 0.15, {218, 61}, 9, 60, 7, 10, {-10, 75, 40}, {15, 95, 70}, {-5, -70, -60}, kDown},
}};

constexpr Contact kContacts[] = {
    {kLimbFarFore, 1, 2, 177, 30, -24},
    {kLimbNearFore, 2, 1, 188, 30, 0},
    {kLimbNearHind, 4, 2, 142, 34, -6},
    {kLimbFarHind, 5, 2, 138, 24, -12},
};

// The contact that holds this limb on the ground in frame `k`, if any.
const Contact* planted(Limb limb, int k)
{
    for (const Contact& c : kContacts)
        if (c.limb == limb && k >= c.first && k < c.first + c.frames)
            return &c;
    return nullptr;
}

// Drawing layers, back to front. Where a layer lies over an earlier one its
// edge is outlined (an inner contour), unless the pixel is marked as joining.
enum Layer : std::int8_t { kNone = -1, kFarHind, kFarFore, kTail, kBody, kTongue, kEar, kNearHind, kNearFore };

constexpr double kNever = -1e9;  // a "joins above this row" that no pixel meets

class Canvas {
public:
    Image colour{kFrameWidth, kFrameHeight, kWhite};

    Layer at(int x, int y) const { return colour.contains(x, y) ? Layer(layer_[index(x, y)]) : kNone; }
    bool joins(int x, int y) const { return join_[index(x, y)]; }
    bool fades(int x, int y) const { return fade_[index(x, y)]; }

    // Paints the shape's pixels in colour `c` on layer `l`. Pixels above the row
    // `join_above` merge into the body beneath without a contour line, and the
    // few rows below them start that line in shade, so it does not end in a spur.
    template <class Shape>
    void fill(const Shape& shape, Layer l, std::uint8_t c, double join_above = kNever)
    {
        for (int y = 0; y < kFrameHeight; ++y)
            for (int x = 0; x < kFrameWidth; ++x) {
                const Vec p{x + 0.5, y + 0.5};
                if (shape.depth(p) > 0)
                    continue;
                paint(x, y, l, c);
                join_[index(x, y)] = p.y < join_above;
                fade_[index(x, y)] = p.y < join_above + kFadeRows;
            }
    }

    void paint(int x, int y, Layer l, std::uint8_t c)
    {
        colour.at(x, y) = c;
        layer_[index(x, y)] = l;
    }

private:
    static std::size_t index(int x, int y) { return static_cast<std::size_t>(y) * kFrameWidth + x; }
    std::vector<std::int8_t> layer_ =
        std::vector<std::int8_t>(static_cast<std::size_t>(kFrameWidth) * kFrameHeight, kNone);
    static constexpr double kFadeRows = 3.0;
    std::vector<bool> join_ = std::vector<bool>(static_cast<std::size_t>(kFrameWidth) * kFrameHeight, false);
    std::vector<bool> fade_ = std::vector<bool>(static_cast<std::size_t>(kFrameWidth) * kFrameHeight, false);
};

double degrees_of(Vec v)
{
    return std::atan2(-v.y, v.x) * 180.0 / kPi;
}

// The skeleton's frame of reference for one pose.
struct Frame {
    Vec chest, hip;
    Vec forward, up, down;  // along the spine, and across it
};

// The middle joint of a two-segment limb from `root` to `end`: on the front
// side of the line between them for `bend` +1 (a stifle), the back side for -1
// (an elbow). A limb that cannot reach is a mistake in the poses.
Vec solve_joint(Vec root, Vec end, double l1, double l2, double bend)
{
    const Vec d = end - root;
    const double dist = length(d);
    if (dist > l1 + l2 - 0.5 || dist < std::abs(l1 - l2) + 0.5)
        throw std::runtime_error("cannot reach: " + std::to_string(dist) + " for " + std::to_string(l1 + l2));
    const Vec u = d * (1.0 / dist);
    const Vec across{u.y, -u.x};  // the front side of a limb that points down
    const double along = (l1 * l1 - l2 * l2 + dist * dist) / (2.0 * dist);
    return root + u * along + across * (bend * std::sqrt(l1 * l1 - along * along));
}

// One leg: three tapered segments and a paw at the end, held at the pose's
// angles, or for a planted leg the upper two solved to reach its paw on the
// ground. With `joins`, the top of the leg merges into the body.
struct Joints {
    Vec at[4];  // the root (shoulder or hip), the middle joint, the lowest joint, the paw
    Vec toes;   // the way the toes point from the paw
};

Joints draw_leg(Canvas& cv, Vec root, const Leg& leg, const Contact* contact, int k, bool hind, Layer l, std::uint8_t c,
                bool joins)
{
    const double len[3] = {hind ? 27.0 : 25.0, hind ? 27.0 : 26.0, hind ? 16.0 : 11.0};
    const double rad[4] = {hind ? 12.0 : 7.5, hind ? 6.5 : 5.2, 3.1, 3.0};
    Vec joint[4] = {root};
    double foot = leg.foot;
    if (contact) {
        const int step = k - contact->first;
        joint[3] = {contact->paw_x - 2.0 - kGroundStep * step, kPawRow};
        foot = contact->foot + contact->foot_step * step;
        joint[2] = joint[3] - from_down(foot) * len[2];
        try {
            joint[1] = solve_joint(root, joint[2], len[0], len[1], hind ? 1.0 : -1.0);
        } catch (const std::runtime_error& e) {
            throw std::runtime_error("frame " + std::to_string(k) + ", leg " + std::to_string(l) + " " + e.what());
        }
    } else {
        joint[1] = root + from_down(leg.upper) * len[0];
        joint[2] = joint[1] + from_down(leg.lower) * len[1];
        joint[3] = joint[2] + from_down(foot) * len[2];
    }
    // A paw on the ground lies flat. In the air a forepaw hangs forward and down
    // from the wrist, pads underneath, however far the leg reaches; a hind paw
    // reaching forward hangs down from the hock's line, so it shows as a paw and
    // not the end of a tube; a folded one and a hind paw trailing behind are held
    // square to the pastern.
    const Vec toe_dir = contact                 ? Vec{1, 0}
                        : !hind && foot > -20.0 ? from_down(std::clamp(foot * 0.55, 15.0, 55.0))
                        : hind && foot > 20.0   ? from_down(foot - 35.0)
                                                : from_down(std::min(foot + 90, 80.0));
    // A near thigh merges into the flank down to a little above the stifle and
    // the shin's top with it, so the thigh's lower edge shows against the body;
    // a near foreleg merges down to a little above its elbow, or, folded back
    // under the chest, the upper arm wholly and the forearm's top with it, so
    // that no contour of it crosses the chest.
    const bool folded = !hind && !contact && leg.lower < -20.0;
    const double merge[3] = {hind     ? joint[0].y + 0.45 * (joint[1].y - joint[0].y)
                             : folded ? 1e9
                                      : joint[1].y - 7.0,
                             hind || folded ? joint[1].y + 2.0 : kNever, kNever};
    if (!leg.hidden) {
        for (int i = 0; i < 3; ++i)
            cv.fill(Capsule{joint[i], joint[i + 1], rad[i], rad[i + 1]}, l, c, joins ? merge[i] : kNever);
        // The point of the elbow or of the hock: a knob on the outside of the joint's
        // bend (behind the leg when it is straight), so the joint reads as a joint.
        const int j = hind ? 2 : 1;
        const Vec up_leg = joint[j - 1] - joint[j], down_leg = joint[j + 1] - joint[j];
        Vec out = up_leg * (-1.0 / length(up_leg)) + down_leg * (-1.0 / length(down_leg));
        if (length(out) < 0.35) {
            const Vec along = down_leg * (1.0 / length(down_leg));
            out = along.y > 0 ? Vec{-along.y, along.x} : Vec{along.y, -along.x};
        }
        out = out * (1.0 / length(out));
        cv.fill(Ellipse{joint[j] + out * 1.2, rad[j] + 0.3, rad[j] + 0.3, 0}, l, c, joins ? merge[j] : kNever);
        // The paw: toes spread along the sole, ahead of the last segment's end.
        cv.fill(Ellipse{joint[3] + toe_dir * 2.0, 5.6, 3.6, degrees_of(toe_dir)}, l, c);
    }
    return {{joint[0], joint[1], joint[2], joint[3]}, toe_dir};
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
    cv.fill(Ellipse{f.hip + f.up * 2.0, 18.0, 14.0, pose.spine - 14.0 * pose.arch}, kBody, kOrange);
    cv.fill(Capsule{f.hip + f.up * 4.0, mid, 13.0, 12.0}, kBody, kOrange);
    cv.fill(Capsule{mid, f.chest + f.up * 4.0, 12.0, 16.0}, kBody, kOrange);
    cv.fill(Capsule{f.chest + f.down * 10.0, lerp(f.chest, f.hip, 0.6) + f.up * 1.0, 12.0, 7.0}, kBody, kOrange);
}

struct Head {
    Vec skull, muzzle_dir, below, muzzle_tip;
};

Head draw_head(Canvas& cv, const Frame& f, const Pose& pose)
{
    Head h;
    // The neck takes up the body's bob and surge, so the head travels steadily.
    const Vec neck_base = f.chest + f.forward * 10.0 + f.up * 8.0;
    h.skull = pose.skull;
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
    cv.fill(Capsule{tongue, tongue + from_forward(-pose.head - 110) * 4.0 + h.muzzle_dir * -5.0, 2.4, 2.6}, kTongue,
            kTonguePink);

    // The floppy ear hangs from the back of the skull and swings back in the wind.
    const Vec root = h.skull - h.muzzle_dir * 4.0 - h.below * 7.0;
    const Vec hang = from_down(-pose.ear + pose.head * 0.5);
    cv.fill(Ellipse{root + hang * 8.0, 10.0, 5.0, degrees_of(hang)}, kEar, kEarBrown);
    return h;
}

// Shading and outline need the whole silhouette, so they come last. The coat is
// left plain: light hairs drawn per pose would shimmer as the poses change.
void finish(Canvas& cv, double leg_shade_below)
{
    Image& img = cv.colour;
    auto in = [&](int x, int y) { return cv.at(x, y) != kNone; };
    std::vector<std::uint8_t> out = img.pixels;
    static constexpr int kNeighbours[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (int y = 0; y < kFrameHeight; ++y)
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
            } else if (c == kBrown) {
                if (!in(x, y + 2) || !in(x - 2, y))
                    c = kBrownDark;
            } else if (c == kEarBrown) {
                if (!in(x, y + 2) || cv.at(x, y + 2) != kEar)
                    c = kEarShade;
            } else if (c == kTonguePink && (!in(x, y + 2) || cv.at(x, y + 2) != l)) {
                c = kTongueDark;
            }
            // One dark pixel round the silhouette, and along the edge of a layer
            // that lies over another (a near leg over the body, the ear over the
            // head); where the top of a near leg merges into the body, no line.
            bool outline = false, soft = false;
            for (const auto& d : kNeighbours) {
                const Layer n = cv.at(x + d[0], y + d[1]);
                if (n == kNone || (n < l && n != kBody && !(l == kBody && n == kTail)))
                    outline = true;  // the tail grows out of the rump without a seam
                else if (n < l && !cv.joins(x, y))
                    (cv.fades(x, y) ? soft : outline) = true;
            }
            if (outline)
                c = kOutline;
            else if (soft)
                c = kOrangeShade;
            out[static_cast<std::size_t>(y) * kFrameWidth + x] = c;
        }
    img.pixels = std::move(out);
}

// Closes the small holes that a pose leaves inside the silhouette (between a
// leg and the belly, at the jaw): through them the fence would show as specks.
// A hole is kept only when it is wide enough to read as a gap, holding a square
// of kOpenGap pixels; a closed one becomes body, before the outline is drawn, so
// that no ring of outline marks where it was.
constexpr int kOpenGap = 6;

void fill_small_gaps(Canvas& cv)
{
    const int w = kFrameWidth, h = kFrameHeight;
    std::vector<int> region(static_cast<std::size_t>(w) * h, -1);  // -2: outside
    auto idx = [&](int x, int y) { return static_cast<std::size_t>(y) * w + x; };
    std::vector<std::pair<int, int>> stack;
    auto flood = [&](int x0, int y0, int id, std::vector<std::pair<int, int>>* cells) {
        stack.assign(1, {x0, y0});
        region[idx(x0, y0)] = id;
        while (!stack.empty()) {
            const auto [x, y] = stack.back();
            stack.pop_back();
            if (cells)
                cells->push_back({x, y});
            for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                const int nx = x + dx, ny = y + dy;
                if (nx < 0 || ny < 0 || nx >= w || ny >= h || region[idx(nx, ny)] != -1 || cv.at(nx, ny) != kNone)
                    continue;
                region[idx(nx, ny)] = id;
                stack.push_back({nx, ny});
            }
        }
    };
    for (int x = 0; x < w; ++x)
        for (int y : {0, h - 1})
            if (region[idx(x, y)] == -1 && cv.at(x, y) == kNone)
                flood(x, y, -2, nullptr);
    for (int y = 0; y < h; ++y)
        for (int x : {0, w - 1})
            if (region[idx(x, y)] == -1 && cv.at(x, y) == kNone)
                flood(x, y, -2, nullptr);
    int next = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (region[idx(x, y)] != -1 || cv.at(x, y) != kNone)
                continue;
            std::vector<std::pair<int, int>> cells;
            const int id = next++;
            flood(x, y, id, &cells);
            auto hole = [&](int px, int py) {
                return px >= 0 && py >= 0 && px < w && py < h && region[idx(px, py)] == id;
            };
            bool open = false;
            for (const auto& [cx, cy] : cells) {
                bool square = true;
                for (int dy = 0; dy < kOpenGap && square; ++dy)
                    for (int dx = 0; dx < kOpenGap && square; ++dx)
                        square = hole(cx + dx, cy + dy);
                if (square) {
                    open = true;
                    break;
                }
            }
            if (!open)
                for (const auto& [cx, cy] : cells)
                    cv.paint(cx, cy, kBody, kOrange);
        }
}

// A far leg seen only in a sliver between the body and the near legs reads as
// a loose flap: such slivers, too small to read as part of the leg, become body.
constexpr int kLeastFarPiece = 20;

void hide_far_slivers(Canvas& cv)
{
    const int w = kFrameWidth, h = kFrameHeight;
    std::vector<bool> seen(static_cast<std::size_t>(w) * h, false);
    auto idx = [&](int x, int y) { return static_cast<std::size_t>(y) * w + x; };
    for (int y0 = 0; y0 < h; ++y0)
        for (int x0 = 0; x0 < w; ++x0) {
            const Layer l = cv.at(x0, y0);
            if (seen[idx(x0, y0)] || (l != kFarHind && l != kFarFore))
                continue;
            std::vector<std::pair<int, int>> piece{{x0, y0}};
            seen[idx(x0, y0)] = true;
            for (std::size_t i = 0; i < piece.size(); ++i)
                for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                    const int nx = piece[i].first + dx, ny = piece[i].second + dy;
                    if (cv.at(nx, ny) == l && !seen[idx(nx, ny)]) {
                        seen[idx(nx, ny)] = true;
                        piece.push_back({nx, ny});
                    }
                }
            if (piece.size() < kLeastFarPiece)
                for (const auto& [x, y] : piece)
                    cv.paint(x, y, kBody, kOrange);
        }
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

// A paw's toes parted by one dark pixel from its upper edge, so that it reads
// as a paw and not the rounded end of a leg.
void split_toes(Canvas& cv, const Joints& leg)
{
    const Vec toes = leg.toes, top{toes.y, -toes.x};
    const Vec at = leg.at[3] + toes * 3.5 + top * 1.5;
    const int x = static_cast<int>(std::floor(at.x)), y = static_cast<int>(std::floor(at.y));
    const Vec out = at + top;
    const int ox = static_cast<int>(std::floor(out.x)), oy = static_cast<int>(std::floor(out.y));
    Image& img = cv.colour;
    if (cv.at(x, y) != kNone && cv.at(x, y) == cv.at(ox, oy) && img.at(ox, oy) == kOutline && img.at(x, y) != kOutline)
        img.at(x, y) = kOutline;
}

// One frame's skeleton as text: the chest, the spine's direction (degrees above
// +x) and length, and each leg's four joints with whether it is on the ground
// and the way its toes point.
std::string describe_skeleton(int k, const Frame& f, const Joints (&legs)[4], const bool (&down)[4])
{
    static constexpr const char* kNames[4] = {"far_hind", "far_fore", "near_hind", "near_fore"};
    auto num = [](double v) {
        char b[32];
        std::snprintf(b, sizeof b, "%.2f", v);
        return std::string(b);
    };
    std::string s = "frame " + std::to_string(k) + " chest " + num(f.chest.x) + " " + num(f.chest.y) + " spine " +
                    num(degrees_of(f.forward)) + " " + num(length(f.chest - f.hip));
    for (int i = 0; i < 4; ++i) {
        s += std::string(" ") + kNames[i] + (down[i] ? " down" : " air");
        for (const Vec& j : legs[i].at)
            s += " " + num(j.x) + " " + num(j.y);
        s += " toes " + num(legs[i].toes.x) + " " + num(legs[i].toes.y);
    }
    return s;
}

// One frame's figure before its finish: its shapes, skeleton and face.
struct Drawn {
    Canvas cv;
    Frame f;
    Head head;
    double leg_shade_below;
    Joints legs[4];  // far hind, far fore, near hind, near fore
    std::string skeleton;
};

void draw_pose(Drawn& d, const Pose& pose, int k)
{
    Canvas& cv = d.cv;
    Frame& f = d.f;
    f.forward = from_forward(pose.spine);
    f.up = from_forward(pose.spine + 90);
    f.down = f.up * -1.0;
    f.chest = pose.chest;
    f.hip = f.chest - f.forward * (72.0 - 16.0 * pose.arch);

    const Vec shoulder = f.chest + f.forward * 5.0 + f.down * 7.0;
    const Vec hip_joint = f.hip + f.forward * 3.0 + f.down * (3.0 + 5.0 * pose.arch);
    // The far legs' roots a little behind and above the near ones, in the body's shadow.
    const Vec far_side{-2.0, -2.0};

    // Far side first, in dark brown.
    Joints legs[4];
    const bool down[4] = {planted(kLimbFarHind, k) != nullptr, planted(kLimbFarFore, k) != nullptr,
                          planted(kLimbNearHind, k) != nullptr, planted(kLimbNearFore, k) != nullptr};
    legs[0] =
        draw_leg(cv, hip_joint + far_side, pose.far_hind, planted(kLimbFarHind, k), k, true, kFarHind, kBrown, false);
    legs[1] =
        draw_leg(cv, shoulder + far_side, pose.far_fore, planted(kLimbFarFore, k), k, false, kFarFore, kBrown, false);
    draw_tail(cv, f, pose);
    draw_torso(cv, f, pose);
    const Head head = draw_head(cv, f, pose);
    // Near side over the body.
    legs[2] = draw_leg(cv, hip_joint, pose.near_hind, planted(kLimbNearHind, k), k, true, kNearHind, kOrange, true);
    legs[3] = draw_leg(cv, shoulder, pose.near_fore, planted(kLimbNearFore, k), k, false, kNearFore, kOrange, true);
    d.head = head;
    d.leg_shade_below = shoulder.y + 8.0;
    d.skeleton = describe_skeleton(k, f, legs, down);
    std::copy(std::begin(legs), std::end(legs), std::begin(d.legs));
}

}  // namespace

Strip draw_strip()
{
    Strip strip{Image(kFrameWidth, kFrameHeight * kFrameCount, kWhite),
                std::vector<bool>(static_cast<std::size_t>(kFrameWidth) * kFrameHeight * kFrameCount, false),
                Image(kFrameWidth, kFrameHeight * kFrameCount, 0),
                {}};
    std::vector<Drawn> drawn(kFrameCount);
    for (int k = 0; k < kFrameCount; ++k)
        draw_pose(drawn[k], kPoses[k], k);
    std::string misplaced;
    for (int k = 0; k < kFrameCount; ++k) {
        Canvas& cv = drawn[k].cv;
        fill_small_gaps(cv);
        hide_far_slivers(cv);
        finish(cv, drawn[k].leg_shade_below);
        draw_face(cv, drawn[k].head, kPoses[k]);
        for (const Joints& leg : drawn[k].legs)
            split_toes(cv, leg);
        strip.skeleton.push_back(drawn[k].skeleton);
        int lowest = -1, top = kFrameHeight, left = kFrameWidth, right = -1;
        for (int y = 0; y < kFrameHeight; ++y)
            for (int x = 0; x < kFrameWidth; ++x)
                if (cv.at(x, y) != kNone) {
                    lowest = std::max(lowest, y);
                    top = std::min(top, y);
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        if (top < kFigureTop || lowest > kFigureBottom || left < kFigureLeft || right > kFigureRight)
            misplaced += " frame " + std::to_string(k) + ": rows " + std::to_string(top) + "-" +
                         std::to_string(lowest) + ", columns " + std::to_string(left) + "-" + std::to_string(right) +
                         ";";
        for (int y = 0; y < kFrameHeight; ++y)
            for (int x = 0; x < kFrameWidth; ++x) {
                const int dy = k * kFrameHeight + y;
                strip.pixels.at(x, dy) = cv.colour.at(x, y);
                strip.parts.at(x, dy) = static_cast<std::uint8_t>(cv.at(x, y) + 1);
                strip.figure[static_cast<std::size_t>(dy) * kFrameWidth + x] =
                    cv.at(x, y) != kNone || cv.colour.at(x, y) != kWhite;
            }
    }
    if (!misplaced.empty())
        throw std::runtime_error("figures leave their cells:" + misplaced);
    return strip;
}

}  // namespace gen
