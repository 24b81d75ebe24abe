// SPDX-License-Identifier: MIT
// Pure geometry of the primitives: how a box, an arc or a line given in the program's
// coordinates becomes the 16-bit fields of an X request. No X and no state here, so the rules
// can be tested without a server.
//
// X carries coordinates as signed 16-bit and sizes as unsigned 16-bit values. Every function
// here takes the caller's int arguments and returns what is safe to send, or false when
// nothing would land in any drawable (an X drawable lies within 0..32767 on both axes).
#pragma once

#include "x11/draw_driver.h"

namespace gdi {

// A box and a segment in X's fields.
using XBox = x11::Box;
using XSegment = x11::Segment;

// The start and sweep of an X arc, in 1/64 degree, counterclockwise from 3 o'clock.
struct ArcAngles {
    int start;
    int sweep;
};

inline constexpr int kFullCircle = 360 * 64;

// The pixels left..right-1, top..bottom-1, cut to the part that can lie in a drawable.
// False for an empty or inverted box, or one wholly outside 0..32767.
bool rectangleBox(long long left, long long top, long long right, long long bottom, XBox* out);

// The box of an ellipse. Arcs cannot be cut without changing their shape, so each edge is
// saturated to the signed 16-bit range (which the program's coordinates never leave); an arc
// box then always fits X's fields. False for an empty or inverted box.
bool arcBox(long long left, long long top, long long right, long long bottom, XBox* out);

// The X angle, in 1/64 degree within 0..23039, of the ray from the centre of `box` through the
// point (x, y). X measures arc angles on the ellipse's own skewed scale (a point at skewed angle
// a lies at centre + (w/2 cos a, -h/2 sin a)), so the direction is taken in the box's coordinates
// scaled to a unit circle. A point at the centre gives 0.
int rayAngle(const XBox& box, long long x, long long y);

// The wedge of a pie in `box` from the ray through (xs, ys) counterclockwise to the ray through
// (xe, ye). Rays that round to the same 1/64 degree give the full ellipse.
ArcAngles pieAngles(const XBox& box, long long xs, long long ys, long long xe, long long ye);

// A line from (x1, y1) to (x2, y2) shifted by (dx, dy), cut where needed so that every
// coordinate fits X's fields. Lines inside the 16-bit range go out unchanged, pixel for pixel;
// a line reaching beyond it (only int arguments past 16 bits can) is cut to -32768..32767
// first, its new end rounded to the pixel grid, so that its pixels may lie one off those of
// the uncut line. False when nothing of it is left.
bool lineSegment(long long x1, long long y1, long long x2, long long y2, int dx, int dy,
                 XSegment* out);

} // namespace gdi
