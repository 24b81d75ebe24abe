// SPDX-License-Identifier: MIT
// The finely timed revolution (see frame_work.h). The operations table hands each step of the
// program's loop to the runner and reads the clock around it; the loop itself, with its order
// of steps and its choice of what is timed, stays the program's.
#include "frame_work.h"

#include "monotonic.h"
#include "torvane.h"

namespace bench {
namespace {

struct Timing {
    FrameWork* work = nullptr;
    NanoClock clock = nullptr;
    void* clockContext = nullptr;
    std::uint64_t* firstCopyEnd = nullptr;
    int ticksRead = 0; // TimeRevolution reads the ticks twice a frame: t0, then t1
    std::uint64_t pumpStart = 0, openStart = 0, t0 = 0, drawEnd = 0, t1 = 0;
    FrameSample sample;
    std::vector<FrameSample>* out = nullptr;
    std::uint64_t timedNs = 0;

    std::uint64_t now() const { return clock(clockContext); }
};

Timing& of(void* p) {
    return *static_cast<Timing*>(p);
}

double us(std::uint64_t ns) {
    return double(ns) / 1000.0;
}

void pump(void* p) {
    Timing& t = of(p);
    t.pumpStart = t.now();
    t.work->pumpMessage();
}

BOOL isQuitting(void* p) {
    return of(p).work->quitting();
}

void openFrame(void* p) {
    Timing& t = of(p);
    t.openStart = t.now();
    t.work->openFrame();
}

DWORD ticks(void* p) {
    Timing& t = of(p);
    std::uint64_t ns = t.now();
    (t.ticksRead++ % 2 == 0 ? t.t0 : t.t1) = ns;
    return DWORD(ns / 1000); // microseconds for the loop's own sum
}

void drawFrame(void* p, std::int16_t phase, std::int16_t i) {
    Timing& t = of(p);
    t.work->drawFrame(phase, i);
    t.drawEnd = t.now();
    t.sample.frame = i;
}

void copyFrame(void* p) {
    Timing& t = of(p);
    t.work->copyFrame();
    if (t.firstCopyEnd && !*t.firstCopyEnd)
        *t.firstCopyEnd = t.now();
}

void closeFrame(void* p) {
    Timing& t = of(p);
    t.work->closeFrame();
    std::uint64_t closed = t.now();
    FrameSample s = t.sample;
    s.frameUs = us(t.t1 - t.t0);
    s.issueUs = us(t.drawEnd - t.t0);
    s.waitUs = us(t.t1 - t.drawEnd);
    s.pumpUs = us(t.openStart - t.pumpStart);
    s.openUs = us(t.t0 - t.openStart);
    s.closeUs = us(closed - t.t1);
    s.untimedUs = us((t.t0 - t.pumpStart) + (closed - t.t1));
    t.timedNs += t.t1 - t.t0;
    t.out->push_back(s);
}

} // namespace

std::uint64_t monotonicNanos(void*) {
    return std::uint64_t(toolkit::monotonicNs());
}

double timeRevolution(FrameWork& work, int runner, long revolution, std::vector<FrameSample>& out,
                      NanoClock clock, void* clockContext, std::uint64_t* firstCopyEnd) {
    Timing t;
    t.work = &work;
    t.clock = clock;
    t.clockContext = clockContext;
    t.firstCopyEnd = firstCopyEnd;
    t.sample.runner = runner;
    t.sample.revolution = revolution;
    t.out = &out;
    std::size_t before = out.size();
    RevolutionOps ops = {&t, pump, isQuitting, openFrame, closeFrame, ticks, drawFrame, copyFrame};
    double loopSpeed = TimeRevolution(&ops);
    if (loopSpeed == 0.0 || out.size() - before != 20 || t.timedNs == 0)
        return 0.0;
    return 60e9 / double(t.timedNs);
}

} // namespace bench
