// SPDX-License-Identifier: MIT
// The benchmark's reference peers against the program's own drawing: the minimal and the raw
// Xlib peer paint exactly the pixels that DrawMotorFrame paints through the window system,
// frame after frame of a revolution at three picture sizes; the cairo peer paints nearly the
// same picture (its rasterizer shapes ellipse edges and wide lines its own way); a peer's copy
// shows its frame in its window; the server's own count of requests and replies sees a bare
// round trip as one reply and the two Xlib peers make the same requests; and the program's
// runner turns the program's loop with its readouts on the program's millisecond counter.
#include <gtest/gtest.h>

#include "gdi_canvas.h"

#include "display_env.h"
#include "ours.h"
#include "peers.h"
#include "request_count.h"
#include "torvane.h"
#include "xfaults.h"
#include "xwindow.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// cairo 1.16 keeps one block per display from the first wide stroke on an Xlib surface and never
// frees it, not even when the display closes. Only that allocation is excused: a surface, context
// or pattern that the peer failed to release is allocated elsewhere and still reported. cairo has
// no frame pointers, so the stacks are unwound fully for the suppression to see cairo_stroke.
extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}
extern "C" const char* __lsan_default_suppressions() {
    return "leak:cairo_stroke\n";
}

namespace {

using bench::CairoPeer;
using bench::MinimalPeer;
using bench::Peer;
using bench::XlibPeer;

// The canvas's 0x00BBGGRR as the peers' 0x00RRGGBB.
std::vector<std::uint32_t> asRgb(const std::vector<COLORREF>& bgr) {
    std::vector<std::uint32_t> out;
    out.reserve(bgr.size());
    for (COLORREF c : bgr)
        out.push_back(std::uint32_t(GetRValue(c)) << 16 | std::uint32_t(GetGValue(c)) << 8 |
                      GetBValue(c));
    return out;
}

struct Mismatch {
    int count = 0;
    int firstX = -1, firstY = -1;
};

Mismatch compare(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b,
                 int width) {
    Mismatch m;
    for (std::size_t n = 0; n < a.size() && n < b.size(); ++n)
        if (a[n] != b[n] && m.count++ == 0) {
            m.firstX = int(n) % width;
            m.firstY = int(n) / width;
        }
    return m;
}

class BenchPeers : public testing::Test {
  protected:
    void SetUp() override {
        dpy_ = XOpenDisplay(testsupport::displayName().c_str());
        ASSERT_NE(dpy_, nullptr);
        CreateDrawingTools();
    }
    void TearDown() override {
        DeleteDrawingTools();
        XCloseDisplay(dpy_);
        bench::releaseCairoCaches();
    }

    // Draws every frame of a revolution at W x H on the program's path and on the peer, without
    // clearing in between as the program does, and returns the mismatch after each frame.
    template <class P> std::vector<Mismatch> revolution(int w, int h, std::int16_t phase) {
        cxPicture = std::int16_t(w);
        cyPicture = std::int16_t(h);
        testgdi::Canvas canvas(w, h, RGB(0, 0, 0));
        std::unique_ptr<P> peer = P::open(dpy_, 0, 0, false);
        std::vector<Mismatch> out;
        if (!peer)
            return out;
        DrawingSurface surface = GdiSurface(canvas.dc());
        for (std::int16_t i = 0; i < 20; ++i) {
            DrawMotorFrame(&surface, phase, i);
            peer->drawFrame(phase, i);
            peer->copyFrame(); // no window: the closing round trip alone
            out.push_back(
                compare(asRgb(canvas.read()), bench::readPixels(dpy_, peer->buffer(), w, h), w));
        }
        return out;
    }

