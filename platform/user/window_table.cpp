// SPDX-License-Identifier: MIT
// The handle table of windows (16-bit HWNDs: slot index and generation count), the map from X
// windows to HWNDs, and the window classes with RegisterClass and LoadCursor.
#include "user_internal.h"

#include "winsys_testing.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <deque>
#include <unordered_map>

namespace user {
namespace {

// A handle is (generation << 10) | slot, with bit 15 always clear: the drawing half's handles
// have it set, so neither half mistakes the other's handles for its own. Slot 0 and
// generation 0 are never used, so no handle is 0; a freed slot goes to the back of the free
// list, which keeps old handles stale for as long as possible.
constexpr int kSlotBits = 10;
constexpr int kSlots = 1 << kSlotBits;
constexpr int kGenerations = 1 << (15 - kSlotBits);

struct Slot {
    std::unique_ptr<Wnd> wnd;
    std::uint8_t generation = 1;
};

std::vector<Slot> g_slots(kSlots);
std::deque<int> g_free = [] {
    std::deque<int> d;
    for (int i = 1; i < kSlots; ++i)
        d.push_back(i);
    return d;
}();
int g_live = 0;
std::unordered_map<x11::Id, HWND> g_byXid;
std::vector<HWND> g_order;

std::deque<WindowClass> g_classes; // a deque keeps class records in place as it grows

int slotOf(HWND h) {
    return h & (kSlots - 1);
}
int generationOf(HWND h) {
    return h >> kSlotBits;
}

} // namespace

Wnd* lookup(HWND hwnd) {
    int slot = slotOf(hwnd);
    if (slot == 0)
        return nullptr;
    Slot& s = g_slots[std::size_t(slot)];
    if (!s.wnd || s.generation != generationOf(hwnd))
        return nullptr;
    return s.wnd.get();
}

Wnd* allocWnd() {
    if (g_free.empty())
        return nullptr;
    int slot = g_free.front();
    g_free.pop_front();
    Slot& s = g_slots[std::size_t(slot)];
    s.wnd = std::make_unique<Wnd>();
    s.wnd->self = HWND((s.generation << kSlotBits) | slot);
    g_order.push_back(s.wnd->self);
    ++g_live;
    return s.wnd.get();
}

void freeWnd(HWND hwnd) {
    Wnd* w = lookup(hwnd);
    if (!w)
        return;
    Slot& s = g_slots[std::size_t(slotOf(hwnd))];
    s.wnd.reset();
    s.generation = std::uint8_t(s.generation + 1 == kGenerations ? 1 : s.generation + 1);
    g_free.push_back(slotOf(hwnd));
    g_order.erase(std::remove(g_order.begin(), g_order.end(), hwnd), g_order.end());
    --g_live;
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
    return user::g_live;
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
