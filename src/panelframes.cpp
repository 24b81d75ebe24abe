// SPDX-License-Identifier: MIT
// MISC, window half: what PaintPanel draws the panel's frames with. DrawBevel performs the fills
// that ComputeBevel (bevelfills.cpp) lists, with one brush alive at a time;
// GetChildRectInParent finds where a control's frame goes, its client rectangle in its parent's
// client coordinates.
#include "torvane.h"

// Fills [nFirst, nEnd) of the list with one brush of their colour, made and deleted here.
static void FillBands(HDC hdc, const BevelFills* pFills, int nFirst, int nEnd) {
    HBRUSH hbr = CreateSolidBrush(pFills->fill[nFirst].rgb);
    for (int n = nFirst; n < nEnd; ++n)
        FillRect(hdc, &pFills->fill[n].rc, hbr);
    DeleteObject(hbr);
}

// The border unit and the shadow colour are read at every call, so a change of the system
// settings shows at the next paint.
void DrawBevel(HDC hdc, RECT* pRect, std::int16_t bRaised, std::int16_t nWidth,
               std::int16_t bInset) {
    std::int16_t c = std::int16_t(GetSystemMetrics(SM_CYBORDER));
    BevelFills fills;
    ComputeBevel(pRect, bRaised, nWidth, bInset, c, GetSysColor(COLOR_BTNSHADOW), &fills);
    FillBands(hdc, &fills, 0, fills.nLight); // the light brush is gone before the dark one
    FillBands(hdc, &fills, fills.nLight, fills.nFills);
}

// Through the two point mappings of the window system, corner by corner.
void GetChildRectInParent(HWND hwndParent, HWND hwndChild, RECT* pRect) {
    GetClientRect(hwndChild, pRect);
    POINT ptTopLeft = {pRect->left, pRect->top};
    POINT ptBottomRight = {pRect->right, pRect->bottom};
    ClientToScreen(hwndChild, &ptTopLeft);
    ScreenToClient(hwndParent, &ptTopLeft);
    ClientToScreen(hwndChild, &ptBottomRight);
    ScreenToClient(hwndParent, &ptBottomRight);
    *pRect = {ptTopLeft.x, ptTopLeft.y, ptBottomRight.x, ptBottomRight.y};
}
