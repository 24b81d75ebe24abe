// SPDX-License-Identifier: MIT
// The handle table of windows (16-bit HWNDs: slot index and generation count), the map from X
// windows to HWNDs, and the window classes with RegisterClass and LoadCursor.
#include "user_internal.h"

#include "handle_table.h"
#include "winsys_testing.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <unordered_map>

namespace user {
namespace {

// Window handles keep bit 15 clear, the drawing half's have it set.
platform::HandleTable<std::unique_ptr<Wnd>, 0, 10> g_windows;
std::unordered_map<x11::Id, HWND> g_byXid;
std::vector<HWND> g_order;

std::deque<WindowClass> g_classes; // a deque keeps class records in place as it grows

} // namespace

Wnd* lookup(HWND hwnd) {
    std::unique_ptr<Wnd>* w = g_windows.find(hwnd);
    return w ? w->get() : nullptr;
}

Wnd* allocWnd() {
    HWND hwnd = g_windows.add(std::make_unique<Wnd>());
    if (hwnd == 0)
        return nullptr;
    Wnd* w = lookup(hwnd);
    w->self = hwnd;
    g_order.push_back(hwnd);
    return w;
}

void freeWnd(HWND hwnd) {
    if (!g_windows.remove(hwnd))
        return;
    g_order.erase(std::remove(g_order.begin(), g_order.end(), hwnd), g_order.end());
}

HWND windowOfXid(x11::Id xid) {
    auto it = g_byXid.find(xid);
    return it == g_byXid.end() ? HWND(0) : it->second;
}
void mapXid(x11::Id xid, HWND hwnd) {
    g_byXid[xid] = hwnd;
}
void unmapXid(x11::Id xid) {
    g_byXid.erase(xid);
}
const std::vector<HWND>& windowsInCreationOrder() {
    return g_order;
}

bool sameName(const char* a, const char* b) {
    auto isInt = [](const char* s) { return reinterpret_cast<std::uintptr_t>(s) < 0x10000; };
    if (isInt(a) || isInt(b))
        return a == b;
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) !=
            std::tolower(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

const char* const kDialogClass = "#dialog";

namespace {
void registerStandardClasses() {
    if (!g_classes.empty())
        return;
    g_classes.push_back({kDialogClass, DefDlgProc, 0, DLGWINDOWEXTRA, 0, 0, 0, 0, nullptr});
    g_classes.push_back(
        {"static", staticProc, 0, 0, 0, 0, 0, 0, controlTextChanged, staticOwnSize});
    g_classes.push_back({"edit", editProc, 0, 0, 0, 0, 0, 0, controlTextChanged, nullptr, true});
    g_classes.push_back({"button", buttonProc, 0, 0, 0, 0, 0, 0, controlTextChanged});
}
} // namespace

const WindowClass* findClass(const char* name) {
    registerStandardClasses();
    if (!name)
        return nullptr;
    for (const WindowClass& c : g_classes)
        if (sameName(c.name.c_str(), name))
            return &c;
    return nullptr;
}

int mulDiv(int a, int b, int c) {
    if (c == 0)
        return -1;
    long long p = (long long)a * b;
    long long q = p / c, r = p % c;
    if (2 * (r < 0 ? -r : r) >= (c < 0 ? -c : c))
        q += ((p < 0) != (c < 0)) ? -1 : 1;
    return int(q);
}

} // namespace user

int UserLiveWindows() {
    return user::g_windows.live();
}

BOOL RegisterClass(const WNDCLASS* wc) {
    using namespace user;
    if (!wc || !wc->lpfnWndProc || !wc->lpszClassName ||
        reinterpret_cast<std::uintptr_t>(wc->lpszClassName) < 0x10000 || wc->cbWndExtra < 0 ||
        wc->cbWndExtra > 1024 || findClass(wc->lpszClassName))
        return FALSE;
    g_classes.push_back({wc->lpszClassName, wc->lpfnWndProc, wc->style, wc->cbWndExtra,
                         wc->hInstance, wc->hIcon, wc->hCursor, wc->hbrBackground, nullptr});
    return TRUE;
}

// The one cursor the layer knows is the standard arrow, which every top-level window shows.
HCURSOR LoadCursor(HINSTANCE, const char* name) {
    return name == IDC_ARROW ? HCURSOR(1) : 0;
}
