// SPDX-License-Identifier: MIT
// The relay core: a display of its own whose every connection is passed on to a real server's
// unix socket, both ways, with hooks to look at the bytes (to count them), to hold them for a
// while (to delay them), and a switch that stops reading what clients send.
//
// The display number is claimed as X servers claim one: the lock file /tmp/.X<n>-lock made
// exclusively and holding our pid (a lock whose process is gone is taken over), then every
// socket of that number bound, the unix ones always (a number whose socket a server holds is
// not free, lock or none); the number is free again when the claim ends.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace xserver {

class DisplayClaim {
  public:
    // Unix: /tmp/.X11-unix/X<n> and its twin in the abstract namespace, which the X library
    // tries first. UnixAndTcp: those and 127.0.0.1 at port 6000 + n.
    enum class Listen { Unix, UnixAndTcp };

    // Claims the first number in [first, last] that is free; number() is -1 when none is.
    DisplayClaim(int first, int last, Listen how);
    ~DisplayClaim(); // closes the sockets, removes the socket file and the lock
    DisplayClaim(const DisplayClaim&) = delete;
    DisplayClaim& operator=(const DisplayClaim&) = delete;

    int number() const { return number_; }
    std::string display() const; // ":N", "" without a number
    const std::vector<int>& listeners() const { return listeners_; }

  private:
    bool take(int n, Listen how);
    void release();

    int number_ = -1;
    std::vector<int> listeners_;
    std::string lockPath_, socketPath_;
};

// The unix socket of a local display ":N".
std::string socketOf(const std::string& display);

enum class Side { Client, Server };

// What a relay tells and asks as it passes bytes on. Connections are numbered from 1 in the
// order they were accepted. Times are nanoseconds of the tools' clock (toolkit::monotonicNs).
class RelayHooks {
  public:
    virtual ~RelayHooks() = default;
    // A connection was accepted from the process `client` (peerProcess(), -1 when unknown).
    virtual void opened(int /*connection*/, pid_t /*client*/) {}
    // Bytes read from one side, before anything of them is passed on; returns how long to hold
    // them before they are written to the other side.
    virtual std::int64_t arrived(int /*connection*/, Side /*from*/, const char* /*data*/,
                                 std::size_t /*size*/, std::int64_t /*now*/) {
        return 0;
    }
    // A chunk read from `from` has been written whole to the other side, `late` after its time.
    virtual void passed(int /*connection*/, Side /*from*/, std::int64_t /*late*/,
                        std::int64_t /*now*/) {}
    virtual void closed(int /*connection*/) {}
};

class Relay {
  public:
    struct Limits {
        std::size_t maxQueued = 8u << 20; // per direction: reading stops beyond this
        int maxConnections = 64;
    };

    // Passes connections accepted on the claim's sockets to the unix socket `target`. The claim
    // and the hooks outlive the relay.
    Relay(const DisplayClaim& claim, std::string target, RelayHooks& hooks);
    Relay(const DisplayClaim& claim, std::string target, RelayHooks& hooks, Limits limits);
    ~Relay(); // stops the thread, closes every connection (each told to closed())
    Relay(const Relay&) = delete;
    Relay& operator=(const Relay&) = delete;

    // One round: waits until something arrives, a held chunk falls due, `until` passes, or a
    // signal or wake() comes; then reads, writes what is due and accepts.
    void step(std::int64_t until);
    // Runs rounds on a thread of its own until the relay ends.
    void startThread();
    // Shuts every client's socket for reading, now and for clients still to come: what a client
    // wrote before is still passed on, its writes from then on fail with EPIPE, and the server's
    // answers keep coming through. Safe from any thread.
    void stopReading();
    void wake(); // makes a step() waiting on another thread return

  private:
    struct Chunk {
        std::int64_t due;
        std::string bytes;
        std::size_t sent = 0;
    };
    // One direction of a connection: bytes read from `from`, written to `to` once due.
    struct Pipe {
        explicit Pipe(Side source) : side(source) {}
        Side side;
        int from = -1, to = -1;
        std::list<Chunk> queue;
        std::size_t queued = 0;
        bool ended = false;   // `from` has reached its end
        bool shut = false;    // and everything has been passed on
        bool holdEnd = false; // its end is not passed on (a client shut for reading)
    };
    struct Connection {
        int number = 0;
        Pipe up{Side::Client}, down{Side::Server};
        bool failed = false;
        bool stopped = false; // shut for reading
        bool done() const { return failed || (up.shut && down.shut); }
    };

    void accept(int listener);
    void readInto(Connection& c, Pipe& p);
    void writeDue(Connection& c, Pipe& p);
    short readEvents(const Pipe& p) const;
    void closeAll();

    std::string target_;
    RelayHooks& hooks_;
    Limits limits_;
    std::vector<int> listeners_;
    std::list<Connection> connections_;
    int accepted_ = 0;
    int wakeFds_[2] = {-1, -1};
    std::atomic<bool> stopReading_{false};
    std::atomic<bool> quit_{false};
    std::thread thread_;
};

} // namespace xserver
