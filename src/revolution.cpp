// SPDX-License-Identifier: MIT
// DRAW, pure half: the timed revolution. Owns the charge phase bPhase and TimeRevolution, the
// loop of 20 frames over the operations of a RevolutionOps table: pump one message, test the
// quit flag, open the frame contexts, time the drawing and the copy, close the contexts. The
// real operations are bound in draw.cpp; tests and benchmarks supply their own.
#include "torvane.h"

std::int16_t bPhase = 1;

#define FRAMES_PER_REVOLUTION 20
#define MS_PER_MINUTE 60000.0

double TimeRevolution(const RevolutionOps* pOps) {
    void* pContext = pOps->pContext;
    bPhase ^= 1;
    DWORD dwElapsed = 0;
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
        dwElapsed += t1 - t0; // unsigned: a counter that wraps within a frame still counts right
    }
    // A revolution whose frames all finished within one tick of the counter took less than a
    // millisecond as far as the clock can tell; it is counted as 1 ms, the highest speed a
    // completed revolution can show, instead of dividing by zero into an infinite speed that
    // the statistics could neither average nor print.
    if (dwElapsed == 0)
        dwElapsed = 1;
    return MS_PER_MINUTE / double(dwElapsed);
}
