// SPDX-License-Identifier: MIT
// A counting proxy between one X client and a real server: it listens as a display of its own,
// forwards every byte both ways, and counts what the server sees of the first client that
// connects: its requests, and its round trips (each time the client sends again after the
// server has answered it with a reply, the client was waiting for that answer). Copies into a
// watched window are recorded with the counts at that moment, so that a test can take exactly
// the requests and round trips between two frames of a program's loop. Each request is also
// followed until the server has answered it (a reply, error or event that carries its sequence
// number or a later one), so that a test can see what was still unanswered when a frame began.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class XProxy {
  public:
    // The counts of the first client so far.
    struct Tally {
        long requests = 0;
        long roundTrips = 0;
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

  private:
    struct Link;
    void run();
    bool pump(Link& link, bool fromClient);
    void clientBytes(const unsigned char* data, std::size_t size);
    void serverBytes(const unsigned char* data, std::size_t size);

    std::string display_, error_;
    std::string socketPath_, lockPath_;
    int listenFd_ = -1;
    int wakeFds_[2] = {-1, -1};
    std::thread thread_;
    std::atomic<bool> stop_{false};

    std::mutex mutex_; // guards everything below
    std::string server_;
    std::vector<Link*> links_;
    Tally tally_;
    bool replySeen_ = false;
    std::map<std::uint32_t, std::vector<Tally>> copies_;
    std::map<int, long> opcodes_;
    std::uint16_t sequence_ = 0;                                     // of the last request
    std::vector<std::pair<std::uint16_t, std::uint8_t>> unanswered_; // sequence, opcode
    std::map<int, long> events_;
    std::map<std::uint32_t, long> drawStart_; // per drawable: the count at its first drawing
    std::map<std::uint32_t, std::vector<long>> drawStarts_; // per copy's destination window
    void noteRequest(const unsigned char* p, std::size_t length);
    void noteAnswered(std::uint16_t sequence);
    // Stream parsing of the first client: its bytes not yet whole requests, and the server's.
    std::vector<unsigned char> fromClient_, fromServer_;
    bool clientSetupDone_ = false, serverSetupDone_ = false;
    bool bigEndian_ = false;
};

} // namespace testsupport
