// SPDX-License-Identifier: MIT
// The X plumbing without an X server: the starter against small shell scripts that behave as a
// server does or fails to (not installed, exits, is killed, stays silent, writes its number),
// the recipe table as both of its readers see it, the display claim under its lock file, and
// the relay core between a client and a stand-in server socket.
#include <gtest/gtest.h>

#include "display_recipes.h"
#include "display_relay.h"
#include "monotonic.h"
#include "peer_process.h"
#include "private_server.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Whether a process has ended: gone, or a zombie nobody has reaped yet.
bool ended(pid_t pid) {
    // The line reads like `1234 (sh) S 1 ...`. A process that is gone has no such file, so the
    // text stays empty and counts as ended.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    // The name may itself hold a closing parenthesis, so the last one is taken; the state letter
    // follows it after one space.
    auto close = text.rfind(')');
    return text.empty() || (close != std::string::npos && text.substr(close + 2, 1) == "Z");
}

// A file that cannot be opened gives an empty string, so a caller can search the result, or pass
// it to atoi and get 0, without a check of its own.
std::string readAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// --- the starter ---------------------------------------------------------------------------

// The scripts get "-displayfd N" as $0 and $1.
struct FailedStart {
    // Becomes the last part of the test's name through the generator at the end of the suite, so
    // it holds letters and digits only and differs from case to case.
    const char* what;
    std::vector<std::string> argv;
    // The silent case has to use up its whole limit, hence 0.3 there; the others fail by
    // themselves and need their 5 seconds only on a slow machine.
    double seconds;
    const char* message;
};

class StartFails : public testing::TestWithParam<FailedStart> {};

// A failed start has to leave the object as if nothing had been started, with no display and a pid
// of -1, besides giving the reason.
TEST_P(StartFails, SaysWhatWasSeenAndLeavesNothingRunning) {
    xserver::Server server;
    xserver::Launch launch{GetParam().argv, {}, "", true, GetParam().seconds};
    ASSERT_FALSE(server.start(launch));
    EXPECT_NE(server.error().find(GetParam().message), std::string::npos) << server.error();
    EXPECT_TRUE(server.display().empty());
    EXPECT_EQ(server.pid(), -1);
}

// `echo >&$1` sends a bare newline, so the line is there but empty. Both writing cases sleep on
// afterwards, so that the failure comes from the text and not from an exit. `exec` turns the shell
// into the sleep, which leaves no second process behind it.
INSTANTIATE_TEST_SUITE_P(
    Starter, StartFails,
    testing::Values(FailedStart{"NotInstalled", {"torvane-no-such-server"}, 5, "is not installed"},
                    FailedStart{"Exits", {"sh", "-c", "exit 3"}, 5, "exited with status 3"},
                    FailedStart{"IsKilled", {"sh", "-c", "kill -9 $$"}, 5, "killed by signal 9"},
                    FailedStart{"StaysSilent",
                                {"sh", "-c", "exec sleep 30"},
                                0.3,
                                "running but gave no display number"},
                    FailedStart{"WritesNoNumber",
                                {"sh", "-c", "echo >&$1; exec sleep 30"},
                                5,
                                "empty display number"},
                    FailedStart{"WritesSomethingElse",
                                {"sh", "-c", "echo ready >&$1; exec sleep 30"},
                                5,
                                "wrote 'ready' where its display number belongs"}),
    [](const testing::TestParamInfo<FailedStart>& p) { return std::string(p.param.what); });

