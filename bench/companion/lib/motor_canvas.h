// SPDX-License-Identifier: MIT
// The motor picture for the reference peers: DrawMotorFrame computes the geometry of a frame
// exactly as for the program, and a DrawingSurface of this file's own turns every figure into
// fills in the colour slots of the drawing tools, with the inside-frame construction (the box
// in the pen's colour, then the box inset by the pen's width in the brush's colour, one fill
// when both agree). A peer only says how to fill a box, an ellipse, a pie and a line.
#pragma once

#include <cstdint>

namespace bench {

// The start and sweep of an arc in 1/64 degree, counterclockwise from 3 o'clock.
struct ArcAngles {
    int start;
    int sweep;
};

// What a peer draws with; boxes are left..right-1, top..bottom-1 and never empty here.
class MotorCanvas {
  public:
    virtual ~MotorCanvas() = default;
    virtual void fillBox(int slot, int left, int top, int right, int bottom) = 0;
    virtual void fillEllipse(int slot, int left, int top, int right, int bottom) = 0;
    virtual void fillPie(int slot, int left, int top, int right, int bottom, ArcAngles wedge) = 0;
    // A line of `width` pixels without its end point: for a line that runs more across than
    // down, the rows y - (width-1)/2 .. y + width/2; for a steeper one, those columns.
    virtual void line(int slot, int width, int x1, int y1, int x2, int y2) = 0;
};

// Draws frame i of the motor at cxPicture x cyPicture on canvas. The drawing tools (dtTools)
// must exist: their handles tell the colour slots apart.
void drawMotorOn(MotorCanvas& canvas, std::int16_t phase, std::int16_t i);

} // namespace bench
