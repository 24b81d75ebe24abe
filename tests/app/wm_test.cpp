// SPDX-License-Identifier: MIT
// The built program under a real reparenting window manager (openbox) on the private X server,
// as users run it on a desktop: framed at the top left with its fixed size, the About box
// transient, modal and placed over the main window wherever that is, keys after every map, closing
// from the frame and from a pager, iconifying and restoring, and two instances side by side.
#include <gtest/gtest.h> // before any X header: Xlib defines Bool and Status as macros

#include "app_fixture.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <cmath>
#include <csignal>

using testsupport::ScreenBox;
using testsupport::screenBox;

namespace {

using app::Program;
using app::sleepFor;

const char* const kWindowManager = "/usr/bin/openbox";

// Properties of 32-bit items (atoms, cardinals, windows) as longs, empty when absent.
std::vector<long> longsOf(Display* dpy, Window w, const char* property) {
    Atom type;
    int format;
    unsigned long n = 0, after;
    unsigned char* data = nullptr;
    std::vector<long> out;
    if (XGetWindowProperty(dpy, w, XInternAtom(dpy, property, False), 0, 1024, False,
                           AnyPropertyType, &type, &format, &n, &after, &data) == Success &&
        data && format == 32) {
        auto* items = reinterpret_cast<long*>(data);
        out.assign(items, items + n);
    }
    if (data)
        XFree(data);
    return out;
}

bool hasAtom(Display* dpy, Window w, const char* property, const char* atom) {
    long wanted = long(XInternAtom(dpy, atom, False));
    for (long a : longsOf(dpy, w, property))
        if (a == wanted)
            return true;
    return false;
}

// The window manager's frame around a client: its ancestor just below the root.
Window frameOf(Display* dpy, Window w) {
    for (;;) {
        Window root, parent, *kids = nullptr;
        unsigned n = 0;
        if (!XQueryTree(dpy, w, &root, &parent, &kids, &n))
            return 0;
        if (kids)
            XFree(kids);
        if (parent == root)
            return w;
        w = parent;
    }
}

bool viewable(Display* dpy, Window w) {
    XWindowAttributes a{};
    return XGetWindowAttributes(dpy, w, &a) && a.map_state == IsViewable;
}

template <class Pred> bool waitUntil(Pred pred, double seconds = 5) {
    for (double t = 0; t < seconds; t += 0.01, sleepFor(0.01))
        if (pred())
            return true;
    return pred();
}

// A client message to the root, as a pager or taskbar sends it (source indication 2).
void sendToRoot(Display* dpy, Window w, const char* type, long l0, long l1 = 0) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(dpy, type, False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = l0;
    ev.xclient.data.l[1] = l1;
    XSendEvent(dpy, DefaultRootWindow(dpy), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &ev);
    XSync(dpy, False);
}

// The program's window found by title may not be managed yet: waits until the manager has
// framed it, told it its frame's extents and shown it.
bool managed(Program& p) {
    Display* dpy = p.x().display();
    Window w = p.mainWindow();
    return waitUntil([&] {
        return frameOf(dpy, w) != w && longsOf(dpy, w, "_NET_FRAME_EXTENTS").size() == 4 &&
               viewable(dpy, w);
    });
}

// Starts the program and waits until the window manager has framed and shown it.
void startManaged(Program& p) {
    ASSERT_TRUE(p.start()) << p.process().errorOutput();
    ASSERT_TRUE(managed(p)) << "not framed and shown by the window manager";
}

// The pixels of the panel's edge and the picture's sunken well, painted by the program.
void expectPanelPainted(Program& p) {
    Display* dpy = p.x().display();
    Window main = p.mainWindow();
    XWindowAttributes a{};
    XGetWindowAttributes(dpy, main, &a);
    const unsigned long white = 0xFFFFFF, shadow = 0x808080, face = 0xC0C0C0;
    // A window the manager has just framed and shown repaints on the exposure that follows:
    // give that paint its time before reading the pixels.
    waitUntil([&] { return p.x().pixel(main, 0, 0) == white; });
    EXPECT_EQ(p.x().pixel(main, 0, 0), white);
    EXPECT_EQ(p.x().pixel(main, a.width - 1, a.height / 2), shadow);
    EXPECT_EQ(p.x().pixel(main, a.width / 2, a.height - 2), shadow);
    Window root;
    int px, py;
    unsigned pw, ph, border, depth;
    XGetGeometry(dpy, p.control(app::PICTURE), &root, &px, &py, &pw, &ph, &border, &depth);
    px += int(border);
    py += int(border);
    EXPECT_EQ(p.x().pixel(main, px - 1, py + 5), shadow);
    EXPECT_EQ(p.x().pixel(main, px + int(pw), py + 5), white);
    EXPECT_EQ(p.x().pixel(main, px - 3, py + 5), face);
}

// One window manager for the whole program, started on the private server before the first
// test and stopped after the last.
class UnderWindowManager : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        wm_ = new testsupport::Process(
            {kWindowManager, "--sm-disable", "--config-file", "/etc/xdg/openbox/rc.xml"},
            testsupport::displayName());
        // The manager takes the screen (names its check window on the root) before it handles
        // map requests: one that arrives in between can be lost. It is ready once it has framed
        // and shown a probe window of ours, whose map is asked for again until it is.
        testsupport::XClient x;
        Display* dpy = x.display();
        Window root = DefaultRootWindow(dpy);
        owned_ = waitUntil(
            [&] {
                auto check = longsOf(dpy, root, "_NET_SUPPORTING_WM_CHECK");
                return !check.empty() && x.exists(Window(check[0]));
            },
            10);
        Window probe = XCreateSimpleWindow(dpy, root, 0, 0, 10, 10, 0, 0, 0);
        auto framed = [&] {
            return frameOf(dpy, probe) != probe && viewable(dpy, probe) &&
                   !longsOf(dpy, probe, "WM_STATE").empty();
        };
        bool ready = false;
        for (int attempt = 0; owned_ && !ready && attempt < 50; ++attempt) {
            XUnmapWindow(dpy, probe);
            XMapWindow(dpy, probe);
            XSync(dpy, False);
            ready = waitUntil(framed, 0.2);
        }
        owned_ = ready;
        XDestroyWindow(dpy, probe);
        XSync(dpy, False);
    }
    static void TearDownTestSuite() {
        wm_->signal(SIGTERM);
        wm_->wait(5);
        delete wm_;
        wm_ = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(owned_) << "the window manager did not take the screen: " << wm_->errorOutput();
    }

    static testsupport::Process* wm_;
    static bool owned_;
};
testsupport::Process* UnderWindowManager::wm_ = nullptr;
bool UnderWindowManager::owned_ = false;

