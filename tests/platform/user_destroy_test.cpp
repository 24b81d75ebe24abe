// SPDX-License-Identifier: MIT
// A window destroyed while a context on it is still open: the context draws nothing more, and
// releasing it afterwards names no X window that is gone.
#include <gtest/gtest.h>

#include "winsys.h"
#include "winsys_testing.h"
#include "x11/display.h"

namespace {
LRESULT PlainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, msg, wParam, lParam);
}
} // namespace

TEST(DestroyWithOpenContext, ReleasingAfterwardsSendsNoBadRequest) {
    WNDCLASS wc{0, PlainProc, 0, 0, 1, 0, 0, 0, nullptr, "OpenContextTest"};
    ASSERT_TRUE(RegisterClass(&wc));
    const int dcsBefore = TestingLiveObjects(TestingObjectKind::DC);
    HWND hwnd =
        CreateWindow("OpenContextTest", "", WS_POPUP | WS_VISIBLE, 0, 0, 40, 30, 0, 0, 1, nullptr);
    ASSERT_NE(hwnd, 0);
    struct Step {
        HWND hwnd;
        HDC hdc;
    } step{hwnd, GetDC(hwnd)};
    ASSERT_NE(step.hdc, 0);
    int error = x11::trapErrors(
        [](void* arg) {
            auto* s = static_cast<Step*>(arg);
            DestroyWindow(s->hwnd);
            RECT r{0, 0, 10, 10};
            FillRect(s->hdc, &r, HBRUSH(GetStockObject(BLACK_BRUSH)));
            ReleaseDC(s->hwnd, s->hdc);
        },
        &step);
    EXPECT_EQ(error, 0);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(TestingLiveObjects(TestingObjectKind::DC), dcsBefore);
}
