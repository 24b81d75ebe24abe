// SPDX-License-Identifier: MIT
// RECORD, window-system half: between two revolutions, MeasureStep hands the run to
// RecordStep, which samples where the program and the X server run (at most every 10 ms, so a
// fast display pays for no /proc read per revolution), prints the record once a second when
// asked to, and closes the main window in order once a limit of the run is reached. Nothing
// here runs inside a revolution.
#include "torvane.h"

#include <sched.h>

#include <cstdio>

#define SAMPLE_EVERY_US 10000ULL
#define PRINT_EVERY_US 1000000ULL

static unsigned long long qwStartUs = 0;   // when the first revolution began
static unsigned long long qwSampledUs = 0; // when the CPUs were last sampled
static unsigned long long qwNextPrintUs = PRINT_EVERY_US;
static std::int16_t bStarted = 0;
static std::int16_t bClosing = 0;

static double SecondsSinceStart(unsigned long long qwNowUs) {
    return double(qwNowUs - qwStartUs) / 1e6;
}

static void SampleCpus(unsigned long long qwNowUs) {
    qwSampledUs = qwNowUs;
    NoteCpus(&rtTotals, sched_getcpu(), PlatformServerCpu());
}

// Called before every revolution; the first call starts the run's clock.
void StartRecording() {
    if (bStarted)
        return;
    bStarted = 1;
    qwStartUs = PlatformMicroseconds();
    qwNextPrintUs = PRINT_EVERY_US;
    bClosing = 0;
    SampleCpus(qwStartUs);
}

void PrintRecord(const char* szKind) {
    char szLine[320];
    FormatRecord(&rtTotals, szKind, SecondsSinceStart(PlatformMicroseconds()), szLine,
                 sizeof szLine);
    std::fputs(szLine, stdout);
    std::fflush(stdout);
}

void RecordStep(HWND hwndMain) {
    unsigned long long qwNowUs = PlatformMicroseconds();
    if (qwNowUs - qwSampledUs >= SAMPLE_EVERY_US)
        SampleCpus(qwNowUs);
    unsigned long long qwRunUs = qwNowUs - qwStartUs;
    if (rlLimits.bPrint && qwRunUs >= qwNextPrintUs) {
        PrintRecord("tick");
        qwNextPrintUs = (qwRunUs / PRINT_EVERY_US + 1) * PRINT_EVERY_US; // none made up later
    }
    if (!bClosing && LimitReached(&rlLimits, &rtTotals, SecondsSinceStart(qwNowUs))) {
        bClosing = 1;
        SendMessage(hwndMain, WM_CLOSE, 0, 0); // as the Exit button closes it
    }
}
