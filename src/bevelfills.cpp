// SPDX-License-Identifier: MIT
// MISC, pure half: the fills of one bevel frame. ComputeBevel lays the bands of one or two rings
// around (or, inset, inside) a rectangle and lists them in painting order, light bands first;
// DrawBevel in panelframes.cpp reads the border unit and the shadow colour and performs the list.
#include "torvane.h"

#define RGB_WHITE RGB(255, 255, 255)

static void AddFill(BevelFills* pFills, COLORREF rgb, int left, int top, int right, int bottom) {
    BevelFill* pFill = &pFills->fill[pFills->nFills++];
    pFill->rgb = rgb;
    // Coordinates are 16-bit, as the window system keeps them; no clamping.
    pFill->rc = {std::int16_t(left), std::int16_t(top), std::int16_t(right), std::int16_t(bottom)};
}

void ComputeBevel(RECT* pRect, std::int16_t bRaised, std::int16_t nWidth, std::int16_t bInset,
                  std::int16_t c, COLORREF rgbShadow, BevelFills* pFills) {
    if (bInset) {
        std::int16_t k = std::int16_t(c * nWidth);
        *pRect = {std::int16_t(pRect->left + k), std::int16_t(pRect->top + k),
                  std::int16_t(pRect->right - k), std::int16_t(pRect->bottom - k)};
    }
    int L = pRect->left, T = pRect->top, R = pRect->right, B = pRect->bottom;
    bool bTwoRings = nWidth > 1;
    COLORREF rgbLight = bRaised == 1 ? RGB_WHITE : rgbShadow;
    COLORREF rgbDark = bRaised == 1 ? rgbShadow : RGB_WHITE;

    pFills->nFills = 0;
    AddFill(pFills, rgbLight, L - c, T - c, R + c, T); // top, inner ring
    if (bTwoRings)
        AddFill(pFills, rgbLight, L - 2 * c, T - 2 * c, R + 2 * c, T - c); // top, outer ring
    AddFill(pFills, rgbLight, L - c, T, L, B + c);                         // left, inner ring
    if (bTwoRings)
        AddFill(pFills, rgbLight, L - 2 * c, T - c, L - c, B + 2 * c); // left, outer ring
    pFills->nLight = pFills->nFills;
    AddFill(pFills, rgbDark, R, T, R + c, B + c); // right, inner ring
    if (bTwoRings)
        AddFill(pFills, rgbDark, R + c, T - c, R + 2 * c, B + 2 * c); // right, outer ring
    AddFill(pFills, rgbDark, L, B, R + c, B + c);                     // bottom, inner ring
    if (bTwoRings)
        AddFill(pFills, rgbDark, L - c, B + c, R + 2 * c, B + 2 * c); // bottom, outer ring
}
