// SPDX-License-Identifier: MIT
// DRAW, pure half: the readout statistics and their texts. UpdateReadoutStats is one
// measurement step's bookkeeping (the running sum, the runs of ten, the fastest speed) and names
// the readouts to rewrite; FormatReadout makes the text: "%4.1f" with the readouts' rounding
// rule, and for the fine clock's speeds beyond 99999.9 rpm shorter forms that fit the well.
// Nothing here talks to a window.
#include "torvane.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

ReadoutStats rsStats;

#define REVOLUTIONS_PER_AVERAGE 10

// |dValue| rounded to a whole number of 10^nPlace (-1: tenths, 0: units, 3: thousands) by the
// readout rule: first rounded to 16 significant decimal digits, that decimal then rounded at the
// place with halves up. FALSE when the result would need more than nMaxDigits digits.
static bool RoundAtPlace(double dValue, int nPlace, int nMaxDigits, unsigned long long* pnRounded) {
    char szDigits[32];
    std::snprintf(szDigits, sizeof szDigits, "%.15e", std::fabs(dValue)); // d.ddd...de+XX
    int nExp = std::atoi(std::strchr(szDigits, 'e') + 1);
    // Digits with a place value of 10^nPlace or more; the next one decides the rounding.
    int nKeep = nExp - nPlace + 1;
    if (nKeep > nMaxDigits)
        return false; // even unrounded, too many digits
    char szMantissa[17];
    szMantissa[0] = szDigits[0];
    std::memcpy(szMantissa + 1, szDigits + 2, 15);
    unsigned long long nRounded = 0;
    for (int n = 0; n < nKeep; ++n) // nKeep is at most nMaxDigits < 16 here
        nRounded = nRounded * 10 + unsigned(szMantissa[n] - '0');
    if (nKeep >= 0 && szMantissa[nKeep] >= '5')
        ++nRounded;
    unsigned long long nLimit = 1;
    for (int n = 0; n < nMaxDigits; ++n)
        nLimit *= 10;
    if (nRounded >= nLimit)
        return false; // rounding up added a digit that does not fit
    *pnRounded = nRounded;
    return true;
}

// The forms of a readout text, tried in order until one holds the value in at most 7
// characters, the width of "60000.0", which every readout's well holds at every resolution:
// tenths up to 99999.9 (the "%4.1f" rule; every speed the millisecond clock yields is at most
// 60000.0), whole rpm up to 999999, then whole thousands with a k up to 99999k. The microsecond
// clock's fastest revolution, 1 us, is 60000000 rpm: "60000k". A sign takes one digit's place.
struct ReadoutForm {
    int nPlace;     // the value is rounded to a whole number of 10^nPlace
    int nMaxDigits; // digits of that number at most, for a value without a sign
    const char* pszSuffix;
};

static const ReadoutForm rfForms[] = {{-1, 6, ""}, {0, 6, ""}, {3, 5, "k"}};

// A readout text has at most 9 characters. Values that no clock yields are still shown in a
// form that fits the buffer rather than cut: not-a-number and infinities as the format writes
// them ("nan", "inf"), and values beyond every form above in exponent form ("1.00e+08").
void FormatReadout(double dValue, char* szText, int cchText) {
    if (!std::isfinite(dValue)) {
        std::snprintf(szText, std::size_t(cchText), "%4.1f", dValue);
        return;
    }
    bool bNegative = std::signbit(dValue) && dValue != 0.0;
    for (const ReadoutForm& form : rfForms) {
        unsigned long long nRounded;
        if (!RoundAtPlace(dValue, form.nPlace, form.nMaxDigits - (bNegative ? 1 : 0), &nRounded))
            continue;
        if (nRounded == 0)
            bNegative = false; // the rule has no negative zero for values that round to 0.0
        char szCore[32];
        if (form.nPlace < 0)
            std::snprintf(szCore, sizeof szCore, "%s%llu.%llu", bNegative ? "-" : "", nRounded / 10,
                          nRounded % 10);
        else
            std::snprintf(szCore, sizeof szCore, "%s%llu%s", bNegative ? "-" : "", nRounded,
                          form.pszSuffix);
        std::snprintf(szText, std::size_t(cchText), "%4s", szCore);
        return;
    }
    std::snprintf(szText, std::size_t(cchText), bNegative ? "%.1e" : "%.2e", dValue);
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
