// SPDX-License-Identifier: MIT
// A counting proxy between one X client and a real server: it listens as a display of its own,
// forwards every byte both ways, and counts what the server sees of the first client that
// connects: its requests, and its round trips (each time the client sends again after the
// server has answered it with a reply, the client was waiting for that answer). Copies into a
// watched window are recorded with the counts at that moment, so that a test can take exactly
// the requests and round trips between two frames of a program's loop, and how many of the gaps
// between those copies held anything but the next frame's own work (a step between frames that
// sent something), counted at the copies themselves. Each request is also followed until the
// server has answered it (a reply, error or event that carries its sequence number or a later
// one), so that a test can see what was still unanswered when a frame began; and each round
// trip is noted with the request whose reply ended it.
#pragma once

#include "display_relay.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace testsupport {

class XProxy {
  public:
    // The counts of the first client so far.
    struct Tally {
        long requests = 0;
        long roundTrips = 0;
        // Only in the tallies of copiesInto(window): the gaps between two copies into that
        // window, up to this copy, in which the client sent a request other than the frame's own
        // (drawing into the copy's source, GC changes, GetInputFocus: the waits).
        long busyGaps = 0;
    };
    // A request by its major opcode and, for an extension's (major 128 and up), its minor one.
    struct Opcode {
        int major = 0, minor = 0;
    };

    // Starts listening on a free display number, forwarding to `server` (":N" of a local server).
    // On failure display() is empty and error() says why.
    explicit XProxy(const std::string& server);
    ~XProxy();
    XProxy(const XProxy&) = delete;
    XProxy& operator=(const XProxy&) = delete;

    const std::string& display() const { return display_; } // ":M", for the client's DISPLAY
    const std::string& error() const { return error_; }

    Tally tally();
    // The tally at each CopyArea request into `window` so far, in order; the tally holds the
    // copy itself but not the round trip that may follow it.
    std::vector<Tally> copiesInto(std::uint32_t window);
    // Requests of the first client by major opcode (core requests 1..127, extensions above).
    std::map<int, long> requestsByOpcode();
    // For each CopyArea into `window` so far, in order: how many of the client's requests were
    // still unanswered when the first drawing request into that copy's source (since the copy
    // from it before) was sent, leaving out GC changes, which a frame makes itself before it
    // draws; -1 when nothing was drawn into the source since the copy before.
    std::vector<long> unansweredAtDrawStarts(std::uint32_t window);
    // Events the server has sent the first client, by type (Expose is 12).
    std::map<int, long> eventsByType();
    // For each round trip so far, in order, the request whose reply the client waited for; the
    // connection's setup is major 0.
    std::vector<Opcode> roundTripsWaitedFor();

  private:
    // Hands the first connection's bytes to clientBytes and serverBytes as they arrive, before
    // they are passed on, so that a request is on the tally before its answer can come back.
    class Counter : public xserver::RelayHooks {
      public:
        explicit Counter(XProxy& proxy) : proxy_(proxy) {}
        std::int64_t arrived(int connection, xserver::Side from, const char* data, std::size_t size,
                             std::int64_t now) override;

      private:
        XProxy& proxy_;
    };

    void clientBytes(const unsigned char* data, std::size_t size);
    void serverBytes(const unsigned char* data, std::size_t size);

    std::string display_, error_;

    std::mutex mutex_; // guards the books below
    Tally tally_;
    bool replySeen_ = false;
    Opcode lastReplyTo_;            // the request that the last reply answered
    std::vector<Opcode> waitedFor_; // per round trip
    std::map<std::uint32_t, std::vector<Tally>> copies_;
    // Per window copied into: the source of its last copy, whether the gap since held anything
    // but the next frame's work, and how many such gaps there were.
    struct Gap {
        std::uint32_t source = 0;
        bool busy = false;
        long busyGaps = 0;
    };
    std::map<std::uint32_t, Gap> gaps_;
    std::map<int, long> opcodes_;
    std::uint16_t sequence_ = 0; // of the last request
    struct Sent {
        std::uint16_t sequence;
        Opcode opcode;
    };
    std::vector<Sent> unanswered_;
    std::map<int, long> events_;
    std::map<std::uint32_t, long> drawStart_; // per drawable: the count at its first drawing
    std::map<std::uint32_t, std::vector<long>> drawStarts_; // per copy's destination window
    std::uint32_t drawnInto(const unsigned char* p, std::size_t length) const;
    void noteRequest(const unsigned char* p, std::size_t length);
    void noteGaps(const unsigned char* p, std::size_t length);
    void noteAnswered(std::uint16_t sequence, bool reply);
    // Stream parsing of the first client: its bytes not yet whole requests, and the server's.
    std::vector<unsigned char> fromClient_, fromServer_;
    bool clientSetupDone_ = false, serverSetupDone_ = false;
    bool bigEndian_ = false;

    // Last, so that the relay's thread has ended before the books above go.
    xserver::DisplayClaim claim_;
    Counter counter_{*this};
    xserver::Relay relay_;
};

} // namespace testsupport
