// SPDX-License-Identifier: MIT
// Drawing: objects (brushes, pens, bitmaps, fonts), drawing contexts and the primitives.
// Every call is synchronous: when it returns, the X server has the requests, and a copy to a
// window's context has been carried out by the server. A stale, zero or foreign handle makes a
// call fail quietly (it returns 0 or FALSE and touches nothing).
#pragma once

#include "winsys_types.h"

// Stock objects (GetStockObject); they live for the program's whole life and DeleteObject
// leaves them alone.
inline constexpr int WHITE_BRUSH = 0;
inline constexpr int LTGRAY_BRUSH = 1;
inline constexpr int GRAY_BRUSH = 2;
inline constexpr int DKGRAY_BRUSH = 3;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;
inline constexpr int HOLLOW_BRUSH = NULL_BRUSH;
inline constexpr int WHITE_PEN = 6;
inline constexpr int BLACK_PEN = 7;
inline constexpr int NULL_PEN = 8;
inline constexpr int SYSTEM_FONT = 13;

// Pen styles.
inline constexpr int PS_SOLID = 0;
inline constexpr int PS_NULL = 5;
inline constexpr int PS_INSIDEFRAME = 6;

// Raster operation of BitBlt: plain copy.
inline constexpr DWORD SRCCOPY = 0x00CC0020;

// Background modes behind text.
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;

// DrawText formats.
inline constexpr UINT DT_TOP = 0x0000;
inline constexpr UINT DT_LEFT = 0x0000;
inline constexpr UINT DT_CENTER = 0x0001;
inline constexpr UINT DT_RIGHT = 0x0002;
inline constexpr UINT DT_VCENTER = 0x0004;
inline constexpr UINT DT_BOTTOM = 0x0008;
inline constexpr UINT DT_WORDBREAK = 0x0010;
inline constexpr UINT DT_SINGLELINE = 0x0020;
inline constexpr UINT DT_CALCRECT = 0x0400;
inline constexpr UINT DT_NOPREFIX = 0x0800;

inline constexpr int LF_FACESIZE = 32;
inline constexpr int FW_NORMAL = 400;
inline constexpr int FW_BOLD = 700;

// A font request. lfHeight < 0 asks for a character height of -lfHeight pixels.
struct LOGFONT {
    std::int16_t lfHeight;
    std::int16_t lfWidth;
    std::int16_t lfEscapement;
    std::int16_t lfOrientation;
    std::int16_t lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    char lfFaceName[LF_FACESIZE];
};

struct TEXTMETRIC {
    std::int16_t tmHeight;
    std::int16_t tmAscent;
    std::int16_t tmDescent;
    std::int16_t tmInternalLeading;
    std::int16_t tmExternalLeading;
    std::int16_t tmAveCharWidth;
    std::int16_t tmMaxCharWidth;
};

// Objects.
HBRUSH CreateSolidBrush(COLORREF color);
HPEN CreatePen(int style, int width, COLORREF color);
HFONT CreateFontIndirect(const LOGFONT* lf);
HGDIOBJ GetStockObject(int index);
BOOL DeleteObject(HGDIOBJ obj);
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj);

// Contexts and bitmaps. A new memory context holds a 1x1 monochrome default bitmap.
HDC CreateCompatibleDC(HDC hdc);
BOOL DeleteDC(HDC hdc);
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height);

// Figures: outline with the current pen, interior with the current brush, in the box
// left..right-1, top..bottom-1.
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom);
BOOL Pie(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd,
         int yEnd);
DWORD MoveTo(HDC hdc, int x, int y); // returns the old position, x in the low word
BOOL LineTo(HDC hdc, int x, int y);  // the end point itself is not painted
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop);
COLORREF GetPixel(HDC hdc, int x, int y); // reads the server's pixel; 0xFFFFFFFF outside
// Returns once the server has carried out everything the program has sent: one round trip
// when something is still unanswered, none otherwise. TRUE unless there is no display.
BOOL GdiFlush();

// Text.
COLORREF SetBkColor(HDC hdc, COLORREF color);
COLORREF GetBkColor(HDC hdc);
COLORREF SetTextColor(HDC hdc, COLORREF color);
int SetBkMode(HDC hdc, int mode);
BOOL TextOut(HDC hdc, int x, int y, const char* text, int count);
int DrawText(HDC hdc, const char* text, int count, RECT* rect, UINT format);
BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* tm);
DWORD GetTextExtent(HDC hdc, const char* text, int count); // width low, height high
