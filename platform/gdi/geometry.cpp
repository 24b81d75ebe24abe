// SPDX-License-Identifier: MIT
// The pure geometry of the primitives (see geometry.h).
#include "geometry.h"

#include <algorithm>
#include <cmath>

namespace gdi {
namespace {

constexpr long long kMin16 = -32768;
constexpr long long kMax16 = 32767;

long long saturate16(long long v) {
    return std::clamp(v, kMin16, kMax16);
}

bool fits16(long long v) {
    return v >= kMin16 && v <= kMax16;
}

// Liang-Barsky: narrows [t0, t1] to the part of p + t*d with lo <= coordinate <= hi.
bool clipAxis(double p, double d, double lo, double hi, double& t0, double& t1) {
    if (d == 0)
        return p >= lo && p <= hi;
    double a = (lo - p) / d, b = (hi - p) / d;
    if (a > b)
        std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    return t0 <= t1;
}

} // namespace

bool rectangleBox(long long left, long long top, long long right, long long bottom, XBox* out) {
    if (right <= left || bottom <= top)
        return false;
    // A drawable holds at most the pixels 0..32766, so cutting at 0 and 32767 keeps every pixel
    // that can land and leaves a size that fits 16 bits.
    long long l = std::max(left, 0LL), t = std::max(top, 0LL);
    long long r = std::min(right, kMax16), b = std::min(bottom, kMax16);
    if (r <= l || b <= t)
        return false;
    *out = XBox{std::int16_t(l), std::int16_t(t), std::uint16_t(r - l), std::uint16_t(b - t)};
    return true;
}

bool arcBox(long long left, long long top, long long right, long long bottom, XBox* out) {
    if (right <= left || bottom <= top)
        return false;
    long long l = saturate16(left), t = saturate16(top);
    long long r = saturate16(right), b = saturate16(bottom);
    if (r <= l || b <= t)
        return false;
    // At most 32767 - (-32768) = 65535: always fits the unsigned 16-bit size.
    *out = XBox{std::int16_t(l), std::int16_t(t), std::uint16_t(r - l), std::uint16_t(b - t)};
    return true;
}

int rayAngle(const XBox& box, long long x, long long y) {
    // Twice the offset from the centre keeps everything integral; y grows downwards on screen
    // but upwards in X's angles.
    long long dx2 = 2 * x - (2LL * box.x + box.width);
    long long dy2 = (2LL * box.y + box.height) - 2 * y;
    if (dx2 == 0 && dy2 == 0)
        return 0;
    double radians = std::atan2(double(dy2) * double(box.width), double(dx2) * double(box.height));
    long long a = std::llround(radians * (180.0 * 64.0) / 3.14159265358979323846);
    a %= kFullCircle;
    if (a < 0)
        a += kFullCircle;
    return int(a);
}

ArcAngles pieAngles(const XBox& box, long long xs, long long ys, long long xe, long long ye) {
    int start = rayAngle(box, xs, ys);
    int end = rayAngle(box, xe, ye);
    int sweep = (end - start + kFullCircle) % kFullCircle;
    return ArcAngles{start, sweep == 0 ? kFullCircle : sweep};
}

bool lineSegment(long long x1, long long y1, long long x2, long long y2, int dx, int dy,
                 XSegment* out) {
    x1 += dx, x2 += dx, y1 += dy, y2 += dy;
    if (fits16(x1) && fits16(y1) && fits16(x2) && fits16(y2)) {
        *out = XSegment{std::int16_t(x1), std::int16_t(y1), std::int16_t(x2), std::int16_t(y2)};
        return true;
    }
    double px = double(x1), py = double(y1);
    double ddx = double(x2 - x1), ddy = double(y2 - y1);
    double t0 = 0, t1 = 1;
    if (!clipAxis(px, ddx, kMin16, kMax16, t0, t1) || !clipAxis(py, ddy, kMin16, kMax16, t0, t1))
        return false;
    auto at = [](double p, double d, double t) {
        return std::int16_t(std::clamp(std::llround(p + d * t), kMin16, kMax16));
    };
    *out = XSegment{at(px, ddx, t0), at(py, ddy, t0), at(px, ddx, t1), at(py, ddy, t1)};
    return true;
}

} // namespace gdi