// The helper stays in the shell's process group, since a shell run with -c has no job control.
// Ending the shell alone would therefore leave the sleep running, which is what the last check
// looks for.
TEST(Starter, WaitsForTheNumberRunsInASessionOfItsOwnAndStopsTheWholeGroup) {
    // mkdtemp writes the final name over the X's, so this must be an array of its own and not a
    // pointer to a literal.
    char dir[] = "/tmp/torvane-xserver-test-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string log = std::string(dir) + "/server.log";
    std::string child = std::string(dir) + "/child";
    // A "server" with a helper process of its own, which says hello in its log and becomes
    // ready once its helper runs.
    xserver::Server server;
    // The helper's pid is in its file before 42 goes out, so the file is complete once start
    // returns. `wait` keeps the shell alive as leader; without it the shell would end right after
    // becoming ready.
    ASSERT_TRUE(server.start({{"sh", "-c",
                               "sleep 30 & echo $! >" + child +
                                   "; echo \"$GREETING\"; "
                                   "echo 42 >&$1; wait"},
                              {"GREETING=hello from the server"},
                              log,
                              true,
                              10}))
        << server.error();
    EXPECT_EQ(server.display(), ":42");
    // A session's id is the pid of its leader, so equality shows that the server leads a session,
    // and the next check that it is not the test's own.
    EXPECT_EQ(getsid(server.pid()), server.pid());
    EXPECT_NE(getsid(server.pid()), getsid(0));
    EXPECT_NE(readAll(log).find("hello from the server"), std::string::npos);
    pid_t leader = server.pid();
    pid_t helper = pid_t(std::atoi(readAll(child).c_str()));
    // A missing or empty file gives 0, which has to be caught before it is used as a pid.
    ASSERT_GT(helper, 0);
    server.stop();
    EXPECT_EQ(server.pid(), -1);
    EXPECT_TRUE(ended(leader));
    // The helper is not a child of the test and cannot be waited for with waitpid, so it is polled
    // for up to about one second (100 times 0.01 s).
    for (int i = 0; i < 100 && !ended(helper); ++i)
        toolkit::sleepSeconds(0.01);
    EXPECT_TRUE(ended(helper)) << "the server's helper outlived its group";
    std::filesystem::remove_all(dir);
}

// After release() the object no longer knows the group, and its destructor at the end of the inner
// block must leave it running. The test then owns the leader's pid and has to stop it, or the
// sleep would run on.
TEST(Starter, AReleasedGroupOutlivesItsObjectUntilStopped) {
    pid_t leader = -1;
    {
        xserver::Server server;
        ASSERT_TRUE(server.start({{"sh", "-c", "echo 7 >&$1; exec sleep 30"}, {}, "", true, 10}));
        leader = server.release();
        EXPECT_EQ(server.pid(), -1);
    }
    EXPECT_FALSE(ended(leader));
    xserver::stopGroup(leader);
    EXPECT_TRUE(ended(leader));
}

// --- the recipe table ----------------------------------------------------------------------

const xserver::Values kValues{{"W", "640"},        {"H", "480"},   {"SCREEN", "640x480x24"},
                              {"DIR", "/tmp/run"}, {"HOST", ":7"}, {"CONF", "/etc/x.conf"}};

// What the scripts' reader makes of a recipe: its environment, then its command line.
std::vector<std::string> scriptReading(const std::string& name) {
    // Name and values stand unquoted inside a single-quoted bash command, so none of them may hold
    // spaces or quotes.
    std::string command = "bash -c 'source " TORVANE_SOURCE_DIR "/scripts/lib/xserver.sh && "
                          "xserver_recipe " +
                          name;
    for (const auto& [key, value] : kValues)
        command += " " + key + "=" + value;
    // Prints one item to a line. The `---` marks where the environment ends, so an item that
    // slipped from one list into the other shows up as a difference.
    command += " && printf \"%s\\n\" \"$xserver_ready\" \"${xserver_env[@]}\" --- "
               "\"${xserver_argv[@]}\"'";
    std::vector<std::string> lines;
    FILE* out = popen(command.c_str(), "r");
    char line[512];
    // fgets keeps the newline, which pop_back removes. If popen fails the loop is skipped and the
    // list stays empty.
    while (out && std::fgets(line, sizeof line, out)) {
        lines.emplace_back(line);
        lines.back().pop_back();
    }
    if (out)
        pclose(out);
    return lines;
}

