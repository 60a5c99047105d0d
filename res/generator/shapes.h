// Filled shapes in continuous coordinates, tested at pixel centres.
#pragma once

#include <algorithm>
#include <cmath>

namespace gen {

inline constexpr double kPi = 3.14159265358979323846;

struct Vec {
    double x = 0, y = 0;
};

inline Vec operator+(Vec a, Vec b)
{
    return {a.x + b.x, a.y + b.y};
}
inline Vec operator-(Vec a, Vec b)
{
    return {a.x - b.x, a.y - b.y};
}
inline Vec operator*(Vec a, double k)
{
    return {a.x * k, a.y * k};
}
inline double dot(Vec a, Vec b)
{
    return a.x * b.x + a.y * b.y;
}
inline double length(Vec a)
{
    return std::sqrt(dot(a, a));
}
inline Vec lerp(Vec a, Vec b, double t)
{
    return a + (b - a) * t;
}
inline double radians(double degrees)
{
    return degrees * kPi / 180.0;
}

// The unit vector at `degrees` from straight down, positive turning towards +x:
// the way the limbs' angles are given (0 hangs, 90 points forward).
inline Vec from_down(double degrees)
{
    return {std::sin(radians(degrees)), std::cos(radians(degrees))};
}

// The unit vector at `degrees` above the +x axis (screen y grows downwards).
inline Vec from_forward(double degrees)
{
    return {std::cos(radians(degrees)), -std::sin(radians(degrees))};
}

// A point's place relative to a shape: negative inside, by about how many pixels.
struct Ellipse {
    Vec c;
    double rx, ry;
    double angle = 0;  // degrees above +x of the rx axis

    double depth(Vec p) const
    {
        const Vec d = p - c;
        const double cs = std::cos(radians(angle)), sn = -std::sin(radians(angle));
        const double u = (d.x * cs + d.y * sn) / rx, v = (-d.x * sn + d.y * cs) / ry;
        const double q = std::sqrt(u * u + v * v);
        return (q - 1.0) * std::min(rx, ry);
    }
};

// A segment swept by a circle whose radius runs from r0 to r1.
struct Capsule {
    Vec a, b;
    double r0, r1;

    double depth(Vec p) const
    {
        const Vec ab = b - a;
        const double len2 = std::max(dot(ab, ab), 1e-9);
        const double t = std::clamp(dot(p - a, ab) / len2, 0.0, 1.0);
        return length(p - lerp(a, b, t)) - (r0 + (r1 - r0) * t);
    }
};

}  // namespace gen