    Display* dpy_ = nullptr;
};

template <class P> class ExactPeers : public BenchPeers {};
using ExactPeerTypes = testing::Types<MinimalPeer, XlibPeer>;
TYPED_TEST_SUITE(ExactPeers, ExactPeerTypes);

TYPED_TEST(ExactPeers, PaintExactlyTheProgramsPixels) {
    struct Size {
        int w, h;
    } sizes[] = {{160, 170}, {121, 131}, {120, 128}};
    for (Size s : sizes) {
        for (std::int16_t phase : {0, 1}) {
            std::vector<Mismatch> result = this->template revolution<TypeParam>(s.w, s.h, phase);
            ASSERT_EQ(result.size(), 20u);
            for (int i = 0; i < 20; ++i)
                EXPECT_EQ(result[std::size_t(i)].count, 0)
                    << s.w << "x" << s.h << " phase " << phase << " frame " << i
                    << ": first differing pixel (" << result[std::size_t(i)].firstX << ", "
                    << result[std::size_t(i)].firstY << ")";
        }
    }
}

TEST_F(BenchPeers, CairoPeerPaintsNearlyTheSamePicture) {
    // At 160 x 170 the motor covers about 4000 pixels; the boxes are exact, so only the edges of
    // the round parts and of the rod may differ, a few per cent of the picture at most.
    std::vector<Mismatch> result = revolution<CairoPeer>(160, 170, 0);
    ASSERT_EQ(result.size(), 20u);
    for (int i = 0; i < 20; ++i)
        EXPECT_LT(result[std::size_t(i)].count, 160 * 170 / 50) << "frame " << i;
}

TEST_F(BenchPeers, TheCopyShowsTheFrameInThePeersWindow) {
    cxPicture = 160;
    cyPicture = 170;
    std::unique_ptr<Peer> peers[] = {MinimalPeer::open(dpy_, 0, 0, true),
                                     XlibPeer::open(dpy_, 200, 0, true),
                                     CairoPeer::open(dpy_, 400, 0, true)};
    for (auto& p : peers) {
        ASSERT_TRUE(p);
        ASSERT_NE(p->window(), 0u);
        p->drawFrame(1, 4);
        p->copyFrame();
        std::vector<std::uint32_t> shown = bench::readPixels(dpy_, p->window(), 160, 170);
        std::vector<std::uint32_t> drawn = bench::readPixels(dpy_, p->buffer(), 160, 170);
        ASSERT_EQ(shown.size(), drawn.size());
        EXPECT_EQ(compare(shown, drawn, 160).count, 0);
        int painted = 0;
        for (std::uint32_t px : drawn)
            painted += px != 0;
        EXPECT_GT(painted, 1000); // a motor, not a black box
    }
}

int g_errorsPassedOn = 0;
int countError(Display*, XErrorEvent*) {
    ++g_errorsPassedOn;
    return 0;
}

// A peer whose window or pixmap another client destroys fails every frame from then on: the
// failure is noted against the runner whose turn it was, once, and the peer's giving back of
// what is gone raises nothing more. Errors outside a turn go to the handler installed before.
TEST_F(BenchPeers, ARunnerWhoseWindowOrPixmapIsGoneIsNotedAgainstIt) {
    cxPicture = 120;
    cyPicture = 128;
    XErrorHandler platform = XSetErrorHandler(countError);
    bench::watchXFaults(dpy_, 0, nullptr);
    Display* other = XOpenDisplay(testsupport::displayName().c_str());
    ASSERT_NE(other, nullptr);
    struct Case {
        const char* peer;
        bool pixmap; // else the window
    } cases[] = {{"minimal", false}, {"xlib", true}, {"cairo", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.peer) + (c.pixmap ? " pixmap" : " window"));
        std::unique_ptr<Peer> peer =
            c.peer[0] == 'm'   ? std::unique_ptr<Peer>(MinimalPeer::open(dpy_, 0, 0, true))
            : c.peer[0] == 'x' ? std::unique_ptr<Peer>(XlibPeer::open(dpy_, 0, 0, true))
                               : std::unique_ptr<Peer>(CairoPeer::open(dpy_, 0, 0, true));
        ASSERT_TRUE(peer);
        std::vector<bench::FrameSample> frames;
        bench::setTurnOf(2);
        bench::timeRevolution(*peer, 2, 0, frames);
        EXPECT_FALSE(bench::takeXFault()) << "a fault while everything is there";

        XID gone = c.pixmap ? peer->buffer() : peer->window();
        if (c.pixmap)
            XFreePixmap(other, gone);
        else
            XDestroyWindow(other, gone);
        XSync(other, False);
        bench::timeRevolution(*peer, 2, 1, frames);
        bench::setTurnOf(-1);
        std::optional<bench::XFault> fault = bench::takeXFault();
        ASSERT_TRUE(fault);
        EXPECT_EQ(fault->runner, 2);
        EXPECT_EQ(fault->resource, gone);
        EXPECT_EQ(fault->code, BadDrawable);
        EXPECT_NE(fault->text.find("BadDrawable"), std::string::npos) << fault->text;
        EXPECT_FALSE(bench::takeXFault()) << "one fault, however many frames failed";

        g_errorsPassedOn = 0;
        peer.reset(); // gives back the window and the pixmap, one of them gone
        EXPECT_EQ(g_errorsPassedOn, 0);
        XFreePixmap(dpy_, Pixmap(1)); // no pixmap of anyone's: BadPixmap, outside any turn
        XSync(dpy_, False);
        EXPECT_EQ(g_errorsPassedOn, 1);
        EXPECT_FALSE(bench::takeXFault());
    }
    XCloseDisplay(other);
    XSetErrorHandler(platform);
}

