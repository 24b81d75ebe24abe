// SPDX-License-Identifier: MIT
// MISC, window half: GetChildRectInParent, a control's client rectangle in its parent's client
// coordinates, through the two point mappings of the window system.
#include "torvane.h"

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