TEST(Recipes, BothReadersFillEveryRecipeTheSameWay) {
    for (const char* name : {"xvfb", "xephyr", "xvnc", "vncviewer", "xorg-dummy", "xwayland"}) {
        SCOPED_TRACE(name);
        const xserver::Recipe* r = xserver::recipe(name);
        ASSERT_NE(r, nullptr);
        xserver::Launch launch = xserver::launchOf(*r, kValues);
        ASSERT_FALSE(launch.argv.empty());
        EXPECT_EQ(launch.log, std::string("/tmp/run/") + name + ".log");
        EXPECT_EQ(launch.displayFd, r->ready == "displayfd");
        EXPECT_TRUE(r->ready == "displayfd" || r->ready == "none" ||
                    r->ready.rfind("line ", 0) == 0)
            << r->ready;
        // Laid out in the order scriptReading prints, so that the two lists can be compared as a
        // whole.
        std::vector<std::string> expected{r->ready};
        expected.insert(expected.end(), launch.env.begin(), launch.env.end());
        expected.push_back("---");
        expected.insert(expected.end(), launch.argv.begin(), launch.argv.end());
        // Entry 0 is the readiness field, which may still hold placeholders; in the later ones an
        // `@` means a placeholder that no value filled.
        for (std::size_t i = 1; i < expected.size(); ++i)
            EXPECT_EQ(expected[i].find('@'), std::string::npos) << "left: " << expected[i];
        std::vector<std::string> script = scriptReading(name);
        ASSERT_FALSE(script.empty()) << "the scripts' reader found no " << name;
        // The readiness line keeps its placeholders on the C++ side until it is used.
        script[0] = r->ready;
        EXPECT_EQ(script, expected);
    }
    EXPECT_EQ(xserver::recipe("no-such-system"), nullptr);
}

// The absent need comes second, after `sh`, so the search has to get past one that is there. It is
// tried once as a program name and once as a path.
TEST(Recipes, AMissingNeedIsNamed) {
    xserver::Recipe r{"test", {"sh", "torvane-no-such-program"}, {}, "none", {"sh"}};
    EXPECT_EQ(xserver::missing(r), "torvane-no-such-program");
    r.needs = {"sh", "/torvane/no/such/file"};
    EXPECT_EQ(xserver::missing(r), "/torvane/no/such/file");
    r.needs = {"sh", "/bin/sh"};
    EXPECT_EQ(xserver::missing(r), "");
}

// --- the display claim ---------------------------------------------------------------------

// A stretch of display numbers that nobody holds, far from those servers pick for themselves.
class Claim : public testing::Test {
  protected:
    // Tries 900, 903 and so on up to 987, and keeps the first start with three free numbers in a
    // row. The tests may then use `first` to `first + 2`.
    void SetUp() override {
        for (first = 900; first < 990; first += 3)
            if (free(first) && free(first + 1) && free(first + 2))
                return;
        GTEST_SKIP() << "no three free display numbers from 900 on";
    }
    static std::string lockOf(int n) { return "/tmp/.X" + std::to_string(n) + "-lock"; }
    // Both the lock and the socket path count, since a server can hold a number by its socket
    // alone.
    static bool free(int n) {
        return access(lockOf(n).c_str(), F_OK) != 0 &&
               access(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), F_OK) != 0;
    }
    // The pid has blanks in front of it, as in the lock files X servers write.
    void writeLock(int n, pid_t owner) {
        std::ofstream(lockOf(n)) << "      " << owner << "\n";
        made.push_back(lockOf(n));
    }
    void TearDown() override {
        for (const std::string& path : made)
            unlink(path.c_str());
    }
    int first = 0;
    std::vector<std::string> made;
};

// Both claims ask for the same range, so the second has to pass over the number the first holds.
// When the block ends, both numbers must be free again.
TEST_F(Claim, HoldsTheLockWithItsPidAndGivesTheNumberBackAtTheEnd) {
    {
        xserver::DisplayClaim a(first, first + 2, xserver::DisplayClaim::Listen::Unix);
        xserver::DisplayClaim b(first, first + 2, xserver::DisplayClaim::Listen::Unix);
        ASSERT_EQ(a.number(), first);
        ASSERT_EQ(b.number(), first + 1);
        EXPECT_EQ(a.display(), ":" + std::to_string(first));
        EXPECT_EQ(std::atoi(readAll(lockOf(first)).c_str()), getpid());
        EXPECT_EQ(access(("/tmp/.X11-unix/X" + std::to_string(first)).c_str(), F_OK), 0);
    }
    EXPECT_TRUE(free(first));
    EXPECT_TRUE(free(first + 1));
}

