// SPDX-License-Identifier: MIT
// DRAW, drawing half only: the seven brush-and-pen pairs made and released with GDI, and the
// DrawingSurface whose entries are the GDI functions themselves. Kept apart from draw.cpp so
// that what needs only GDI links without the window half.
#include "torvane.h"

void CreateDrawingTools() {
    for (int n = 0; n < NUM_TOOLS; ++n)
        dtTools.hbr[n] = CreateSolidBrush(rgbTool[n]);
    for (int n = 0; n < NUM_TOOLS; ++n)
        dtTools.hpen[n] = CreatePen(PS_INSIDEFRAME, nToolPenWidth[n], rgbTool[n]);
}

void DeleteDrawingTools() {
    for (int n = 0; n < NUM_TOOLS; ++n)
        DeleteObject(dtTools.hbr[n]);
    for (int n = 0; n < NUM_TOOLS; ++n)
        DeleteObject(dtTools.hpen[n]);
}

DrawingSurface GdiSurface(HDC hdc) {
    return {hdc, SelectObject, Rectangle, Ellipse, Pie, MoveTo, LineTo};
}