// The counter watches a connection of its own making here: the one of a peer.
class BenchCounter : public BenchPeers {
  protected:
    std::unique_ptr<bench::RequestCounter> counterOf(XID resource) {
        std::string error;
        auto c = bench::RequestCounter::open(testsupport::displayName().c_str(), resource, &error);
        EXPECT_TRUE(c) << error;
        return c;
    }
};

TEST_F(BenchCounter, ABareRoundTripIsOneRequestAndOneReply) {
    Window w = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), 0, 0, 10, 10, 0, 0, 0);
    XSync(dpy_, False);
    auto counter = counterOf(w);
    ASSERT_TRUE(counter);
    counter->start();
    std::vector<double> us;
    bench::timeRoundTrips(dpy_, 7, us); // and one XSync before them, untimed
    for (int n = 0; n < 5; ++n)
        XNoOp(dpy_); // requests without a reply
    XSync(dpy_, False);
    counter->stop();
    ASSERT_EQ(us.size(), 7u);
    for (double t : us)
        EXPECT_GT(t, 0);
    EXPECT_EQ(counter->replies(), 7 + 1 + 1);
    EXPECT_EQ(counter->requests(), 7 + 1 + 5 + 1);
    XDestroyWindow(dpy_, w);
}

TEST_F(BenchCounter, TheMinimalPeerMakesTheRequestsOfTheXlibPeer) {
    cxPicture = 120;
    cyPicture = 128;
    std::unique_ptr<Peer> peers[] = {MinimalPeer::open(dpy_, 0, 0, true),
                                     XlibPeer::open(dpy_, 200, 0, true)};
    long requests[2] = {};
    for (int k = 0; k < 2; ++k) {
        ASSERT_TRUE(peers[k]);
        auto counter = counterOf(peers[k]->window());
        ASSERT_TRUE(counter);
        counter->start();
        for (std::int16_t i = 0; i < 20; ++i) {
            peers[k]->drawFrame(0, i);
            peers[k]->copyFrame();
        }
        counter->stop();
        EXPECT_EQ(counter->replies(), 20) << k; // one round trip a frame
        requests[k] = counter->requests();
    }
    EXPECT_EQ(requests[0], requests[1]);
    EXPECT_GE(requests[0], 20 * 13); // the 13 figures need at least one fill each
}

void countCall(void* calls) {
    ++*static_cast<int*>(calls);
}

TEST(BenchOurs, ATurnIsTheProgramsLoopWithItsReadoutsOnTheMillisecondCounter) {
    std::string error;
    std::unique_ptr<bench::OursRunner> ours = bench::OursRunner::open(&error);
    ASSERT_TRUE(ours) << error;
    std::vector<bench::FrameSample> frames;
    std::vector<bench::LoopSample> loops;
    int hookCalls = 0;
    std::uint64_t before = bench::monotonicNanos(), firstCopy = 0;
    ASSERT_TRUE(ours->turn(3, 0, frames, loops, &firstCopy, countCall, &hookCalls));
    EXPECT_EQ(hookCalls, 1);
    EXPECT_GT(firstCopy, before);
    EXPECT_LT(firstCopy, bench::monotonicNanos());
    for (long k = 1; k < 10; ++k)
        ASSERT_TRUE(ours->turn(3, k, frames, loops));

    ASSERT_EQ(frames.size(), 200u);
    ASSERT_EQ(loops.size(), 10u);
    for (std::size_t n = 0; n < frames.size(); ++n) {
        EXPECT_EQ(frames[n].runner, 3);
        EXPECT_EQ(frames[n].frame, int(n % 20));
        EXPECT_EQ(frames[n].revolution, long(n / 20));
        EXPECT_GT(frames[n].frameUs, 0);
    }
    for (const bench::LoopSample& l : loops) {
        EXPECT_GT(l.timedUs, 0);
        EXPECT_GT(l.afterUs, 0); // the readout step ran after the revolution
        EXPECT_GT(l.untimedShare(), 0);
        EXPECT_LT(l.untimedShare(), 1);
    }
    // The readouts are MeasureStep's, on the milliseconds the program read: a whole number of
    // milliseconds per revolution, so 60000 / n rpm; and the tenth turn wrote the average.
    double current = std::atof(ours->readout(IDC_CURRENT).c_str());
    ASSERT_GT(current, 0);
    double ms = 60000.0 / current;
    EXPECT_NEAR(ms, double(long(ms + 0.5)), 0.01 * ms) << ours->readout(IDC_CURRENT);
    EXPECT_FALSE(ours->readout(IDC_AVERAGE).empty());
    RECT rc = ours->windowRect();
    EXPECT_GT(rc.right - rc.left, cxPicture);
}

} // namespace
