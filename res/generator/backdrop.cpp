// The scenery behind the dog: sky with clouds, a board fence, a flower and the
// ground the dog runs on. One period of 304 columns is drawn and repeated across
// the width, so every texture repeats with it and the seam never shows.
//
// The view slides 20 columns a step. Five boards of uneven width, with a post,
// knots and an off-tone board, make that slide the only one that matches: an
// evenly spaced fence would match a shorter move better and seem to crawl back.
#include <algorithm>
#include <cmath>

#include "assets.h"

namespace gen {
namespace {

constexpr std::uint8_t kSkyHigh = cube(3, 3, 4);
constexpr std::uint8_t kSkyMid = cube(4, 4, 4);
constexpr std::uint8_t kSkyLow = cube(4, 4, 5);
constexpr std::uint8_t kCloud = kCubeWhite;
constexpr std::uint8_t kCloudShade = cube(4, 4, 5);
constexpr std::uint8_t kCloudBelly = cube(3, 3, 4);
constexpr std::uint8_t kBoard = cube(2, 1, 2);
constexpr std::uint8_t kBoardOff = cube(2, 1, 3);  // one board of another timber
constexpr std::uint8_t kBoardLight = cube(3, 2, 3);
constexpr std::uint8_t kBoardDark = cube(1, 1, 2);
constexpr std::uint8_t kGrain = cube(1, 1, 2);
constexpr std::uint8_t kGrainLight = cube(3, 2, 3);
constexpr std::uint8_t kKnot = cube(1, 0, 1);
constexpr std::uint8_t kPost = cube(1, 0, 1);
constexpr std::uint8_t kPostLight = cube(2, 1, 2);
constexpr std::uint8_t kPostDark = cube(0, 0, 0);
constexpr std::uint8_t kGap = cube(0, 0, 0);
constexpr std::uint8_t kGrass = cube(1, 2, 0);
constexpr std::uint8_t kGrassDark = cube(0, 1, 0);
constexpr std::uint8_t kGrassLight = cube(2, 3, 1);
constexpr std::uint8_t kPath = cube(4, 3, 2);
constexpr std::uint8_t kPathDark = cube(3, 2, 1);
constexpr std::uint8_t kPathLight = cube(4, 4, 3);
constexpr std::uint8_t kPebble = cube(3, 3, 2);
constexpr std::uint8_t kPetal = cube(4, 4, 0);
constexpr std::uint8_t kPetalShade = cube(4, 3, 0);
constexpr std::uint8_t kPetalEdge = cube(1, 1, 0);
constexpr std::uint8_t kCentre = cube(1, 1, 0);
constexpr std::uint8_t kCentreDot = cube(2, 1, 0);
constexpr std::uint8_t kStem = cube(0, 2, 0);
constexpr std::uint8_t kLeaf = cube(1, 3, 0);
constexpr std::uint8_t kLeafEdge = cube(0, 1, 0);

constexpr int kFenceCrown = 48;  // the highest row of a board's crown
constexpr int kCrownDepth = 12;  // how far the rounded top falls to a board's edge
constexpr int kGroundTop = 141;  // the dog's paws come down on row 145, a little into the ground
constexpr int kPathTop = 148;    // below the grass verge, the path

// Seeds of the separate textures, so that they do not line up with each other.
enum Seed : std::uint32_t { kSeedCloud = 1, kSeedGrain, kSeedGrass, kSeedPath, kSeedCentre };

bool dot(int x, int y, Seed seed, std::uint32_t one_in)
{
    return hash2(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), seed) % one_in == 0;
}

// A 4 x 4 ordered-dither threshold, 0..15.
int bayer(int x, int y)
{
    static constexpr int kMatrix[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    return kMatrix[y & 3][x & 3];
}

// The sky lightens towards the horizon in two ordered steps.
void draw_sky(Image& img)
{
    for (int y = 0; y < kGroundTop; ++y)
        for (int x = 0; x < kBackdropPeriod; ++x) {
            const double t = std::clamp((y - 4) / 56.0, 0.0, 1.0) * 2.0;  // 0 at the top, 2 at the fence
            const int level = static_cast<int>(t);
            const bool next = (t - level) * 16.0 > bayer(x, y) + 0.5;
            static constexpr std::uint8_t kBands[] = {kSkyHigh, kSkyMid, kSkyLow, kSkyLow};
            img.at(x, y) = kBands[level + (next ? 1 : 0)];
        }
}

struct Puff {
    double x, y, r;
};

void draw_cloud(Image& img, const Puff* puffs, int count, int bottom)
{
    for (int y = 0; y <= bottom; ++y)
        for (int x = 0; x < kBackdropPeriod; ++x) {
            double depth = -1e9;  // how far inside the nearest puff edge
            for (int i = 0; i < count; ++i) {
                const double dx = x + 0.5 - puffs[i].x, dy = y + 0.5 - puffs[i].y;
                depth = std::max(depth, puffs[i].r - std::sqrt(dx * dx + dy * dy));
            }
            if (depth < 0)
                continue;
            // Lit from above: an ordered shade on the lower half of each cloud, darker at its flat underside.
            const double below = y - (bottom - 9);
            std::uint8_t c = kCloud;
            if (y > bottom - 2)
                c = kCloudBelly;
            else if (below > 0 && below * 2.0 > bayer(x, y))
                c = kCloudShade;
            else if (depth < 1.0 && below > -4)
                c = kCloudShade;
            img.at(x, y) = c;
        }
}

void draw_clouds(Image& img)
{
    static constexpr Puff kWide[] = {{22, 26, 9}, {35, 19, 12}, {50, 22, 10}, {60, 28, 7}, {42, 29, 8}};
    static constexpr Puff kSmall[] = {{107, 27, 7}, {118, 20, 10}, {130, 26, 7}};
    static constexpr Puff kHigh[] = {{209, 15, 7}, {221, 12, 10}, {232, 16, 6}};
    draw_cloud(img, kWide, 5, 36);
    draw_cloud(img, kSmall, 3, 32);
    draw_cloud(img, kHigh, 3, 23);
}

// One stretch of fence between two gaps: a board or a post.
struct Board {
    int left, right;  // columns, right exclusive; the gap is the first two columns
    int rise;         // rows the crown stands above the common height
    bool post;        // a square post with a flat cap instead of a rounded board
    bool off_tone;
    int knot_x, knot_y;  // a knot's place, 0 for none
};

// Uneven widths, summing to the period.
constexpr Board kBoards[] = {
    {0, 62, 2, false, false, 24, 96},      {62, 82, 7, true, false, 0, 0},       {82, 140, 0, false, true, 0, 0},
    {140, 207, 3, false, false, 171, 121}, {207, 262, 1, false, false, 236, 78}, {262, 304, 4, false, false, 0, 0},
};

// Grain: a few long wavy lines down each board, broken here and there, that
// swerve round a knot.
bool grain_at(const Board& b, int x, int y, int top)
{
    const int width = b.right - b.left;
    const int lines = width / 12;
    for (int k = 0; k < lines; ++k) {
        const std::uint32_t h = hash2(static_cast<std::uint32_t>(b.left), static_cast<std::uint32_t>(k), kSeedGrain);
        const double base = b.left + 4 + (k + 0.5) * (width - 6) / lines + static_cast<int>(h % 5) - 2;
        double gx = base + 1.4 * std::sin(y / (13.0 + h % 7) + (h >> 8) % 7);
        if (b.knot_x && std::abs(base - b.knot_x) < 8) {
            const double dy = y - b.knot_y;
            gx += (base < b.knot_x ? -1 : 1) * (8 - std::abs(base - b.knot_x)) * std::exp(-dy * dy / 60.0);
        }
        // Broken in places: each 9-row stretch is missing now and then.
        const bool broken = hash2(static_cast<std::uint32_t>(k), static_cast<std::uint32_t>(y / 9), b.left) % 5 == 0;
        if (x == static_cast<int>(std::lround(gx)) && y > top + 3 && !broken)
            return true;
    }
    return false;
}

void draw_fence(Image& img)
{
    for (const Board& b : kBoards) {
        const double half = (b.right - b.left - 2) / 2.0;
        const double mid = b.left + 2 + half;
        for (int x = b.left; x < b.right; ++x) {
            const bool gap = x < b.left + 2;
            const double t = std::min(1.0, std::abs(x + 0.5 - mid) / half);
            const int crown = kFenceCrown + 7 - b.rise;
            int top = b.post ? crown - 2
                             : crown + static_cast<int>(std::lround(kCrownDepth * (1.0 - std::sqrt(1.0 - t * t))));
            if (gap)
                top = kFenceCrown + kCrownDepth + 4;
            for (int y = top; y < kGroundTop; ++y) {
                std::uint8_t c;
                const int dx = x - b.knot_x, dy = y - b.knot_y;
                const double knot = b.knot_x ? (dx * dx) / 9.0 + (dy * dy) / 20.0 : 99;
                if (gap)
                    c = kGap;
                else if (b.post)
                    c = y < top + 3 ? kPostLight
                                    : (x < b.left + 4 ? kPostLight : (x >= b.right - 3 ? kPostDark : kPost));
                else if (x == b.left + 2 || y == top)
                    c = kBoardLight;
                else if (x == b.right - 1)
                    c = kBoardDark;
                else if (knot < 1.0)
                    c = knot < 0.4 ? kKnot : kGrain;
                else if (knot < 2.4)
                    c = b.off_tone ? kBoardOff : kBoard;  // clear wood round the knot
                else if (grain_at(b, x, y, top))
                    c = kGrain;
                else if (grain_at(b, x - 1, y, top) && y % 2 == 0)
                    c = kGrainLight;  // the lit side of the groove
                else
                    c = b.off_tone ? kBoardOff : kBoard;
                img.at(x, y) = c;
            }
        }
    }
    // The posts' bolt heads along the rails' lines.
    for (const Board& b : kBoards)
        if (b.post)
            for (int y : {74, 120})
                for (int x = b.left + 8; x < b.left + 12; ++x)
                    img.at(x, y) = kPostDark;
}

// A grass verge at the foot of the fence, the path in front of it.
void draw_ground(Image& img)
{
    for (int x = 0; x < kBackdropPeriod; ++x) {
        // Tufts poke up over the fence's foot.
        const int tuft = static_cast<int>(hash2(static_cast<std::uint32_t>(x / 3), 0, kSeedGrass) % 7);
        for (int y = kGroundTop - (tuft > 3 ? tuft - 2 : 0); y < kGroundTop; ++y)
            img.at(x, y) = (x % 3 == 1) ? kGrass : kGrassDark;
    }
    for (int y = kGroundTop; y < kBackdropHeight; ++y)
        for (int x = 0; x < kBackdropPeriod; ++x) {
            std::uint8_t c;
            if (y < kPathTop) {
                // Blades as short vertical strokes, lighter at the top of the verge.
                const bool blade = dot(x, y / 2, kSeedGrass, 3);
                c = blade ? (y < kGroundTop + 3 ? kGrassLight : kGrassDark) : kGrass;
            } else if (y == kPathTop) {
                c = dot(x, 0, kSeedGrass, 2) ? kGrassDark : kPathDark;
            } else {
                // Ruts and pebbles: horizontal dashes, longer and further apart towards the viewer.
                const int scale = 1 + (y - kPathTop) / 14;
                const std::uint32_t h =
                    hash2(static_cast<std::uint32_t>(x / (4 * scale)), static_cast<std::uint32_t>(y), kSeedPath);
                c = kPath;
                if (h % 11 == 0)
                    c = kPathDark;
                else if (h % 11 == 1 && y % 2 == 0)
                    c = kPathLight;
                else if (dot(x, y, kSeedPath, 61))
                    c = kPebble;
            }
            img.at(x, y) = c;
        }
}

// Inside-ness of an ellipse rotated by `angle`: < 1 inside.
double ellipse(double x, double y, double cx, double cy, double rx, double ry, double angle)
{
    const double dx = x - cx, dy = y - cy;
    const double c = std::cos(angle), s = std::sin(angle);
    const double u = (dx * c + dy * s) / rx, v = (-dx * s + dy * c) / ry;
    return u * u + v * v;
}

// A flower before the fence, its stem in the verge.
void draw_flower(Image& img)
{
    constexpr double cx = 140.5, cy = 100.5;
    constexpr double kPi = 3.14159265358979323846;
    constexpr int kTop = static_cast<int>(cy) - 14;
    // Stem and leaves first; the head overlaps the stem's top.
    for (int y = kTop + 21; y < kGroundTop + 2; ++y)
        for (int x = 119; x <= 161; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            const double sway = 1.5 * std::sin((py - cy) / 11.0);
            if (std::abs(px - (cx + sway)) < 1.6)
                img.at(x, y) = kStem;
            const double left = ellipse(px, py, 130.5, cy + 23.5, 9.5, 3.6, 0.55);
            const double right = ellipse(px, py, 151.0, cy + 17.5, 9.5, 3.6, -0.6);
            const double leaf = std::min(left, right);
            if (leaf < 1.0)
                img.at(x, y) = leaf > 0.55 ? kLeafEdge : kLeaf;
        }
    for (int y = kTop; y <= kTop + 31; ++y)
        for (int x = 119; x <= 161; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            double petal = 1e9;
            for (int k = 0; k < 8; ++k) {
                const double a = k * kPi / 4 + kPi / 8;
                petal = std::min(petal, ellipse(px, py, cx + 10.5 * std::cos(a), cy + 9.5 * std::sin(a), 8.0, 4.6, a));
            }
            const double centre = ellipse(px, py, cx, cy, 6.2, 6.2, 0);
            if (centre < 1.0)
                img.at(x, y) = centre > 0.7 ? kPetalEdge : (dot(x, y, kSeedCentre, 3) ? kCentreDot : kCentre);
            else if (petal < 1.0)
                img.at(x, y) = petal > 0.62 ? kPetalEdge : (py > cy + 3 && petal > 0.35 ? kPetalShade : kPetal);
        }
}

}  // namespace

Image draw_backdrop()
{
    Image period(kBackdropPeriod, kBackdropHeight, kSkyHigh);
    draw_sky(period);
    draw_clouds(period);
    draw_fence(period);
    draw_ground(period);
    draw_flower(period);

    Image img(kBackdropWidth, kBackdropHeight, kSkyHigh);
    for (int y = 0; y < kBackdropHeight; ++y)
        for (int x = 0; x < kBackdropWidth; ++x)
            img.at(x, y) = period.at(x % kBackdropPeriod, y);
    return img;
}

}  // namespace gen
