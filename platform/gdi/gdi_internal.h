// SPDX-License-Identifier: MIT
// What the window half (platform/user) asks of the drawing half: the one header of gdi/ that
// user/ can include. Not part of the public face.
#pragma once

#include "winsys_gdi.h"
#include "winsys_types.h"
#include "x11/xid.h"

namespace gdi {

// A context drawing on the X window `window`, origin at the window's top left, in the
// window's depth. 0 when the object table is full.
HDC createWindowContext(x11::Id window);
// A context like createWindowContext's whose drawing goes to an off-screen copy of the window
// (width x height, kept for the window) and reaches the window in one copy when the context is
// released, so that no one sees the paint half done. A plain window context when no copy can
// be had.
HDC createBufferedContext(x11::Id window, int width, int height);
// Limits what the context draws to `clip` (the context's own coordinates); null lifts the limit.
void setClipRect(HDC hdc, const RECT* clip);
// Sends everything drawn through the context to the server without waiting for it (a buffered
// context's copy included), then frees it.
void releaseWindowContext(HDC hdc);
// To be called before the X window `window` is destroyed: contexts still open on it free what
// they hold on the window and draw nothing more (their calls fail quietly); releasing them
// afterwards is still needed and sends nothing that names the window.
void windowGone(x11::Id window);
// True for a context made by createWindowContext (GetDC/BeginPaint), false for memory contexts.
bool isWindowContext(HDC hdc);
// The X drawable a context draws on (its window, or its selected bitmap's pixmap); 0 if none.
x11::Id drawableOf(HDC hdc);
// The server pixmap behind a bitmap; 0 for a stale handle.
x11::Id pixmapOf(HBITMAP bitmap);

// The metrics of a font without a context (dialog units); false for a stale handle.
bool fontMetrics(HFONT font, TEXTMETRIC* tm);
// The family name the font resolved to (fontconfig's choice); false for a stale handle.
bool fontFace(HFONT font, char* buffer, int size);
// The character that a text's mnemonic mark ('&') makes DrawText underline, as it stands in
// the text; 0 when it marks none (or for null).
char mnemonicChar(const char* text);
// The screen (screen.cpp): its size in pixels and its depth, 0 while no display is open; its
// Xft.dpi, 96 when the server sets none: points to pixels for font requests.
int screenWidth();
int screenHeight();
int screenDepth();
int screenDpi();

} // namespace gdi
