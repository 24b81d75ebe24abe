// SPDX-License-Identifier: MIT
// Termination signals while the About box is open: the box ends first, as its "OK" ends it,
// then the main window closes, and the program exits 0 with nothing on standard error and no
// window left. A second signal during that close ends the program at once, also with 0.
#include "app_fixture.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The order in which the program's two windows leave the screen, seen by another client.
class UnmapOrder {
  public:
    UnmapOrder(Display* dpy, Window main, Window box) : dpy_(dpy), main_(main), box_(box) {
        XSelectInput(dpy_, main_, StructureNotifyMask);
        XSelectInput(dpy_, box_, StructureNotifyMask);
        XSync(dpy_, False);
    }
    // The windows in the order their UnmapNotify or DestroyNotify came, each once.
    std::vector<Window> read(double seconds) {
        std::vector<Window> order;
        for (double waited = 0; waited < seconds && order.size() < 2; waited += 0.01) {
            while (XPending(dpy_)) {
                XEvent ev;
                XNextEvent(dpy_, &ev);
                Window w = ev.type == UnmapNotify     ? ev.xunmap.window
                           : ev.type == DestroyNotify ? ev.xdestroywindow.window
                                                      : 0;
                if ((w == main_ || w == box_) &&
                    std::find(order.begin(), order.end(), w) == order.end())
                    order.push_back(w);
            }
            app::sleepSeconds(0.01);
        }
        return order;
    }

  private:
    Display* dpy_;
    Window main_, box_;
};

TEST(Signals, WithTheAboutBoxOpenTheBoxEndsFirstThenTheProgramExitsZero) {
    for (int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(sig));
        app::Program program;
        ASSERT_TRUE(program.start()) << program.process().errorOutput();
        program.x().key(XK_a, {XK_Alt_L});
        ASSERT_TRUE(program.waitForAbout(true));
        Window main = program.mainWindow(), box = program.aboutBox();
        UnmapOrder order(program.x().display(), main, box);
        program.process().signal(sig);
        EXPECT_EQ(program.process().wait(10), 0);
        EXPECT_EQ(order.read(5), (std::vector<Window>{box, main})) << "box first, then main";
        EXPECT_EQ(program.process().errorOutput(), "");
        EXPECT_FALSE(program.x().exists(main));
        EXPECT_FALSE(program.x().exists(box));
    }
}

// Ctrl+C pressed twice: the second comes while the first is still ending the box or closing
// the main window, or after; whichever way, the program ends with 0 and leaves nothing.
TEST(Signals, ASecondSignalRightAfterTheFirstStillEndsWithZero) {
    for (double gap : {0.0, 0.001, 0.01, 0.05}) {
        SCOPED_TRACE(gap);
        app::Program program;
        ASSERT_TRUE(program.start()) << program.process().errorOutput();
        program.x().key(XK_a, {XK_Alt_L});
        ASSERT_TRUE(program.waitForAbout(true));
        Window main = program.mainWindow(), box = program.aboutBox();
        program.process().signal(SIGINT);
        app::sleepSeconds(gap);
        program.process().signal(SIGINT);
        EXPECT_EQ(program.process().wait(10), 0);
        EXPECT_EQ(program.process().errorOutput(), "");
        EXPECT_FALSE(program.x().exists(main));
        EXPECT_FALSE(program.x().exists(box));
    }
}

// A socket where the X server of a display would listen, which takes the connection and then
// never answers.
class SilentServer {
  public:
    SilentServer() {
        for (int n = 7300 + int(getpid() % 500); n < 8300 && fd_ < 0; ++n) {
            std::string path = "/tmp/.X11-unix/X" + std::to_string(n);
            std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
            if (access(path.c_str(), F_OK) == 0 || access(lock.c_str(), F_OK) == 0)
                continue;
            int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
            if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
                listen(fd, 4) == 0) {
                fd_ = fd;
                path_ = path;
                display_ = ":" + std::to_string(n);
            } else {
                ::close(fd);
            }
        }
    }
    ~SilentServer() {
        if (client_ >= 0)
            ::close(client_);
        if (fd_ >= 0) {
            ::close(fd_);
            unlink(path_.c_str());
        }
    }
    const std::string& display() const { return display_; }
    // Takes the connection of a client; false if none came within `seconds`.
    bool accept(double seconds) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, int(seconds * 1000)) != 1)
            return false;
        client_ = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        return client_ >= 0;
    }

  private:
    int fd_ = -1, client_ = -1;
    std::string path_, display_;
};

// Until a display has answered, a termination signal ends the program at once with status 1
// and a line naming the display: a server that took the connection and is silent, or an
// authority file that is a pipe nobody writes to (opened for writing here once the program
// reads it, and then left without a byte).
TEST(Signals, BeforeTheDisplayAnswersASignalEndsWithOneAndNamesIt) {
    for (int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(sig));
        SilentServer server;
        ASSERT_FALSE(server.display().empty()) << "no free display number for the socket";
        testsupport::Process p({TORVANE_EXE}, server.display());
        ASSERT_TRUE(server.accept(10)) << "the program never connected";
        p.signal(sig);
        EXPECT_EQ(p.wait(5), 1) << "the first signal did not end the program";
        EXPECT_EQ(p.errorOutput(),
                  "torvane: the X display \"" + server.display() + "\" did not answer\n");
    }

    std::string fifo = testing::TempDir() + "torvane-authority-" + std::to_string(getpid());
    unlink(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    testsupport::Process p({TORVANE_EXE, "-display", testsupport::displayName()}, "",
                           {"XAUTHORITY=" + fifo});
    int writer = -1;
    for (double waited = 0; waited < 10 && writer < 0; waited += 0.01) {
        writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); // once there is a reader
        if (writer < 0)
            app::sleepSeconds(0.01);
    }
    EXPECT_GE(writer, 0) << "the program never opened the authority file";
    p.signal(SIGINT);
    EXPECT_EQ(p.wait(5), 1) << "the first signal did not end the program";
    EXPECT_EQ(p.errorOutput(),
              "torvane: the X display \"" + testsupport::displayName() + "\" did not answer\n");
    if (writer >= 0)
        ::close(writer);
    unlink(fifo.c_str());
}

} // namespace
