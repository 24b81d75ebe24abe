// SPDX-License-Identifier: MIT
// RECORD, pure half: the run's totals (revolutions, timed ticks, revolutions at the clock's
// floor, where the program and the server ran), the pooled speed, the limits that end a run and
// the texts of the printed record: its header and its lines. Nothing here talks to a window or
// reads a clock.
#include "torvane.h"

#include <cstdio>
#include <cstring>

RunTotals rtTotals = {0, 0, 0, 0, 0, 1.0, -1, -1, 0, 0, {}};
RunLimits rlLimits;

#define MS_PER_MINUTE 60000.0

void ResetRunTotals(RunTotals* pTotals, double dTicksPerMs) {
    std::memset(pTotals, 0, sizeof *pTotals);
    pTotals->dTicksPerMs = dTicksPerMs;
    pTotals->nCpu = -1;
    pTotals->nServerCpu = -1;
}

void CountRevolution(RunTotals* pTotals, unsigned long long qwElapsed, BOOL bSeenWhole) {
    pTotals->lRevolutions++;
    pTotals->qwTimedTicks += qwElapsed;
    if (bSeenWhole) {
        pTotals->lSeenWhole++;
        pTotals->qwSeenWholeTicks += qwElapsed;
    }
    if (qwElapsed <= 1)
        pTotals->lAtFloor++; // read at the clock's cap: its true speed may be any higher
}

static int ReadoutSlot(int idControl) {
    switch (idControl) {
    case IDC_AVERAGE: return 0;
    case IDC_FASTEST: return 1;
    case IDC_CURRENT: return 2;
    default: return -1;
    }
}

void NoteReadout(RunTotals* pTotals, int idControl, const char* szText) {
    int nSlot = ReadoutSlot(idControl);
    if (nSlot < 0)
        return;
    const char* pch = szText;
    while (*pch == ' ')
        ++pch; // the record keeps the text without the padding of the "%4.1f" rule
    std::snprintf(pTotals->szReadout[nSlot], READOUT_TEXT_SIZE, "%s", pch);
}

void NoteCpus(RunTotals* pTotals, int nCpu, int nServerCpu) {
    pTotals->nCpu = nCpu;
    pTotals->nServerCpu = nServerCpu;
    if (nCpu < 0 || nServerCpu < 0)
        return;
    pTotals->lSamples++;
    if (nCpu == nServerCpu)
        pTotals->lShared++;
}

double PooledSpeed(const RunTotals* pTotals) {
    if (pTotals->lRevolutions == 0)
        return 0.0;
    // Revolutions that all finished within a tick are counted as one tick in all, the cap.
    unsigned long long qwTicks = pTotals->qwTimedTicks ? pTotals->qwTimedTicks : 1;
    double dTimedMs = double(qwTicks) / pTotals->dTicksPerMs;
    return MS_PER_MINUTE * double(pTotals->lRevolutions) / dTimedMs;
}

double SeenWholeShare(const RunTotals* pTotals) {
    if (pTotals->lRevolutions == 0)
        return -1.0;
    if (pTotals->qwTimedTicks == 0) // all at the floor: each counts alike, as in the pooled speed
        return double(pTotals->lSeenWhole) / double(pTotals->lRevolutions);
    return double(pTotals->qwSeenWholeTicks) / double(pTotals->qwTimedTicks);
}

static const char* ShownOrDash(const char* szText) {
    return *szText ? szText : "-";
}

void FormatRecord(const RunTotals* pTotals, const char* szKind, double dElapsed, char* szLine,
                  int cchLine) {
    double dFloor =
        pTotals->lRevolutions ? double(pTotals->lAtFloor) / double(pTotals->lRevolutions) : 0.0;
    char szCpu[16] = "-", szServer[16] = "-", szShared[16] = "-", szVisible[16] = "-";
    if (pTotals->nCpu >= 0)
        std::snprintf(szCpu, sizeof szCpu, "%d", pTotals->nCpu);
    if (pTotals->nServerCpu >= 0)
        std::snprintf(szServer, sizeof szServer, "%d", pTotals->nServerCpu);
    if (pTotals->lSamples > 0)
        std::snprintf(szShared, sizeof szShared, "%.3f",
                      double(pTotals->lShared) / double(pTotals->lSamples));
    if (pTotals->lRevolutions > 0)
        std::snprintf(szVisible, sizeof szVisible, "%.3f", SeenWholeShare(pTotals));
    std::snprintf(szLine, std::size_t(cchLine),
                  "%s elapsed=%.3f current=%s average=%s fastest=%s pooled=%.1f floor=%.3f "
                  "revolutions=%ld cpu=%s server_cpu=%s shared=%s visible=%s\n",
                  szKind, dElapsed, ShownOrDash(pTotals->szReadout[2]),
                  ShownOrDash(pTotals->szReadout[0]), ShownOrDash(pTotals->szReadout[1]),
                  PooledSpeed(pTotals), dFloor, pTotals->lRevolutions, szCpu, szServer, szShared,
                  szVisible);
}

// A string as one field of the header: in double quotes, with the quote and the backslash
// escaped and every byte outside printable ASCII written as \xHH, so that the line holds no
// control byte and splits at the spaces between its fields only. The text ends at its first
// NUL or after cchText bytes; szOut holds 4 x cchText + 3.
static void QuoteField(const char* szText, std::size_t cchText, char* szOut) {
    *szOut++ = '"';
    const unsigned char* pch = reinterpret_cast<const unsigned char*>(szText);
    for (const unsigned char* pchEnd = pch + cchText; pch < pchEnd && *pch; ++pch) {
        if (*pch == '"' || *pch == '\\') {
            *szOut++ = '\\';
            *szOut++ = char(*pch);
        } else if (*pch < 0x20 || *pch > 0x7E) {
            std::snprintf(szOut, 5, "\\x%02X", *pch);
            szOut += 4;
        } else {
            *szOut++ = char(*pch);
        }
    }
    *szOut++ = '"';
    *szOut = '\0';
}

void FormatHeader(const char* szVersion, double dTicksPerMs, const PLATFORMSERVERINFO* pInfo,
                  char* szLine, int cchLine) {
    char szDisplay[4 * sizeof pInfo->szDisplay + 3], szVendor[4 * sizeof pInfo->szVendor + 3];
    QuoteField(pInfo->szDisplay, sizeof pInfo->szDisplay, szDisplay);
    QuoteField(pInfo->szVendor, sizeof pInfo->szVendor, szVendor);
    std::snprintf(szLine, std::size_t(cchLine),
                  "header version=%s clock=%s display=%s vendor=%s release=%lu screen=%dx%d "
                  "depth=%d\n",
                  szVersion, dTicksPerMs == 1.0 ? "ms" : "us", szDisplay, szVendor,
                  static_cast<unsigned long>(pInfo->dwRelease), pInfo->cxScreen, pInfo->cyScreen,
                  pInfo->nDepth);
}

BOOL LimitReached(const RunLimits* pLimits, const RunTotals* pTotals, double dElapsed) {
    if (pLimits->lRevolutions > 0 && pTotals->lRevolutions >= pLimits->lRevolutions)
        return TRUE;
    return pLimits->dSeconds > 0.0 && dElapsed >= pLimits->dSeconds;
}
