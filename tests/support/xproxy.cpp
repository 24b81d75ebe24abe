// SPDX-License-Identifier: MIT
#include "xproxy.h"

#include <algorithm>

namespace testsupport {

// The numbers from 400 on lie far above those private servers pick for themselves.
XProxy::XProxy(const std::string& server)
    : claim_(400, 599, xserver::DisplayClaim::Listen::Unix),
      relay_(claim_, xserver::socketOf(server), counter_) {
    if (server.size() < 2 || server[0] != ':') {
        error_ = "the proxy forwards to a local display \":N\" only";
        return;
    }
    if (claim_.number() < 0) {
        error_ = "the proxy found no free display number";
        return;
    }
    display_ = claim_.display();
    relay_.startThread();
}

XProxy::~XProxy() = default;

std::int64_t XProxy::Counter::arrived(int connection, xserver::Side from, const char* data,
                                      std::size_t size, std::int64_t) {
    if (connection != 1)
        return 0;
    std::lock_guard<std::mutex> hold(proxy_.mutex_);
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    if (from == xserver::Side::Client)
        proxy_.clientBytes(bytes, size);
    else
        proxy_.serverBytes(bytes, size);
    return 0;
}

XProxy::Tally XProxy::tally() {
    std::lock_guard<std::mutex> hold(mutex_);
    return tally_;
}

std::vector<XProxy::Tally> XProxy::copiesInto(std::uint32_t window) {
    std::lock_guard<std::mutex> hold(mutex_);
    auto it = copies_.find(window);
    return it == copies_.end() ? std::vector<Tally>{} : it->second;
}

std::map<int, long> XProxy::requestsByOpcode() {
    std::lock_guard<std::mutex> hold(mutex_);
    return opcodes_;
}

namespace {

std::uint32_t card16(const unsigned char* p, bool big) {
    return big ? std::uint32_t(p[0] << 8 | p[1]) : std::uint32_t(p[1] << 8 | p[0]);
}
std::uint32_t card32(const unsigned char* p, bool big) {
    return big ? (card16(p, true) << 16 | card16(p + 2, true))
               : (card16(p + 2, false) << 16 | card16(p, false));
}

} // namespace

// The client's stream: the setup block, then requests, each with its length in 4-byte units
// (0 there means a 32-bit length follows: a big request).
void XProxy::clientBytes(const unsigned char* data, std::size_t size) {
    if (replySeen_) {
        ++tally_.roundTrips;
        waitedFor_.push_back(lastReplyTo_);
        replySeen_ = false;
    }
    fromClient_.insert(fromClient_.end(), data, data + size);
    std::size_t at = 0;
    while (true) {
        const unsigned char* p = fromClient_.data() + at;
        std::size_t left = fromClient_.size() - at;
        std::size_t length = 0;
        if (!clientSetupDone_) {
            if (left < 12)
                break;
            bigEndian_ = p[0] == 'B';
            auto pad = [](std::uint32_t v) { return std::size_t((v + 3) & ~3u); };
            length = 12 + pad(card16(p + 6, bigEndian_)) + pad(card16(p + 8, bigEndian_));
            if (left < length)
                break;
            clientSetupDone_ = true;
        } else {
            if (left < 4)
                break;
            length = std::size_t(card16(p + 2, bigEndian_)) * 4;
            if (length == 0) {
                if (left < 8)
                    break;
                length = std::size_t(card32(p + 4, bigEndian_)) * 4;
            }
            if (length < 4 || left < length)
                break;
            ++tally_.requests;
            ++opcodes_[p[0]];
            noteGaps(p, length);
            noteRequest(p, length);
        }
        at += length;
    }
    fromClient_.erase(fromClient_.begin(), fromClient_.begin() + long(at));
}

// The server's stream: the setup reply, then 32-byte errors, replies and events; replies and
// generic events carry more 4-byte units after their first 32 bytes.
void XProxy::serverBytes(const unsigned char* data, std::size_t size) {
    fromServer_.insert(fromServer_.end(), data, data + size);
    std::size_t at = 0;
    while (true) {
        const unsigned char* p = fromServer_.data() + at;
        std::size_t left = fromServer_.size() - at;
        std::size_t length = 0;
        if (!serverSetupDone_) {
            if (left < 8)
                break;
            length = 8 + std::size_t(card16(p + 6, bigEndian_)) * 4;
            if (left < length)
                break;
            serverSetupDone_ = true;
            replySeen_ = true; // the client waited for the answer to its setup
            lastReplyTo_ = Opcode{};
        } else {
            if (left < 32)
                break;
            constexpr int kReply = 1, kGenericEvent = 35;
            int type = p[0] & 0x7F;
            length = 32;
            if (type == kReply || type == kGenericEvent)
                length += std::size_t(card32(p + 4, bigEndian_)) * 4;
            if (left < length)
                break;
            if (type == kReply)
                replySeen_ = true;
            constexpr int kKeymapNotify = 11; // the one message without a sequence number
            if (type > kReply)
                ++events_[type];
            if (type != kKeymapNotify)
                noteAnswered(std::uint16_t(card16(p + 2, bigEndian_)), type == kReply);
        }
        at += length;
    }
    fromServer_.erase(fromServer_.begin(), fromServer_.begin() + long(at));
}

namespace {

constexpr int kGetInputFocus = 43, kChangeGC = 56, kSetClipRectangles = 59, kCopyArea = 62,
              kCopyPlane = 63, kPolyPoint = 64, kPutImage = 72;

} // namespace

// The drawable a drawing request draws into: named first, or second after the source by
// CopyArea and CopyPlane; 0 for any other request.
std::uint32_t XProxy::drawnInto(const unsigned char* p, std::size_t length) const {
    int opcode = p[0];
    if ((opcode == kCopyArea || opcode == kCopyPlane) && length >= 28)
        return card32(p + 8, bigEndian_);
    if (opcode >= kPolyPoint && opcode <= kPutImage && length >= 12)
        return card32(p + 4, bigEndian_);
    return 0;
}

// Every window copied into follows the gap since its last copy. The next frame's own work in
// that gap is drawing into the copy's source, GC changes and the waits for the server
// (GetInputFocus); any other request makes the gap one in which a step between frames sent
// something. A copy into the window closes its gap and is recorded with the count so far.
void XProxy::noteGaps(const unsigned char* p, std::size_t length) {
    int opcode = p[0];
    std::uint32_t target = drawnInto(p, length);
    bool copy = opcode == kCopyArea && target != 0;
    bool framesOwn =
        opcode == kGetInputFocus || opcode == kChangeGC || opcode == kSetClipRectangles;
    for (auto& [window, gap] : gaps_)
        if (!framesOwn && target != gap.source && !(copy && target == window))
            gap.busy = true;
    if (!copy)
        return;
    auto [it, first] = gaps_.try_emplace(target);
    Gap& gap = it->second;
    if (gap.busy && !first)
        ++gap.busyGaps;
    gap.busy = false;
    gap.source = card32(p + 4, bigEndian_);
    Tally at = tally_;
    at.busyGaps = gap.busyGaps;
    copies_[target].push_back(at);
}

// A drawing request names its destination drawable first (CopyArea and CopyPlane second,
// after their source); the first one into a drawable since the last copy from it opens a frame.
void XProxy::noteRequest(const unsigned char* p, std::size_t length) {
    int opcode = p[0];
    std::uint32_t target = drawnInto(p, length);
    if (target != 0) {
        if (!drawStart_.count(target)) {
            long pending = 0;
            for (const Sent& sent : unanswered_)
                if (sent.opcode.major != kChangeGC && sent.opcode.major != kSetClipRectangles)
                    ++pending;
            drawStart_[target] = pending;
        }
        if (opcode == kCopyArea || opcode == kCopyPlane) {
            std::uint32_t source = card32(p + 4, bigEndian_);
            auto it = drawStart_.find(source);
            drawStarts_[target].push_back(it == drawStart_.end() ? -1 : it->second);
            if (it != drawStart_.end())
                drawStart_.erase(it);
        }
    }
    unanswered_.push_back(Sent{++sequence_, Opcode{opcode, opcode >= 128 ? p[1] : 0}});
}

// Every request up to `sequence` (16 bits that wrap) has been carried out; a reply answers the
// request of that very number.
void XProxy::noteAnswered(std::uint16_t sequence, bool reply) {
    if (reply) {
        lastReplyTo_ = Opcode{-1, 0};
        for (const Sent& sent : unanswered_)
            if (sent.sequence == sequence)
                lastReplyTo_ = sent.opcode;
    }
    auto done = [sequence](const Sent& sent) {
        return std::int16_t(std::uint16_t(sequence - sent.sequence)) >= 0;
    };
    unanswered_.erase(std::remove_if(unanswered_.begin(), unanswered_.end(), done),
                      unanswered_.end());
}

std::vector<XProxy::Opcode> XProxy::roundTripsWaitedFor() {
    std::lock_guard<std::mutex> hold(mutex_);
    return waitedFor_;
}

std::map<int, long> XProxy::eventsByType() {
    std::lock_guard<std::mutex> hold(mutex_);
    return events_;
}

std::vector<long> XProxy::unansweredAtDrawStarts(std::uint32_t window) {
    std::lock_guard<std::mutex> hold(mutex_);
    return drawStarts_[window];
}

} // namespace testsupport
