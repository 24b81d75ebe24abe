// SPDX-License-Identifier: MIT
// DRAW, pure half: the timed revolution. Owns the charge phase bPhase and TimeRevolution, the
// loop of 20 frames over the operations of a RevolutionOps table: pump one message, test the
// quit flag, open the frame contexts, time the drawing and the copy, close the contexts. The
// real operations are bound in draw.cpp; tests and benchmarks supply their own.
#include "torvane.h"

std::int16_t bPhase = 1;

#define FRAMES_PER_REVOLUTION 20
#define MS_PER_MINUTE 60000.0

double TimeRevolutionIn(const RevolutionOps* pOps, double dTicksPerMs,
                        unsigned long long* pqwElapsed) {
    void* pContext = pOps->pContext;
    *pqwElapsed = 0;
    bPhase ^= 1;
    unsigned long long qwElapsed = 0;
    for (std::int16_t i = 0; i < FRAMES_PER_REVOLUTION; ++i) {
        pOps->pfnPumpMessage(pContext);
        if (pOps->pfnIsQuitting(pContext))
            return 0.0; // the window and the buffer may be gone already: touch nothing
        pOps->pfnOpenFrame(pContext);
        DWORD t0 = pOps->pfnGetTicks(pContext);
        pOps->pfnDrawFrame(pContext, bPhase, i);
        pOps->pfnCopyFrame(pContext);
        DWORD t1 = pOps->pfnGetTicks(pContext);
        pOps->pfnCloseFrame(pContext);
        qwElapsed += DWORD(t1 - t0); // unsigned: a counter that wraps within a frame counts right
    }
    if (dTicksPerMs == 1.0)
        qwElapsed = DWORD(qwElapsed); // the millisecond sum wraps as the counter does
    *pqwElapsed = qwElapsed;
    // A revolution whose frames all finished within one tick of the clock took less than a tick
    // as far as the clock can tell; it is counted as 1 tick, the highest speed a completed
    // revolution can show, instead of dividing by zero into an infinite speed that the
    // statistics could neither average nor print.
    if (qwElapsed == 0)
        qwElapsed = 1;
    return MS_PER_MINUTE / (double(qwElapsed) / dTicksPerMs);
}

double TimeRevolution(const RevolutionOps* pOps) {
    unsigned long long qwElapsed;
    return TimeRevolutionIn(pOps, 1.0, &qwElapsed);
}