TEST_F(Claim, TakesOverTheLockOfAnEndedProcessAndSkipsALiveOne) {
    // A child that ends at once supplies the pid of an ended process; _exit keeps it from running
    // the test program's exit handlers.
    pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    // Reaping makes the pid disappear; as a zombie the child would still exist for a check such as
    // kill with signal 0.
    waitpid(gone, nullptr, 0);
    writeLock(first, getpid()); // held by a live process
    writeLock(first + 1, gone); // left by one that has ended
    xserver::DisplayClaim claim(first, first + 2, xserver::DisplayClaim::Listen::UnixAndTcp);
    EXPECT_EQ(claim.number(), first + 1);
    // `first` is still locked by this live process, so a range of that one number has nothing to
    // give.
    xserver::DisplayClaim none(first, first, xserver::DisplayClaim::Listen::Unix);
    EXPECT_EQ(none.number(), -1);
    EXPECT_TRUE(none.display().empty());
}

// A server started under -displayfd writes no lock: the socket it listens on is what says its
// number is taken. The claim passes over it and leaves the socket where it is.
TEST_F(Claim, SkipsANumberWhoseSocketALiveServerHoldsWithoutALock) {
    for (bool abstract : {false, true}) {
        SCOPED_TRACE(abstract ? "in the abstract namespace" : "at the path");
        std::string path = "/tmp/.X11-unix/X" + std::to_string(first);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // An abstract name starts with a null byte, so the text goes one byte further in and the
        // zero already in `addr` stays in front of it.
        std::snprintf(addr.sun_path + (abstract ? 1 : 0), sizeof addr.sun_path - 1, "%s",
                      path.c_str());
        // The length is part of an abstract name, so a trailing null must not be counted there,
        // while for a path it is. For `/tmp/.X11-unix/X900`, 19 characters, both forms add 20 to
        // the offset: a null before the text or one after it.
        socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + (abstract ? 1 : 0) +
                                     path.size() + (abstract ? 0 : 1));
        int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&addr), length), 0);
        ASSERT_EQ(listen(server, 1), 0);
        if (!abstract)
            made.push_back(path);
        {
            xserver::DisplayClaim claim(first, first + 2,
                                        xserver::DisplayClaim::Listen::UnixAndTcp);
            EXPECT_EQ(claim.number(), first + 1);
        }
        EXPECT_EQ(access(lockOf(first).c_str(), F_OK), -1) << "a lock was left for the number";
        if (!abstract) {
            // The claim has been destroyed by now, so this covers its clean-up as well.
            EXPECT_EQ(access(path.c_str(), F_OK), 0) << "the server's socket was removed";
            // The second pass needs the path gone, or the file would mark the number as taken and
            // the abstract name would not be tested.
            unlink(path.c_str());
        }
        close(server);
    }
}

// --- the peer of a connection --------------------------------------------------------------

// Another program connects over TCP on the loopback and then becomes `sleep`, keeping the
// socket: the accepted end names that process, by the number it had and the name it has now.
TEST(PeerProcess, NamesTheProgramAtTheOtherEndOfALoopbackConnection) {
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0, so bind picks a free one, and getsockname tells which.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
    // Bash itself turns /dev/tcp into a connection. Descriptor 3 stays open across the exec, so
    // `sleep` holds the socket under the same pid.
    std::string script = "exec 3<>/dev/tcp/127.0.0.1/" + std::to_string(ntohs(address.sin_port)) +
                         " && exec sleep 30";
    pid_t child = fork();
    if (child == 0) {
        execlp("bash", "bash", "-c", script.c_str(), static_cast<char*>(nullptr));
        // Reached only if exec fails; without it the child would go on as a second copy of the
        // test.
        _exit(127);
    }
    // accept would block for good if the child never connected, so the wait is limited to ten
    // seconds first.
    pollfd p{listener, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 10000), 1) << "the other program did not connect";
    int accepted = accept(listener, nullptr, nullptr);
    ASSERT_GE(accepted, 0);
    EXPECT_EQ(xserver::peerProcess(accepted), child);
    // The connection is made while the process is still bash, so the new name may take a moment;
    // the loop allows about five seconds.
    for (int i = 0; i < 500 && xserver::processName(child) != "sleep"; ++i)
        toolkit::sleepSeconds(0.01);
    EXPECT_EQ(xserver::processName(child), "sleep");
    kill(child, SIGKILL);
    // Until it is reaped, the killed process stays listed in /proc with its name.
    waitpid(child, nullptr, 0);
    EXPECT_EQ(xserver::processName(child), "");
    close(accepted);
    close(listener);
}

