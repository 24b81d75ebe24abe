// SPDX-License-Identifier: MIT
// The table of window classes: RegisterClass, and findClass and addClass for the layer. Names
// are matched without regard to case; the standard classes are added by classes.cpp.
#include "user_internal.h"
#include "util.h"

#include <cstdint>
#include <deque>

namespace user {
namespace {

std::deque<WindowClass> g_classes; // a deque keeps class records in place as it grows

} // namespace

const WindowClass* findClass(const char* name) {
    if (!name)
        return nullptr;
    for (const WindowClass& c : g_classes)
        if (sameName(c.name.c_str(), name))
            return &c;
    return nullptr;
}

bool addClass(const WindowClass& c) {
    if (findClass(c.name.c_str()))
        return false;
    g_classes.push_back(c);
    return true;
}

} // namespace user

BOOL RegisterClass(const WNDCLASS* wc) {
    using namespace user;
    if (!wc || !wc->lpfnWndProc || !wc->lpszClassName ||
        reinterpret_cast<std::uintptr_t>(wc->lpszClassName) < 0x10000 || wc->cbWndExtra < 0 ||
        wc->cbWndExtra > 1024)
        return FALSE;
    return addClass({wc->lpszClassName, wc->lpfnWndProc, wc->style, wc->cbWndExtra, wc->hInstance,
                     wc->hIcon, wc->hCursor, wc->hbrBackground, nullptr})
               ? TRUE
               : FALSE;
}
