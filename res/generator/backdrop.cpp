// The scenery behind the dog: sky with clouds, a board fence, a flower and the
// ground. One period of 304 columns is drawn and repeated across the width, so
// every stipple repeats with it and the seam never shows.
#include <cmath>

#include "assets.h"

namespace gen {
namespace {

constexpr std::uint8_t kSky = cube(3, 3, 4);
constexpr std::uint8_t kSkyDot = cube(4, 4, 4);
constexpr std::uint8_t kCloud = kCubeWhite;
constexpr std::uint8_t kCloudShade = cube(4, 4, 5);
constexpr std::uint8_t kBoard = cube(2, 1, 2);
constexpr std::uint8_t kBoardLight = cube(3, 2, 3);
constexpr std::uint8_t kBoardDark = cube(1, 1, 2);
constexpr std::uint8_t kBoardGrain = cube(2, 1, 3);
constexpr std::uint8_t kGap = cube(0, 0, 0);
constexpr std::uint8_t kGapDot = cube(1, 0, 1);
constexpr std::uint8_t kGround = cube(4, 4, 4);
constexpr std::uint8_t kGroundDot = cube(4, 3, 3);
constexpr std::uint8_t kGroundDark = cube(3, 3, 3);
constexpr std::uint8_t kPetal = cube(4, 3, 0);
constexpr std::uint8_t kPetalShade = cube(4, 2, 0);
constexpr std::uint8_t kPetalEdge = cube(2, 1, 0);
constexpr std::uint8_t kCentre = cube(1, 1, 0);
constexpr std::uint8_t kCentreDot = cube(2, 1, 0);
constexpr std::uint8_t kStem = cube(0, 2, 0);
constexpr std::uint8_t kLeaf = cube(1, 3, 0);
constexpr std::uint8_t kLeafEdge = cube(0, 1, 0);

constexpr int kFenceCrown = 48;   // the highest row of a board
constexpr int kCrownDepth = 15;   // how far the rounded top falls to a board's edge
constexpr int kSeamRow = 169;
constexpr int kGroundRow = 170;

// Seeds of the separate stipples, so that they do not line up with each other.
enum Seed : std::uint32_t { kSeedSky = 1, kSeedCloud, kSeedBoard, kSeedGap, kSeedGround, kSeedGrain, kSeedCentre };

bool dot(int x, int y, Seed seed, std::uint32_t one_in)
{
    return hash2(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), seed) % one_in == 0;
}

// Board i covers the columns from its left edge to the next board's; ten in a
// period, so their widths are 30 or 31.
int board_edge(int i) { return static_cast<int>(std::lround(i * (kBackdropPeriod / 10.0))); }

void draw_sky(Image& img)
{
    for (int y = 0; y < kSeamRow; ++y)
        for (int x = 0; x < kBackdropPeriod; ++x) {
            // Sparse lighter dots, a little denser near the top.
            const bool light = (x + y) % 2 == 0 && dot(x, y, kSeedSky, y < 20 ? 5 : 8);
            img.at(x, y) = light ? kSkyDot : kSky;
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
            // Lavender stipple towards the rim and on the flat underside.
            const bool rim = depth < 2.0 || y > bottom - 3;
            const bool shade = rim ? dot(x, y, kSeedCloud, 2) : ((x ^ y) & 1) == 0 && dot(x, y, kSeedCloud, 9);
            img.at(x, y) = shade ? kCloudShade : kCloud;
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

void draw_fence(Image& img)
{
    for (int i = 0; i < 10; ++i) {
        const int left = board_edge(i);
        const int right = board_edge(i + 1);  // exclusive; the gap takes the first two columns
        const double half = (right - left - 2) / 2.0;
        const double mid = left + 2 + half;
        // A thin grain line somewhere in the middle of each board.
        const int grain = left + 8 + static_cast<int>(hash2(i, 0, kSeedGrain) % 14);
        for (int x = left; x < right; ++x) {
            const bool gap = x < left + 2;
            const double t = std::min(1.0, std::abs(x + 0.5 - mid) / half);
            const int top = gap ? kFenceCrown + kCrownDepth + 1
                                : kFenceCrown + static_cast<int>(std::lround(kCrownDepth * (1.0 - std::sqrt(1.0 - t * t))));
            for (int y = top; y < kSeamRow; ++y) {
                std::uint8_t c;
                if (gap)
                    c = dot(x, y, kSeedGap, 3) ? kGapDot : kGap;
                else if (x == left + 2 || y == top)
                    c = kBoardLight;
                else if (x == right - 1 || (x == right - 2 && dot(x, y, kSeedBoard, 2)))
                    c = kBoardDark;
                else if (x == grain && y > top + 6 && !dot(x, y, kSeedGrain, 5))
                    c = kBoardGrain;
                else
                    c = dot(x, y, kSeedBoard, 11) && (x + y) % 2 ? kBoardLight : kBoard;
                img.at(x % kBackdropPeriod, y) = c;
            }
        }
    }
    for (int x = 0; x < kBackdropPeriod; ++x)
        img.at(x, kSeamRow) = kBoardDark;
}

void draw_ground(Image& img)
{
    for (int y = kGroundRow; y < kBackdropHeight; ++y)
        for (int x = 0; x < kBackdropPeriod; ++x) {
            std::uint8_t c = kGround;
            if (y == kGroundRow && x % 2 == 0)
                c = kGroundDark;  // a soft line where the fence meets the ground
            else if ((x + y) % 2 == 0 && dot(x, y, kSeedGround, y < 180 ? 4 : 6))
                c = kGroundDot;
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

void draw_flower(Image& img)
{
    constexpr double cx = 140.5, cy = 128.5;
    constexpr double kPi = 3.14159265358979323846;
    // Stem and leaves first; the head overlaps the stem's top.
    for (int y = 135; y <= 168; ++y)
        for (int x = 119; x <= 161; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            const double sway = 1.5 * std::sin((py - 135) / 11.0);
            if (std::abs(px - (cx + sway)) < 1.6)
                img.at(x, y) = kStem;
            const double left = ellipse(px, py, 130.5, 152.0, 9.5, 3.6, 0.55);
            const double right = ellipse(px, py, 151.0, 146.0, 9.5, 3.6, -0.6);
            const double leaf = std::min(left, right);
            if (leaf < 1.0)
                img.at(x, y) = leaf > 0.55 ? kLeafEdge : kLeaf;
        }
    for (int y = 114; y <= 145; ++y)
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
                img.at(x, y) = petal > 0.72 ? kPetalEdge : (py > cy + 3 && petal > 0.35 ? kPetalShade : kPetal);
        }
}

}  // namespace

Image draw_backdrop()
{
    Image period(kBackdropPeriod, kBackdropHeight, kSky);
    draw_sky(period);
    draw_clouds(period);
    draw_fence(period);
    draw_ground(period);
    draw_flower(period);

    Image img(kBackdropWidth, kBackdropHeight, kSky);
    for (int y = 0; y < kBackdropHeight; ++y)
        for (int x = 0; x < kBackdropWidth; ++x)
            img.at(x, y) = period.at(x % kBackdropPeriod, y);
    return img;
}

}  // namespace gen