// --- the relay core ------------------------------------------------------------------------

// Looks at every byte and can hold the client's bytes back.
class Watch : public xserver::RelayHooks {
  public:
    void opened(int c, pid_t client) override {
        events += "open " + std::to_string(c) + ";";
        clients.push_back(client);
    }
    // The result is the time in nanoseconds to hold these bytes; the server's always get 0, so
    // replies are not delayed.
    std::int64_t arrived(int, xserver::Side from, const char* data, std::size_t size,
                         std::int64_t) override {
        (from == xserver::Side::Client ? up : down).append(data, size);
        return from == xserver::Side::Client ? holdNs.load() : 0;
    }
    void passed(int, xserver::Side, std::int64_t late, std::int64_t) override {
        if (late < 0)
            early = true;
    }
    void closed(int c) override { events += "close " + std::to_string(c) + ";"; }

    // Atomic because the test sets it while the relay's thread is running.
    std::atomic<std::int64_t> holdNs{0};
    std::string up, down, events; // read on the relay's thread, looked at once it is idle
    std::vector<pid_t> clients;
    std::atomic<bool> early{false};
};

// poll also reports an end of stream, and a listening socket with a connection waiting, so true
// does not promise bytes to read.
bool waitReadable(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, ms) == 1;
}

// Each outcome becomes a text, so a test can compare data, end, silence and failure with one
// EXPECT_EQ.
std::string readSome(int fd) {
    char buf[256];
    if (!waitReadable(fd, 5000))
        return "(nothing)";
    ssize_t n = read(fd, buf, sizeof buf);
    return n > 0 ? std::string(buf, std::size_t(n)) : n == 0 ? "(end)" : "(error)";
}

// Sets a relay between two sockets: `client` connects to the claimed display, the relay connects
// on to `listener`, and `server` is the accepted end of that second connection.
class RelayTest : public Claim {
  protected:
    void SetUp() override {
        Claim::SetUp();
        // A skip in the base set-up only returns from that method, so it has to be asked for here
        // before anything is built on `first`.
        if (IsSkipped())
            return;
        target = "/tmp/.X11-unix/torvane-relay-test-" + std::to_string(getpid());
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", target.c_str());
        listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ASSERT_EQ(listen(listener, 4), 0);
        claim = std::make_unique<xserver::DisplayClaim>(first, first + 2,
                                                        xserver::DisplayClaim::Listen::Unix);
        ASSERT_GE(claim->number(), 0);
        relay = std::make_unique<xserver::Relay>(*claim, target, hooks);
        relay->startThread();
        sockaddr_un display{};
        display.sun_family = AF_UNIX;
        std::snprintf(display.sun_path, sizeof display.sun_path, "/tmp/.X11-unix/X%d",
                      claim->number());
        client = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&display), sizeof display), 0);
        // connect succeeds as soon as the kernel has queued the client; only the relay's own
        // connection to `listener` shows that its thread has taken it.
        ASSERT_TRUE(waitReadable(listener, 5000)) << "the relay did not connect to the server";
        server = accept(listener, nullptr, nullptr);
        ASSERT_GE(server, 0);
    }
    // The relay goes first, because its thread works with the claim and the hooks. This also runs
    // after a skipped or failed set-up, so pointers may be empty and descriptors still -1.
    void TearDown() override {
        relay.reset();
        claim.reset();
        for (int fd : {client, server, listener})
            if (fd >= 0)
                close(fd);
        if (!target.empty())
            unlink(target.c_str());
        Claim::TearDown();
    }
    // A failed assertion returns from this helper only: the test is marked as failed but goes on.
    void send(int fd, const std::string& text) {
        ASSERT_EQ(write(fd, text.data(), text.size()), ssize_t(text.size()));
    }

    // Declared before `relay` and so destroyed after it, since the relay calls into it.
    Watch hooks;
    std::string target;
    std::unique_ptr<xserver::DisplayClaim> claim;
    std::unique_ptr<xserver::Relay> relay;
    int listener = -1, client = -1, server = -1;
};

