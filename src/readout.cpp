// SPDX-License-Identifier: MIT
// DRAW, pure half: the readout statistics and their texts. UpdateReadoutStats is one
// measurement step's bookkeeping (the running sum, the runs of ten, the fastest speed) and names
// the readouts to rewrite; FormatReadout makes the "%4.1f" text with the readouts' rounding rule.
// Nothing here talks to a window.
#include "torvane.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

ReadoutStats rsStats;

#define REVOLUTIONS_PER_AVERAGE 10
#define MAX_READOUT_CHARS (READOUT_TEXT_SIZE - 1)

// Tenths of |dValue| by the readout rule: first rounded to 16 significant decimal digits, that
// decimal then rounded to one place with halves up. FALSE when the whole part would need more
// than nMaxWhole digits (the text could not fit).
static bool RoundToTenths(double dValue, int nMaxWhole, unsigned long long* pTenths) {
    char szDigits[32];
    std::snprintf(szDigits, sizeof szDigits, "%.15e", std::fabs(dValue)); // d.ddd...de+XX
    int nExp = std::atoi(std::strchr(szDigits, 'e') + 1);
    if (nExp >= nMaxWhole)
        return false; // even unrounded, too many whole digits
    char szMantissa[17];
    szMantissa[0] = szDigits[0];
    std::memcpy(szMantissa + 1, szDigits + 2, 15);
    // Digits with a place value of a tenth or more; the next one decides the rounding.
    int nKeep = nExp + 2;
    unsigned long long nTenths = 0;
    for (int n = 0; n < nKeep; ++n) // nKeep is at most nMaxWhole + 1 < 16 here
        nTenths = nTenths * 10 + unsigned(szMantissa[n] - '0');
    if (nKeep >= 0 && szMantissa[nKeep] >= '5')
        ++nTenths;
    unsigned long long nLimit = 1;
    for (int n = 0; n <= nMaxWhole; ++n)
        nLimit *= 10;
    if (nTenths >= nLimit)
        return false; // rounding up added a digit that does not fit
    *pTenths = nTenths;
    return true;
}

// A readout text has at most 9 characters. A speed of a completed revolution always fits (at
// most 60000.0); should anything else arrive, it is shown in a form that still fits rather than
// cut: not-a-number and infinities as the format writes them ("nan", "inf"), and values of 10
// million or more (or -1 million or less) in exponent form, for example "1.23e+07".
void FormatReadout(double dValue, char* szText, int cchText) {
    if (!std::isfinite(dValue)) {
        std::snprintf(szText, std::size_t(cchText), "%4.1f", dValue);
        return;
    }
    bool bNegative = std::signbit(dValue) && dValue != 0.0;
    unsigned long long nTenths;
    if (!RoundToTenths(dValue, bNegative ? 6 : 7, &nTenths)) {
        std::snprintf(szText, std::size_t(cchText), bNegative ? "%.1e" : "%.2e", dValue);
        return;
    }
    if (bNegative && nTenths == 0)
        bNegative = false; // the rule has no negative zero for values that round to 0.0
    char szCore[48];
    std::snprintf(szCore, sizeof szCore, "%s%llu.%llu", bNegative ? "-" : "", nTenths / 10,
                  nTenths % 10);
    std::snprintf(szText, std::size_t(cchText), "%4s", szCore);
}

static void AddReadout(ReadoutUpdate* pUpdate, int idControl, double dValue) {
    ReadoutText* pText = &pUpdate->text[pUpdate->nTexts++];
    pText->idControl = idControl;
    FormatReadout(dValue, pText->szText, READOUT_TEXT_SIZE);
}

void UpdateReadoutStats(ReadoutStats* pStats, double dSpeed, std::int16_t bQuit,
                        ReadoutUpdate* pUpdate) {
    pUpdate->nTexts = 0;
    pStats->dCurrent = dSpeed;
    pStats->dSum = pStats->dSum + pStats->dCurrent;
    if (bQuit)
        return; // a revolution cut short: its 0.0 leaves the sum as it was, nothing else moves
    pStats->nSamples++;
    if (pStats->nSamples >= REVOLUTIONS_PER_AVERAGE) {
        AddReadout(pUpdate, IDC_AVERAGE, pStats->dSum * 0.1);
        pStats->nSamples = 0;
        pStats->dSum = 0.0;
        pStats->bAverageShown = 1;
    }
    // Set in the same step as the first average, so the tenth revolution counts already.
    if (pStats->bAverageShown && pStats->dCurrent > pStats->dFastest) {
        pStats->dFastest = pStats->dCurrent;
        AddReadout(pUpdate, IDC_FASTEST, pStats->dFastest);
    }
    AddReadout(pUpdate, IDC_CURRENT, pStats->dCurrent);
}