// Pixels per dialog unit, read off a control the template places at (80, 95) units: the Exit
// button.
struct Scale {
    double x, y;
};
Scale dialogScale(Program& p) {
    ScreenBox exitButton = screenBox(p.x().display(), p.control(app::EXIT));
    ScreenBox main = screenBox(p.x().display(), p.mainWindow());
    return {(exitButton.x - main.x) / 80.0, (exitButton.y - main.y) / 95.0};
}

TEST_F(UnderWindowManager, FramedAtTheTopLeftWithItsOwnSizeAndTheAboutBoxOverIt) {
    Program p;
    ASSERT_NO_FATAL_FAILURE(startManaged(p));
    Display* dpy = p.x().display();
    Window main = p.mainWindow();

    // Reparented into a frame, and neither resized nor moved off the top left: the frame's
    // outer corner is at (0, 0) (north-west gravity), the client inside it by the frame's
    // extents, and its size the fixed one it asked for.
    Window frame = frameOf(dpy, main);
    ScreenBox f = screenBox(dpy, frame), c = screenBox(dpy, main);
    EXPECT_EQ(f.x, 0);
    EXPECT_EQ(f.y, 0);
    auto extents = longsOf(dpy, main, "_NET_FRAME_EXTENTS"); // left, right, top, bottom
    ASSERT_EQ(extents.size(), 4u);
    EXPECT_GT(extents[2], 0) << "no title bar";
    EXPECT_EQ(c.x, extents[0]);
    EXPECT_EQ(c.y, extents[2]);
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(dpy, main, &hints, &supplied));
    EXPECT_EQ(c.width, hints.min_width);
    EXPECT_EQ(c.height, hints.min_height);
    EXPECT_EQ(hints.max_width, hints.min_width);
    EXPECT_EQ(hints.max_height, hints.min_height);
    Scale s = dialogScale(p); // the template is 156 x 113 units
    EXPECT_NEAR(c.width, 156 * s.x, 1.0);
    EXPECT_NEAR(c.height, 113 * s.y, 1.0);
    expectPanelPainted(p);

    // Keys reach the program once it is mapped: Alt+A opens the About box.
    p.x().key(XK_a, {XK_Alt_L});
    ASSERT_TRUE(p.waitForAbout(true)) << "Alt+A did not reach the program";
    Window about = p.aboutBox();
    Window owner = 0;
    EXPECT_TRUE(XGetTransientForHint(dpy, about, &owner));
    EXPECT_EQ(owner, main);
    EXPECT_TRUE(hasAtom(dpy, about, "_NET_WM_STATE", "_NET_WM_STATE_MODAL"));
    EXPECT_TRUE(hasAtom(dpy, about, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DIALOG"));
    Window aboutFrame = frameOf(dpy, about);
    EXPECT_NE(aboutFrame, about) << "the About box is not framed";
    // The box's outer corner at (20, 30) dialog units from the main window's client area, as
    // the program computed it from where the window manager had put that client area.
    ScreenBox af = screenBox(dpy, aboutFrame);
    EXPECT_NEAR(af.x, c.x + 20 * s.x, 1.0);
    EXPECT_NEAR(af.y, c.y + 30 * s.y, 1.0);
    // Over the main window in the stacking order.
    auto stack = p.x().children(DefaultRootWindow(dpy));
    auto at = [&](Window w) { return std::find(stack.begin(), stack.end(), w) - stack.begin(); };
    EXPECT_GT(at(aboutFrame), at(frame));

    // A click on the main window while the box is open leaves the keys with the box: Enter
    // closes it, and the main window then has the keys again: Alt+X ends the program.
    p.x().click(p.control(app::PICTURE), 10, 10);
    sleepFor(0.2);
    EXPECT_TRUE(p.x().exists(about));
    p.x().key(XK_Return);
    ASSERT_TRUE(p.waitForAbout(false));
    long count = p.revolutions();
    EXPECT_TRUE(p.revolutionsAfter(count, 1)) << "no revolution after the box closed";

    // Moved by the manager (as by dragging the title bar, here a pager's request), the main
    // window's client area is where the program places the box the next time.
    long flags = 2 << 12 | 1 << 8 | 1 << 9; // from a pager; x and y given; gravity of the hints
    XEvent move{};
    move.xclient.type = ClientMessage;
    move.xclient.window = main;
    move.xclient.message_type = XInternAtom(dpy, "_NET_MOVERESIZE_WINDOW", False);
    move.xclient.format = 32;
    move.xclient.data.l[0] = flags;
    move.xclient.data.l[1] = 300;
    move.xclient.data.l[2] = 200;
    XSendEvent(dpy, DefaultRootWindow(dpy), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &move);
    XSync(dpy, False);
    ASSERT_TRUE(waitUntil([&] { return screenBox(dpy, frame).x == 300; })) << "not moved";
    c = screenBox(dpy, main);
    count = p.revolutions();
    EXPECT_TRUE(p.revolutionsAfter(count, 1));
    p.x().key(XK_a, {XK_Alt_L});
    ASSERT_TRUE(p.waitForAbout(true));
    af = screenBox(dpy, frameOf(dpy, p.aboutBox()));
    EXPECT_NEAR(af.x, c.x + 20 * s.x, 1.0);
    EXPECT_NEAR(af.y, c.y + 30 * s.y, 1.0);
    p.x().key(XK_Return);
    ASSERT_TRUE(p.waitForAbout(false));

    p.x().key(XK_x, {XK_Alt_L});
    EXPECT_EQ(p.process().wait(5), 0);
    EXPECT_EQ(p.process().errorOutput(), "");
}

// Two instances measuring at once, closed as a pager does (_NET_CLOSE_WINDOW to the root, which
// the manager turns into WM_DELETE_WINDOW as for its frame's close button) and with the
// manager's Alt+F4.
// A place the user gave (-geometry) is where the window manager puts the corner of its frame
// that the place counts from: the top left for +X+Y, the bottom right for -X-Y. The client keeps
// its fixed size.
TEST_F(UnderWindowManager, TheUsersPlaceIsWhereTheFramesCornerGoes) {
    struct Case {
        const char* geometry;
        bool fromRight, fromBottom;
        int dx, dy; // from the edges named
    } cases[] = {{"+40+30", false, false, 40, 30}, {"-0-0", true, true, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.geometry);
        Program p(testsupport::displayName(), {}, {}, {"-geometry", c.geometry});
        ASSERT_NO_FATAL_FAILURE(startManaged(p));
        Display* dpy = p.x().display();
        XWindowAttributes f{};
        ASSERT_TRUE(XGetWindowAttributes(dpy, frameOf(dpy, p.mainWindow()), &f));
        int right = DisplayWidth(dpy, DefaultScreen(dpy)) - (f.x + f.width + 2 * f.border_width);
        int bottom = DisplayHeight(dpy, DefaultScreen(dpy)) - (f.y + f.height + 2 * f.border_width);
        EXPECT_EQ(c.fromRight ? right : f.x, c.dx);
        EXPECT_EQ(c.fromBottom ? bottom : f.y, c.dy);
        XSizeHints hints{};
        long supplied = 0;
        ASSERT_TRUE(XGetWMNormalHints(dpy, p.mainWindow(), &hints, &supplied));
        EXPECT_EQ(screenBox(dpy, p.mainWindow()).width, hints.min_width);
        p.x().requestClose(p.mainWindow());
        EXPECT_EQ(p.process().wait(10), 0) << p.process().errorOutput();
    }
}

TEST_F(UnderWindowManager, TwoInstancesMeasureAndCloseFromTheFrameAndFromAPager) {
    Program first, second;
    ASSERT_TRUE(first.start()) << first.process().errorOutput();
    ASSERT_TRUE(second.start()) << second.process().errorOutput();
    ASSERT_TRUE(managed(first));
    ASSERT_TRUE(managed(second));
    ASSERT_NE(first.mainWindow(), second.mainWindow());
    long a = first.revolutions(), b = second.revolutions();
    EXPECT_TRUE(first.revolutionsAfter(a, 3));
    EXPECT_TRUE(second.revolutionsAfter(b, 3));

    sendToRoot(first.x().display(), first.mainWindow(), "_NET_CLOSE_WINDOW", CurrentTime, 2);
    EXPECT_EQ(first.process().wait(5), 0);
    b = second.revolutions();
    EXPECT_TRUE(second.revolutionsAfter(b, 2)) << "the other instance stopped with the first";
    // The manager gives the focus back to the one left, and its Alt+F4 binding closes it.
    Display* dpy = second.x().display();
    EXPECT_TRUE(waitUntil([&] {
        Window focus;
        int revert;
        XGetInputFocus(dpy, &focus, &revert);
        return focus == second.mainWindow();
    })) << "the window left has no keyboard focus";
    second.x().key(XK_F4, {XK_Alt_L});
    EXPECT_EQ(second.process().wait(5), 0);
    EXPECT_EQ(first.process().errorOutput(), "");
    EXPECT_EQ(second.process().errorOutput(), "");
}

// Iconified through the manager (WM_CHANGE_STATE) it keeps measuring; restored by a pager
// (_NET_ACTIVE_WINDOW) it paints its panel again and takes keys, also with the About box open.
TEST_F(UnderWindowManager, IconifiedItKeepsMeasuringAndRestoredItPaintsAndTakesKeys) {
    Program p;
    ASSERT_NO_FATAL_FAILURE(startManaged(p));
    Display* dpy = p.x().display();
    Window main = p.mainWindow();

    ASSERT_TRUE(XIconifyWindow(dpy, main, DefaultScreen(dpy)));
    XSync(dpy, False);
    ASSERT_TRUE(waitUntil([&] { return !viewable(dpy, main); })) << "not iconified";
    auto state = longsOf(dpy, main, "WM_STATE");
    ASSERT_FALSE(state.empty());
    EXPECT_EQ(state[0], IconicState);
    EXPECT_TRUE(hasAtom(dpy, main, "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN"));
    long count = p.revolutions();
    EXPECT_TRUE(p.revolutionsAfter(count, 5)) << "stopped measuring while iconified";

    sendToRoot(dpy, main, "_NET_ACTIVE_WINDOW", 2, CurrentTime);
    ASSERT_TRUE(waitUntil([&] { return viewable(dpy, main); })) << "not restored";
    // Back where it was, in its whole frame, once the manager's restore animation is over.
    auto extents = longsOf(dpy, main, "_NET_FRAME_EXTENTS"); // left, right, top, bottom
    ASSERT_EQ(extents.size(), 4u);
    EXPECT_TRUE(waitUntil([&] {
        ScreenBox c = screenBox(dpy, main), f = screenBox(dpy, frameOf(dpy, main));
        return f.x == 0 && f.y == 0 && c.x == extents[0] && c.y == extents[2] &&
               f.width == c.width + extents[0] + extents[1] &&
               f.height == c.height + extents[2] + extents[3];
    }));
    count = p.revolutions();
    EXPECT_TRUE(p.revolutionsAfter(count, 3)) << "stopped measuring after the restore";
    expectPanelPainted(p);

    // With the About box open the box goes and comes back with its owner, and has the keys.
    p.x().key(XK_a, {XK_Alt_L});
    ASSERT_TRUE(p.waitForAbout(true));
    Window about = p.aboutBox();
    ASSERT_TRUE(XIconifyWindow(dpy, main, DefaultScreen(dpy)));
    XSync(dpy, False);
    EXPECT_TRUE(waitUntil([&] { return !viewable(dpy, main) && !viewable(dpy, about); }));
    sendToRoot(dpy, main, "_NET_ACTIVE_WINDOW", 2, CurrentTime);
    EXPECT_TRUE(waitUntil([&] { return viewable(dpy, main) && viewable(dpy, about); }));
    EXPECT_TRUE(waitUntil([&] {
        Window focus;
        int revert;
        XGetInputFocus(dpy, &focus, &revert);
        return focus == about;
    })) << "the restored About box has no keyboard focus";
    p.x().key(XK_Return);
    EXPECT_TRUE(p.waitForAbout(false));

    p.x().key(XK_x, {XK_Alt_L});
    EXPECT_EQ(p.process().wait(5), 0) << "Alt+X did not reach the restored window";
    EXPECT_EQ(p.process().errorOutput(), "");
}

} // namespace