TEST_F(RelayTest, PassesBothWaysWhatTheHooksSawAndPassesTheEndOn) {
    send(client, "request");
    EXPECT_EQ(readSome(server), "request");
    send(server, "reply");
    EXPECT_EQ(readSome(client), "reply");
    // Closes the sending half only, so the client can still read the end that follows once the
    // server closes.
    shutdown(client, SHUT_WR);
    EXPECT_EQ(readSome(server), "(end)");
    close(server);
    // Keeps TearDown from closing the same number twice, when it could already belong to another
    // descriptor.
    server = -1;
    EXPECT_EQ(readSome(client), "(end)");
    relay.reset(); // the thread has ended: the hooks' books can be read
    EXPECT_EQ(hooks.up, "request");
    EXPECT_EQ(hooks.down, "reply");
    EXPECT_EQ(hooks.events, "open 1;close 1;");
    EXPECT_EQ(hooks.clients, std::vector<pid_t>{getpid()}); // the client end is this process
}

// The client goes while the server still talks to it: the write to it fails that connection
// only (without SIGPIPE ignored, a signal would end this whole process), and the relay goes on.
TEST_F(RelayTest, AClientThatHasGoneEndsOnlyItsOwnConnection) {
    // The setting is shared by the whole process, and another test here ignores the signal, so it
    // is put back explicitly.
    std::signal(SIGPIPE, SIG_DFL);
    close(client);
    client = -1;
    EXPECT_EQ(readSome(server), "(end)");
    std::string block(4096, 'x');
    for (int i = 0; i < 20; ++i) { // until the relay has closed its side
        // Early writes can still land in the socket's buffer, hence the repetition. MSG_NOSIGNAL
        // makes this test's own write fail with an error, so that a signal could only come from
        // the relay.
        if (::send(server, block.data(), block.size(), MSG_NOSIGNAL) < 0)
            break;
        toolkit::sleepSeconds(0.01);
    }
    int again = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un display{};
    display.sun_family = AF_UNIX;
    std::snprintf(display.sun_path, sizeof display.sun_path, "/tmp/.X11-unix/X%d", claim->number());
    ASSERT_EQ(connect(again, reinterpret_cast<sockaddr*>(&display), sizeof display), 0);
    EXPECT_TRUE(waitReadable(listener, 5000)) << "the relay took no new connection";
    close(again);
    relay.reset();
    // The first open and close take 15 characters; the sixteenth is the `o` of the next open,
    // whose own end is not checked.
    EXPECT_EQ(hooks.events.substr(0, 16), "open 1;close 1;o");
}

TEST_F(RelayTest, HeldBytesArriveNoEarlierThanTheHookAsked) {
    hooks.holdNs = 200'000'000;
    // Taken before the write, so the span covers the whole hold. Only the lower bound is checked,
    // since a busy machine can add any delay.
    std::int64_t sent = toolkit::monotonicNs();
    send(client, "late");
    EXPECT_EQ(readSome(server), "late");
    EXPECT_GE(toolkit::monotonicNs() - sent, 200'000'000);
    EXPECT_FALSE(hooks.early);
}

TEST_F(RelayTest, StoppedReadingBreaksTheClientsWritesWhileAnswersStillCome) {
    send(client, "before");
    EXPECT_EQ(readSome(server), "before");
    relay->stopReading();
    toolkit::sleepSeconds(0.1);
    // With the default setting the write below would end the process where the test expects EPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    errno = 0;
    ssize_t n = write(client, "after", 5);
    EXPECT_EQ(n, -1);
    EXPECT_EQ(errno, EPIPE);
    send(server, "answer");
    EXPECT_EQ(readSome(client), "answer");
    // An end of stream would make the descriptor readable too, so silence rules out both stray
    // bytes and an end.
    EXPECT_FALSE(waitReadable(server, 100)) << "the server was told the client had ended";
}

} // namespace
