// SPDX-License-Identifier: MIT
// MISC, drawing half: DrawBevel performs the fills that ComputeBevel lists, with one brush
// alive at a time.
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
