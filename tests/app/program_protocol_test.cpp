// SPDX-License-Identifier: MIT
// The built program's X protocol as the server sees it, counted by a proxy between the program
// and the test server: one round trip per frame of its loop, plus at most one for a step
// between frames that sent something (a readout's text, a paint), so that no frame begins while
// an earlier request is unanswered; few round trips before its first frame; and the readout
// never seen blank while its text changes, also on a server without the RENDER extension.
#include "app_fixture.h"

#include "xproxy.h"
#include "xvfb.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>

namespace {

using testsupport::XProxy;

// The program started behind a proxy; its windows are looked up on the server itself, so that
// the test's own requests are not counted.
struct ProxiedProgram {
    XProxy proxy{testsupport::displayName()};
    std::unique_ptr<testsupport::Process> process;
    testsupport::XClient x{testsupport::displayName().c_str()};
    Window main = 0;
    std::vector<Window> controls;

    bool start(const std::vector<std::string>& options = {}) {
        if (proxy.display().empty())
            return false;
        std::vector<std::string> argv{TORVANE_EXE};
        argv.insert(argv.end(), options.begin(), options.end());
        process = std::make_unique<testsupport::Process>(argv, proxy.display());
        main = x.waitForWindow(app::kTitle, 10, process->pid());
        controls = main ? x.children(main) : std::vector<Window>{};
        return controls.size() == 12;
    }
    // Waits until at least `count` frames have been copied to the picture.
    std::vector<XProxy::Tally> framesUntil(std::size_t count, double seconds = 30) {
        for (double waited = 0; waited < seconds; waited += 0.01) {
            auto frames = proxy.copiesInto(std::uint32_t(controls[app::PICTURE]));
            if (frames.size() >= count)
                return frames;
            app::sleepFor(0.01);
        }
        return proxy.copiesInto(std::uint32_t(controls[app::PICTURE]));
    }
    ~ProxiedProgram() {
        if (process && main) {
            x.requestClose(main);
            process->wait(10);
        }
    }
};

// Over 40 revolutions the loop waits for the server once per frame, and once more only after
// a step between frames that sent something (a readout's text, a paint). Both counts are taken
// at the frames' own copies: from one frame's copy to a later one's.
TEST(ProgramProtocol, TheLoopMakesOneRoundTripPerFrame) {
    ProxiedProgram p;
    ASSERT_TRUE(p.start()) << p.proxy.error();
    constexpr std::size_t kFirst = 40, kFrames = 800;
    auto frames = p.framesUntil(kFirst + kFrames + 1);
    ASSERT_GT(frames.size(), kFirst + kFrames);
    const XProxy::Tally &from = frames[kFirst], &to = frames[kFirst + kFrames];
    long roundTrips = to.roundTrips - from.roundTrips;
    long requests = to.requests - from.requests;
    long busy = to.busyGaps - from.busyGaps;
    std::printf("over %zu frames: %ld round trips, %.2f requests a frame; %ld steps between "
                "frames sent something\n",
                kFrames, roundTrips, double(requests) / kFrames, busy);
    RecordProperty("requests_per_frame_x100", int(requests * 100 / long(kFrames)));
    EXPECT_GT(busy, 0) << "no step sent anything: the count shows nothing of their cost";
    EXPECT_GE(roundTrips, long(kFrames));
    EXPECT_LE(roundTrips, long(kFrames) + busy);
}

// Over 500 revolutions and more, timed with the fine clock so that the Current readout changes
// after nearly every one, with the window uncovered again and again (its paints) and the About
// box opened and closed: no frame's first drawing request goes out while anything the program
// sent before the frame is unanswered, and the round trips stay within one a frame plus one for
// each step between frames that sent something (and the keyboard's one reading at the first key).
TEST(ProgramProtocol, NoFrameBeginsWhileAnEarlierRequestIsUnanswered) {
    ProxiedProgram p;
    ASSERT_TRUE(p.start({"--clock=us"})) << p.proxy.error();
    constexpr std::size_t kFirst = 40, kFrames = 500 * 20;
    ASSERT_GT(p.framesUntil(kFirst + 1).size(), kFirst);
    Display* dpy = p.x.display();
    std::uint32_t picture = std::uint32_t(p.controls[app::PICTURE]);
    long windowsBefore = p.proxy.requestsByOpcode()[1]; // CreateWindow: the About box's
    constexpr int kExpose = 12;
    long exposuresBefore = p.proxy.eventsByType()[kExpose];
    Window cover = testsupport::coverWindow(dpy, BlackPixel(dpy, DefaultScreen(dpy)), 2000, 2000);
    for (int round = 0; round < 6; ++round) {
        XMapRaised(dpy, cover);
        XSync(dpy, False);
        app::sleepFor(0.02);
        XUnmapWindow(dpy, cover); // the whole window is exposed: the panel repaints
        XSync(dpy, False);
        app::sleepFor(0.03);
        if (round % 3 == 0) {
            p.x.key(XK_a, {XK_Alt_L});
            app::sleepFor(0.15);
            p.x.key(XK_Return);
            app::sleepFor(0.05);
        }
    }
    XDestroyWindow(dpy, cover);
    XSync(dpy, False);
    std::size_t frameNow = p.proxy.copiesInto(picture).size();
    std::size_t last = std::max(kFirst + kFrames, frameNow + 200);
    auto frames = p.framesUntil(last + 1);
    ASSERT_GT(frames.size(), last);
    auto starts = p.proxy.unansweredAtDrawStarts(picture);
    ASSERT_GT(starts.size(), last);
    long late = 0, worst = 0;
    for (std::size_t i = kFirst + 1; i <= last; ++i) {
        late += starts[i] != 0;
        worst = std::max(worst, starts[i]);
    }
    long roundTrips = frames[last].roundTrips - frames[kFirst].roundTrips;
    long busy = frames[last].busyGaps - frames[kFirst].busyGaps;
    long count = long(last - kFirst);
    std::printf("over %ld frames: %ld round trips, %ld steps between frames sent something; "
                "%ld frames began with requests unanswered (at most %ld)\n",
                count, roundTrips, busy, late, worst);
    EXPECT_GE(p.proxy.requestsByOpcode()[1] - windowsBefore, 3) << "the About box never opened";
    EXPECT_GE(p.proxy.eventsByType()[kExpose] - exposuresBefore, 6) << "nothing was exposed";
    // Xlib reads the keyboard's description once, at the first key it translates: those
    // round trips come on top, in one gap.
    int xkb = 0, event = 0, error = 0;
    ASSERT_TRUE(XQueryExtension(dpy, "XKEYBOARD", &xkb, &event, &error));
    auto waits = p.proxy.roundTripsWaitedFor();
    long keyboard = 0, keyboardGaps = 0;
    for (std::size_t i = kFirst + 1; i <= last; ++i) {
        long inGap = 0;
        for (long k = frames[i - 1].roundTrips; k < frames[i].roundTrips; ++k)
            inGap += waits.at(std::size_t(k)).major == xkb;
        keyboard += inGap;
        keyboardGaps += inGap > 0;
    }
    std::printf("%ld round trips read the keyboard, in %ld gaps\n", keyboard, keyboardGaps);
    EXPECT_LE(keyboardGaps, 1) << "the keyboard was read more than once";
    EXPECT_EQ(late, 0);
    EXPECT_GE(roundTrips, count);
    EXPECT_LE(roundTrips, count + busy + keyboard);
}

// Before its first frame the program connects, learns the server's extensions, interns its
// atoms in one request and otherwise only sends: every round trip until the first frame's copy
// waits for one of those answers, or for the resources the connection reads, or, once, for
// what it sent at the start to be done as the first frame opens. Each is counted by the
// request whose reply it waited for.
TEST(ProgramProtocol, FewRoundTripsBeforeTheFirstFrame) {
    ProxiedProgram p;
    ASSERT_TRUE(p.start()) << p.proxy.error();
    auto frames = p.framesUntil(1);
    ASSERT_FALSE(frames.empty());
    std::vector<XProxy::Opcode> waits = p.proxy.roundTripsWaitedFor();
    ASSERT_GE(waits.size(), std::size_t(frames[0].roundTrips));
    waits.resize(std::size_t(frames[0].roundTrips));
    constexpr int kSetup = 0, kInternAtom = 16, kGetProperty = 20, kGetInputFocus = 43,
                  kQueryExtension = 98;
    std::map<int, long> by;
    long handshakes = 0; // an extension's own requests: its version, its enabling
    for (const XProxy::Opcode& op : waits) {
        if (op.major >= 128)
            ++handshakes;
        else
            ++by[op.major];
        bool known = op.major >= 128 || op.major == kSetup || op.major == kInternAtom ||
                     op.major == kGetProperty || op.major == kGetInputFocus ||
                     op.major == kQueryExtension;
        EXPECT_TRUE(known) << "a round trip for request " << op.major << " before the first frame";
    }
    std::printf("before the first frame: %ld round trips (setup %ld, extensions %ld queried and "
                "%ld of their own, atoms %ld, resources %ld, the first frame's wait %ld), %ld "
                "requests\n",
                frames[0].roundTrips, by[kSetup], by[kQueryExtension], handshakes, by[kInternAtom],
                by[kGetProperty], by[kGetInputFocus], frames[0].requests);
    EXPECT_EQ(by[kSetup], 1);
    EXPECT_LE(by[kInternAtom], 1) << "the atoms were not interned in one request";
    EXPECT_LE(by[kGetProperty], 1);
    EXPECT_LE(by[kGetInputFocus], 1);
    EXPECT_LE(handshakes, by[kQueryExtension]) << "more handshakes than extensions queried";
}

// True when the control shows no dark pixel: no text.
bool blank(Display* dpy, Window w, int width, int height) {
    XImage* image = XGetImage(dpy, w, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!image)
        return false;
    bool none = true;
    for (int y = 0; y < height && none; ++y)
        for (int x = 0; x < width && none; ++x)
            if ((XGetPixel(image, x, y) & 0xFF) < 0x80)
                none = false;
    XDestroyImage(image);
    return none;
}

// Without RENDER, Xft draws text by reading the window's pixels back and writing them blended:
// a readout cleared in the window and drawn there afterwards is blank for the time of that
// round trip. Read many times while its text changes, it must always show a number. The fine
// clock changes the text after nearly every revolution, however fast the display.
TEST(ProgramProtocol, TheReadoutIsNeverSeenBlankWithoutRender) {
    testsupport::Xvfb server("1024x768x24", {"-extension", "RENDER"});
    ASSERT_FALSE(server.display().empty()) << server.error();
    testsupport::Process process({TORVANE_EXE, "--clock=us"}, server.display());
    testsupport::XClient x(server.display().c_str());
    Window main = x.waitForWindow(app::kTitle, 10, process.pid());
    ASSERT_NE(main, 0u) << process.errorOutput();
    auto controls = x.children(main);
    ASSERT_EQ(controls.size(), 12u);
    Window current = controls[app::CURRENT];
    testsupport::TextWrites writes(x.display(), current);
    ASSERT_GE(writes.waitFor(1, 10), 1) << "the Current readout never got a text";
    XWindowAttributes wa;
    ASSERT_TRUE(XGetWindowAttributes(x.display(), current, &wa));
    // The readout is empty until its first figure has been drawn; the watch starts after that.
    for (int i = 0; i < 1000 && blank(x.display(), current, wa.width, wa.height); ++i)
        app::sleepFor(0.005);
    long before = writes.poll(), blanks = 0, changes = 0;
    int reads = 0;
    for (; reads < 20000 && (reads < 1500 || changes < 50); ++reads) {
        if (blank(x.display(), current, wa.width, wa.height))
            ++blanks;
        if (reads % 100 == 99)
            changes = writes.poll() - before;
    }
    std::printf("%d reads over %ld text changes: %ld blank\n", reads, changes, blanks);
    EXPECT_GE(changes, 50) << "too few changes to catch a blank moment";
    EXPECT_EQ(blanks, 0);
    x.requestClose(main);
    EXPECT_EQ(process.wait(10), 0) << process.errorOutput();
}

} // namespace
