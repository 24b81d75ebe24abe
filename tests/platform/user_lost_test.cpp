// SPDX-License-Identifier: MIT
// Windows that another client destroys, with the notices of one destruction read at different
// moments: the loss is named by the outermost window that is gone, and no window that is gone
// is destroyed again or reported in an X error. (The layer reports the first error of each kind
// in a process; the test that would show no error comes first.)
#include "process.h"
#include "user_fixture.h"

using testsupport::linesOf;

namespace {

LRESULT PlainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// The program destroys its window itself just after another client did, before the notice of
// that has been read: the errors its own requests meet are not reported as its faults.
TEST(LostWindows, DestroyingAWindowAnotherClientHasJustDestroyedReportsNothing) {
    WNDCLASS wc{0, PlainProc, 0, 0, 1, 0, 0, 0, nullptr, "LostFirstTest"};
    RegisterClass(&wc); // may be there from an earlier run of the test in this process
    HWND top = CreateWindow("LostFirstTest", "Lost first", WS_POPUP | WS_VISIBLE, 0, 0, 60, 40, 0,
                            0, 1, nullptr);
    HWND child = CreateWindow("LostFirstTest", "", WS_CHILD | WS_VISIBLE, 5, 5, 20, 20, top,
                              HMENU(7), 1, nullptr);
    ASSERT_TRUE(top && child);
    fixture::pump();
    Display* other = XOpenDisplay(testsupport::displayName().c_str());
    ASSERT_NE(other, nullptr);
    XDestroyWindow(other, fixture::xidOf(top));
    XSync(other, False);
    XCloseDisplay(other);

    testing::internal::CaptureStderr();
    DestroyWindow(top);
    fixture::pump();
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(IsWindow(top));
    EXPECT_EQ(said, "");
}

// Another client destroys a child, the layer reads that notice and queues the close, and then
// the same client destroys the top-level window, whose notices are still unread when the close
// runs. The close finds the whole window gone: it names the window, not the child, and sends
// nothing to X windows that no longer exist.
TEST(LostWindows, ATreeLostWhileItsCloseWaitsIsNamedWholeAndNotDestroyedAgain) {
    WNDCLASS wc{0, PlainProc, 0, 0, 1, 0, 0, 0, nullptr, "LostTreeTest"};
    RegisterClass(&wc); // may be there from an earlier run of the test in this process
    HWND top = CreateWindow("LostTreeTest", "Lost tree", WS_POPUP | WS_VISIBLE, 0, 0, 60, 40, 0, 0,
                            1, nullptr);
    HWND child = CreateWindow("LostTreeTest", "", WS_CHILD | WS_VISIBLE, 5, 5, 20, 20, top,
                              HMENU(7), 1, nullptr);
    HWND sibling = CreateWindow("LostTreeTest", "", WS_CHILD | WS_VISIBLE, 30, 5, 20, 20, top,
                                HMENU(8), 1, nullptr);
    ASSERT_TRUE(top && child && sibling);
    fixture::pump();
    Display* other = XOpenDisplay(testsupport::displayName().c_str());
    ASSERT_NE(other, nullptr);
    XDestroyWindow(other, fixture::xidOf(child));
    XSync(other, False);
    XSync(x11::display(), False);
    MSG m{};
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    ASSERT_EQ(m.message, user::kMsgDestroyedElsewhere);
    XDestroyWindow(other, fixture::xidOf(top));
    XSync(other, False);
    XCloseDisplay(other);

    testing::internal::CaptureStderr();
    DispatchMessage(&m);
    fixture::pump();
    std::string said = testing::internal::GetCapturedStderr();
    std::vector<std::string> lines = linesOf(said);
    EXPECT_FALSE(IsWindow(top));
    EXPECT_FALSE(IsWindow(sibling));
    ASSERT_EQ(lines.size(), 1u) << said;
    EXPECT_NE(lines[0].find("the window \"Lost tree\" was destroyed by another X client"),
              std::string::npos)
        << lines[0];
    EXPECT_TRUE(PlatformLostWindow());
}

} // namespace
