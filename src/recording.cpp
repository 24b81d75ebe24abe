// SPDX-License-Identifier: MIT
// RECORD, window-system half: the recording of a run, from its clock's start to its close. The
// header line is written once the display is open; then, between two revolutions, MeasureStep
// hands the run to RecordStep, which samples where the program and the X server run (at most
// every 10 ms, so a fast display pays for no /proc read per revolution), writes a record line
// once a second when asked to, and closes the main window in order once a limit of the run is
// reached or the record is lost. The record's timer brings the tick line and the end of a timed
// run on time also when no revolution runs, as while the About box is open. The totals and the
// texts of the lines are record.cpp's.
#include "aboutdlg.h"
#include "torvane.h"
#include "torvane_version.h"

#include <poll.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#define SAMPLE_EVERY_US 10000ULL
#define PRINT_EVERY_US 1000000ULL

static unsigned long long qwStartUs = 0;   // when the main loop began
static unsigned long long qwSampledUs = 0; // when the CPUs were last sampled
static unsigned long long qwNextPrintUs = PRINT_EVERY_US;
static unsigned long long qwTimerDueUs = 0; // the run time the record's timer is set for
static std::int16_t bStarted = 0;
std::int16_t bClosing = 0; // a limit was reached or the record lost: the close is posted

std::int16_t bRecordLost = 0;

// A line that would end past the file size limit (ulimit -f) is refused whole, as the write of
// its end would be, so that the record written so far ends with a whole line.
static bool PastSizeLimit(std::size_t cchLine) {
    rlimit rl;
    if (getrlimit(RLIMIT_FSIZE, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY)
        return false;
    off_t nAt = lseek(STDOUT_FILENO, 0, SEEK_CUR); // -1 for a pipe, which has no limit
    return nAt >= 0 && rlim_t(nAt) + cchLine > rl.rlim_cur;
}

// Writes one line of the record whole, straight to standard output: nothing waits in a buffer
// to fail later. A line that cannot be written loses the record: nothing more is written, and
// the reason is told on standard error, unless the reader has simply gone (EPIPE, as after
// `| head -1`). Standard output closed at start leads to /dev/null, which takes every line and
// shows none: that loses the record as well.
static void WriteRecordLine(const char* szLine) {
    if (bRecordLost)
        return;
    const char* pszReason = nullptr;
    if (PlatformReopenedDescriptor(STDOUT_FILENO)) {
        pszReason = "standard output is closed";
    } else {
        std::size_t cchLeft = std::strlen(szLine);
        int nError = PastSizeLimit(cchLeft) ? EFBIG : 0;
        while (cchLeft > 0 && !nError) {
            ssize_t cchWritten = write(STDOUT_FILENO, szLine, cchLeft);
            if (cchWritten > 0) {
                szLine += cchWritten;
                cchLeft -= std::size_t(cchWritten);
            } else if (cchWritten == 0 || errno != EINTR) {
                nError = cchWritten == 0 ? EIO : errno; // EFBIG past ulimit -f: SIGXFSZ is ignored
            }
        }
        if (!nError)
            return;
        if (nError != EPIPE)
            pszReason = std::strerror(nError);
    }
    bRecordLost = 1;
    if (pszReason)
        std::fprintf(stderr, "torvane: cannot write the record: %s\n", pszReason);
}

// A pipe or socket whose reader has gone says so to poll at once (POLLERR, POLLHUP): the run
// ends now, as the next record's EPIPE would end it.
static void NoteReaderGone() {
    pollfd pfd = {STDOUT_FILENO, 0, 0};
    if (poll(&pfd, 1, 0) == 1 && (pfd.revents & (POLLERR | POLLHUP)))
        bRecordLost = 1;
}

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

// Called as the main loop begins: the run's clock starts, and with it the record's timer. The
// CPUs are first sampled after the first revolution, so that the round trips of finding the
// server's process do not delay the first frame.
void StartRecording(HWND hwndMain) {
    if (bStarted)
        return;
    bStarted = 1;
    qwStartUs = PlatformMicroseconds();
    qwSampledUs = qwStartUs - SAMPLE_EVERY_US;
    qwNextPrintUs = PRINT_EVERY_US;
    bClosing = 0;
    ArmRecordTimer(hwndMain, 0);
}

void PrintHeader() {
    PLATFORMSERVERINFO info;
    if (!PlatformGetServerInfo(&info))
        return;
    char szLine[RECORD_HEADER_SIZE];
    FormatHeader(TORVANE_VERSION, rtTotals.dTicksPerMs, &info, szLine, sizeof szLine);
    WriteRecordLine(szLine);
}

void PrintRecord(const char* szKind) {
    char szLine[320];
    FormatRecord(&rtTotals, szKind, SecondsSinceStart(PlatformMicroseconds()), szLine,
                 sizeof szLine);
    WriteRecordLine(szLine);
}

// The tick line and the limits, whenever they are looked at. The close is posted, so that an
// About box open now has gone, as its "OK" ends it, before the main window closes.
static void RecordDue(HWND hwndMain, unsigned long long qwNowUs) {
    unsigned long long qwRunUs = qwNowUs - qwStartUs;
    if (rlLimits.bPrint && qwRunUs >= qwNextPrintUs) {
        PrintRecord("tick");
        qwNextPrintUs = (qwRunUs / PRINT_EVERY_US + 1) * PRINT_EVERY_US; // none made up later
    }
    if (!bClosing &&
        (bRecordLost || LimitReached(&rlLimits, &rtTotals, SecondsSinceStart(qwNowUs)))) {
        bClosing = 1;
        CloseAboutBox();
        PostMessage(hwndMain, WM_CLOSE, 0, 0);
    }
    ArmRecordTimer(hwndMain, qwRunUs);
}

void RecordStep(HWND hwndMain) {
    unsigned long long qwNowUs = PlatformMicroseconds();
    if (qwNowUs - qwSampledUs >= SAMPLE_EVERY_US) {
        SampleCpus(qwNowUs);
        if (rlLimits.bPrint)
            NoteReaderGone();
    }
    RecordDue(hwndMain, qwNowUs);
}

// The record's timer has fired: inside a revolution, or where none runs. The CPUs are not
// sampled here, since the program may not be measuring.
void RecordTimer(HWND hwndMain) {
    qwTimerDueUs = 0; // set again, also when it fired before the moment it was set for
    RecordDue(hwndMain, PlatformMicroseconds());
}
