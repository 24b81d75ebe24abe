// SPDX-License-Identifier: MIT
// The handle table of windows (16-bit HWNDs: slot index and generation count) and the map from X
// windows to HWNDs.
#include "user_internal.h"

#include "handle_table.h"
#include "winsys_testing.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

namespace user {
namespace {

// Window handles keep bit 15 clear, the drawing half's have it set.
platform::HandleTable<std::unique_ptr<Wnd>, 0, 10> g_windows;
std::unordered_map<x11::Id, HWND> g_byXid;
std::vector<HWND> g_order;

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

} // namespace user

int TestingLiveWindows() {
    return user::g_windows.live();
}
