// SPDX-License-Identifier: MIT
// Basic types, handles and records shared by the drawing and the window half of the layer.
#pragma once

#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint16_t; // 16 bits, as on the system this interface models
using BOOL = std::int16_t;
using LONG = std::int32_t;
using WPARAM = std::uint16_t;
using LPARAM = std::int32_t;
using LRESULT = std::int32_t;
using COLORREF = std::uint32_t; // 0x00BBGGRR

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;

// Every handle is an opaque 16-bit value; 0 is never a valid handle.
using HANDLE = std::uint16_t;
using HWND = HANDLE;
using HDC = HANDLE;
using HGDIOBJ = HANDLE;
using HBRUSH = HANDLE;
using HPEN = HANDLE;
using HBITMAP = HANDLE;
using HFONT = HANDLE;
using HINSTANCE = HANDLE;
using HICON = HANDLE;
using HCURSOR = HANDLE;
using HMENU = HANDLE;

struct POINT {
    std::int16_t x;
    std::int16_t y;
};

// Right and bottom are exclusive.
struct RECT {
    std::int16_t left;
    std::int16_t top;
    std::int16_t right;
    std::int16_t bottom;
};

constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
    return COLORREF(r) | (COLORREF(g) << 8) | (COLORREF(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) {
    return BYTE(c & 0xFF);
}
constexpr BYTE GetGValue(COLORREF c) {
    return BYTE((c >> 8) & 0xFF);
}
constexpr BYTE GetBValue(COLORREF c) {
    return BYTE((c >> 16) & 0xFF);
}

constexpr WORD LOWORD(DWORD v) {
    return WORD(v & 0xFFFF);
}
constexpr WORD HIWORD(DWORD v) {
    return WORD((v >> 16) & 0xFFFF);
}
constexpr LONG MAKELONG(WORD lo, WORD hi) {
    return LONG(DWORD(lo) | (DWORD(hi) << 16));
}
