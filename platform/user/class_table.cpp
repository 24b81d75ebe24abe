// SPDX-License-Identifier: MIT
// The table of window classes: RegisterClass, findClass and addClass for the layer, and the
// standard classes, added when the layer starts. Names are matched without regard to case.
#include "names.h"
#include "user_internal.h"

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

// The standard classes: the dialog class, static, edit and button. Their window procedures are in
// dialog.cpp and controls.cpp.
const char* const kDialogClass = "#dialog";

void registerStandardClasses() {
    addClass({kDialogClass, DefDlgProc, 0, DLGWINDOWEXTRA, 0, 0, 0, 0, nullptr});
    addClass({"static", staticProc, 0, 0, 0, 0, 0, 0, controlTextChanged, staticOwnSize});
    addClass({"edit", editProc, 0, 0, 0, 0, 0, 0, controlTextChanged, nullptr, true});
    addClass({"button", buttonProc, 0, 0, 0, 0, 0, 0, controlTextChanged});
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
