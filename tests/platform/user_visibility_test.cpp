// SPDX-License-Identifier: MIT
// How much of a child window the screen shows, as the layer tells it from the server's
// visibility events: whole from its first show, hidden while another client's window covers
// part of it, while its top-level window is unmapped or while it lies partly off the screen,
// whole again (with a new stamp) afterwards; a visibility event that another client sends
// changes nothing.
#include "user_fixture.h"

namespace {

LRESULT Plain(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

class Visibility : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        WNDCLASS wc{};
        wc.lpfnWndProc = Plain;
        wc.lpszClassName = "VISTEST";
        ASSERT_TRUE(RegisterClass(&wc));
    }
    void SetUp() override {
        top = CreateWindow("VISTEST", "Seen", WS_POPUP, 40, 40, 200, 150, 0, 0, 0, nullptr);
        child = CreateWindow("static", "", WS_CHILD | WS_VISIBLE | SS_BLACKRECT, 20, 20, 80, 60,
                             top, HMENU(7), 0, nullptr);
        ASSERT_TRUE(IsWindow(child));
        ShowWindow(top, SW_SHOWNORMAL);
        other = XOpenDisplay(testsupport::displayName().c_str());
        ASSERT_NE(other, nullptr);
    }
    void TearDown() override {
        XCloseDisplay(other);
        DestroyWindow(top);
        fixture::pump();
    }
    // A window of another client over the given part of the screen, mapped.
    Window cover(int x, int y, int width, int height) {
        XSetWindowAttributes a{};
        a.override_redirect = True;
        Window w =
            XCreateWindow(other, DefaultRootWindow(other), x, y, unsigned(width), unsigned(height),
                          0, CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect, &a);
        XMapRaised(other, w);
        XSync(other, False);
        return w;
    }
    // The layer's answer once it has read what the server sent.
    UINT settled() {
        fixture::pump(top);
        return PlatformUnobscuredSince(child);
    }
    HWND top = 0, child = 0;
    Display* other = nullptr;
};

// Asked right after the show, before the server's word has been read, the answer is the one
// that word then keeps: the child was whole from the first moment.
TEST_F(Visibility, WholeFromItsFirstShowUntilCoveredThenWholeAgain) {
    UINT first = PlatformUnobscuredSince(child);
    EXPECT_NE(first, 0u);
    EXPECT_EQ(settled(), first);
    Window w = cover(60 + 70, 60 + 50, 40, 40); // over the child's bottom right corner
    EXPECT_EQ(settled(), 0u);
    XDestroyWindow(other, w);
    XSync(other, False);
    UINT again = settled();
    EXPECT_NE(again, 0u);
    EXPECT_NE(again, first);
    EXPECT_EQ(PlatformUnobscuredSince(child), again) << "unchanged while nothing changes";
}

TEST_F(Visibility, HiddenWhileItsWindowIsUnmappedOrPartlyOffTheScreen) {
    UINT whole = settled();
    ASSERT_NE(whole, 0u);
    ShowWindow(top, SW_HIDE);
    EXPECT_EQ(settled(), 0u);
    ShowWindow(top, SW_SHOWNORMAL);
    UINT shown = settled();
    EXPECT_NE(shown, 0u);
    EXPECT_NE(shown, whole);
    XMoveWindow(other, fixture::xidOf(top), DisplayWidth(other, 0) - 80, 40);
    XSync(other, False);
    EXPECT_EQ(settled(), 0u) << "the child's right part lies beyond the screen's edge";
}

// Another client's word on the child's visibility is no news of it.
TEST_F(Visibility, ASentVisibilityEventChangesNothing) {
    UINT whole = settled();
    ASSERT_NE(whole, 0u);
    XEvent ev{};
    ev.xvisibility.type = VisibilityNotify;
    ev.xvisibility.window = fixture::xidOf(child);
    ev.xvisibility.state = VisibilityFullyObscured;
    XSendEvent(other, fixture::xidOf(child), False, NoEventMask, &ev);
    XSync(other, False);
    EXPECT_EQ(settled(), whole);
}

} // namespace
