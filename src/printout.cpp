// SPDX-License-Identifier: MIT
// RECORD, window-system half: between two revolutions, MeasureStep hands the run to
// RecordStep, which samples where the program and the X server run (at most every 10 ms, so a
// fast display pays for no /proc read per revolution), prints the record once a second when
// asked to, and closes the main window in order once a limit of the run is reached. The
// record's timer brings the tick line and the end of a timed run on time also when no
// revolution runs, as while the About box is open.
#include "aboutdlg.h"
#include "torvane.h"

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#define SAMPLE_EVERY_US 10000ULL
#define PRINT_EVERY_US 1000000ULL

static unsigned long long qwStartUs = 0;   // when the main loop began
static unsigned long long qwSampledUs = 0; // when the CPUs were last sampled
static unsigned long long qwNextPrintUs = PRINT_EVERY_US;
static unsigned long long qwTimerDueUs = 0; // the run time the record's timer is set for
static std::int16_t bStarted = 0;
static std::int16_t bClosing = 0;

static double SecondsSinceStart(unsigned long long qwNowUs) {
    return double(qwNowUs - qwStartUs) / 1e6;
}

static void SampleCpus(unsigned long long qwNowUs) {
    qwSampledUs = qwNowUs;
    NoteCpus(&rtTotals, sched_getcpu(), PlatformServerCpu());
}

// The next moment of the run at which the record has work to do whatever runs then, a tick
// line or the end of a timed run; 0 when there is none. A limit beyond any clock is none.
static unsigned long long NextDueUs() {
    unsigned long long qwDue = rlLimits.bPrint ? qwNextPrintUs : 0;
    double dEndUs = std::ceil(rlLimits.dSeconds * 1e6);
    if (dEndUs > 0.0 && dEndUs < 1e18) {
        unsigned long long qwEndUs = (unsigned long long)dEndUs;
        if (!qwDue || qwEndUs < qwDue)
            qwDue = qwEndUs;
    }
    return qwDue;
}

// Sets the record's timer for that moment. The longest wait a timer takes is about a minute, so
// one that falls due early is set again from RecordTimer.
static void ArmRecordTimer(HWND hwndMain, unsigned long long qwRunUs) {
    unsigned long long qwDue = NextDueUs();
    if (bClosing || !qwDue || qwDue == qwTimerDueUs)
        return;
    qwTimerDueUs = qwDue;
    unsigned long long qwWaitMs = qwDue > qwRunUs ? (qwDue - qwRunUs + 999) / 1000 : 1;
    SetTimer(hwndMain, IDT_RECORD, UINT(std::min(qwWaitMs, 0xFFFFULL)), nullptr);
}

// Called as the main loop begins: the run's clock starts, and with it the record's timer.
void StartRecording(HWND hwndMain) {
    if (bStarted)
        return;
    bStarted = 1;
    qwStartUs = PlatformMicroseconds();
    qwNextPrintUs = PRINT_EVERY_US;
    bClosing = 0;
    SampleCpus(qwStartUs);
    ArmRecordTimer(hwndMain, 0);
}

void PrintRecord(const char* szKind) {
    char szLine[320];
    FormatRecord(&rtTotals, szKind, SecondsSinceStart(PlatformMicroseconds()), szLine,
                 sizeof szLine);
    std::fputs(szLine, stdout);
    std::fflush(stdout);
}

// The tick line and the limits, whenever they are looked at. The close is posted, so that an
// About box open now has gone, as its "OK" ends it, before the main window closes.
static void RecordDue(HWND hwndMain, unsigned long long qwNowUs) {
    unsigned long long qwRunUs = qwNowUs - qwStartUs;
    if (rlLimits.bPrint && qwRunUs >= qwNextPrintUs) {
        PrintRecord("tick");
        qwNextPrintUs = (qwRunUs / PRINT_EVERY_US + 1) * PRINT_EVERY_US; // none made up later
    }
    if (!bClosing && LimitReached(&rlLimits, &rtTotals, SecondsSinceStart(qwNowUs))) {
        bClosing = 1;
        CloseAboutBox();
        PostMessage(hwndMain, WM_CLOSE, 0, 0);
    }
    ArmRecordTimer(hwndMain, qwRunUs);
}

void RecordStep(HWND hwndMain) {
    unsigned long long qwNowUs = PlatformMicroseconds();
    if (qwNowUs - qwSampledUs >= SAMPLE_EVERY_US)
        SampleCpus(qwNowUs);
    RecordDue(hwndMain, qwNowUs);
}

// The record's timer has fired: inside a revolution, or where none runs. The CPUs are not
// sampled here, since the program may not be measuring.
void RecordTimer(HWND hwndMain) {
    qwTimerDueUs = 0; // set again, also when it fired before the moment it was set for
    RecordDue(hwndMain, PlatformMicroseconds());
}
