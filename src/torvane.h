// SPDX-License-Identifier: MIT
// Torvane's one shared header: the control ids, the program-wide values and the entry points
// of the modules MAIN (main.cpp), DRAW (drawing tools, motor frame, frame buffer, revolution,
// measurement step, readouts), RECORD (the run's totals and its printed record) and MISC (bevel
// frames, child rectangles).
//
// Each module keeps its pure computations (frame geometry, the revolution loop, readout
// statistics and text, the record's totals and lines, bevel fills) in files of their own, apart
// from the thin bindings to the window system: those files form the program's logic library,
// which runs and is tested without a window system.
#pragma once

#include "control_ids.h" // the ids of the templates' controls, shared with res/
#include "winsys.h"

#include <cstdint>

// ---------------------------------------------------------------------------------------------
// Program-wide values.

// A close request has been accepted; set once by the close handling, never reset.
extern std::int16_t bQuitting;
// The frame buffer has been made (by the first show of the main window).
extern std::int16_t bFrameReady;
// The button-face brush of the main window's panel, labels and buttons.
extern HBRUSH hbrPanel;

// ---------------------------------------------------------------------------------------------
// MAIN: the entry point and the main window's procedure.

int WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, const char* lpCmdLine, int nCmdShow);
LRESULT MainWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void FillMainClass(WNDCLASS* pwc, HINSTANCE hInstance);

// ---------------------------------------------------------------------------------------------
// DRAW: drawing tools.

// Colour slots, in the order of creation and of release.
enum { SILVER, BLUE, GREEN, BLACK, RED, AQUA, CRIMSON, NUM_TOOLS };

struct DrawingTools {
    HBRUSH hbr[NUM_TOOLS];
    HPEN hpen[NUM_TOOLS]; // inside-frame pens of the brush's colour
};

extern DrawingTools dtTools;
extern const COLORREF rgbTool[NUM_TOOLS];
extern const std::int16_t nToolPenWidth[NUM_TOOLS];

void CreateDrawingTools();
void DeleteDrawingTools();

// ---------------------------------------------------------------------------------------------
// DRAW: the motor frame.

// What the frame drawer needs of its target: a context and the six operations it calls on it.
// GdiSurface fills the entries with the GDI functions themselves; a test puts recorders there.
struct DrawingSurface {
    HDC hdc;
    HGDIOBJ (*pfnSelectObject)(HDC hdc, HGDIOBJ hobj);
    BOOL (*pfnRectangle)(HDC hdc, int left, int top, int right, int bottom);
    BOOL (*pfnEllipse)(HDC hdc, int left, int top, int right, int bottom);
    BOOL(*pfnPie)
    (HDC hdc, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye);
    DWORD (*pfnMoveTo)(HDC hdc, int x, int y);
    BOOL (*pfnLineTo)(HDC hdc, int x, int y);
};

DrawingSurface GdiSurface(HDC hdc);

// The sine and cosine of the crank step's angles: the values sinl and cosl give, computed
// without their reduction for arguments of any size (sincos.cpp).
long double SinExtended(long double x);
long double CosExtended(long double x);

// Draws frame i (0 to 19) of the motor through surface, at cxPicture x cyPicture with the tools
// of dtTools; phase 0 draws the charge RED, any other value AQUA. The brush and pen selected in
// the surface's context on entry are selected again on return.
void DrawMotorFrame(const DrawingSurface* surface, std::int16_t phase, std::int16_t i);

// ---------------------------------------------------------------------------------------------
// DRAW: frame buffer and revolution.

extern std::int16_t cxPicture;
extern std::int16_t cyPicture;
extern HBITMAP hbmFrame;
extern std::int16_t bPhase; // charge phase of the revolution in progress; starts at 1

void CreateFrameBuffer(HWND hwndPicture);
void DeleteFrameBuffer();

// Everything a revolution touches of its surroundings, each entry called with pContext.
struct RevolutionOps {
    void* pContext;
    void (*pfnPumpMessage)(void* pContext); // remove and hand on at most one message
    BOOL (*pfnIsQuitting)(void* pContext);  // the quit flag
    void (*pfnOpenFrame)(void* pContext);   // picture context, off-screen context, buffer in
    void (*pfnCloseFrame)(void* pContext);  // buffer out, both contexts released
    DWORD (*pfnGetTicks)(void* pContext);   // the clock's ticks (ms or us), wrapping at 2^32
    void (*pfnDrawFrame)(void* pContext, std::int16_t phase, std::int16_t i);
    void (*pfnCopyFrame)(void* pContext); // the whole buffer to the picture
};

// One revolution of 20 frames over the given operations: the speed in rpm, 0.0 when the quit
// flag was found set. TimeRevolutionIn with 1 tick a millisecond: pfnGetTicks reads
// milliseconds.
double TimeRevolution(const RevolutionOps* pOps);
// The same over ticks of any length: dTicksPerMs ticks make a millisecond (1 for the tick
// counter, 1000 for the microsecond clock). *pqwElapsed receives the timed ticks of the 20
// frames (0 when the revolution was cut short). With 1 tick a millisecond the sum wraps at 2^32,
// as the tick counter does; with finer ticks only each frame's difference wraps.
double TimeRevolutionIn(const RevolutionOps* pOps, double dTicksPerMs,
                        unsigned long long* pqwElapsed);

// One revolution of the main window's picture timed by the clock of dwTicksPerMs ticks a
// millisecond (1 reads the tick counter, 1000 the microsecond clock); *pqwElapsed receives its
// timed ticks, as TimeRevolutionIn gives them.
double RunRevolution(HWND hwndMain, DWORD dwTicksPerMs, unsigned long long* pqwElapsed);

// ---------------------------------------------------------------------------------------------
// DRAW: readout statistics.

struct ReadoutStats {
    double dFastest;
    double dSum;
    double dCurrent;
    std::int16_t nSamples;
    std::int16_t bAverageShown;
};

#define READOUT_TEXT_SIZE 10

struct ReadoutText {
    int idControl;
    char szText[READOUT_TEXT_SIZE];
};

// The readouts one step rewrites, in the order average, fastest, current.
struct ReadoutUpdate {
    int nTexts;
    ReadoutText text[3];
};

extern ReadoutStats rsStats;

// Formats a speed as "%4.1f" with the readouts' rounding rule up to 99999.9, as whole rpm up to
// 999999 and as whole thousands with a k ("1234k") beyond: never more than 7 characters for a
// speed either clock yields, never more than 9 for any value.
void FormatReadout(double dValue, char* szText, int cchText);
void UpdateReadoutStats(ReadoutStats* pStats, double dSpeed, std::int16_t bQuit,
                        ReadoutUpdate* pUpdate);
void MeasureStep(HWND hwndMain);

// ---------------------------------------------------------------------------------------------
// RECORD: the run's totals, its limits and the printed record.

struct RunTotals {
    long lRevolutions;                    // completed revolutions counted in the statistics
    long lAtFloor;                        // of them, those timed at one tick of the clock or less
    unsigned long long qwTimedTicks;      // timed ticks of all of them
    long lSeenWhole;                      // of them, those during which the picture was wholly
    unsigned long long qwSeenWholeTicks;  // visible throughout, and their timed ticks
    double dTicksPerMs;                   // the run's clock: 1 tick a ms, or 1000 (microseconds)
    int nCpu;                             // the CPU of the latest sample; -1 before any
    int nServerCpu;                       // the X server's CPU of the latest sample; -1: unknown
    long lSamples;                        // samples in which both CPUs were known
    long lShared;                         // of them, those in which the two were the same CPU
    char szReadout[3][READOUT_TEXT_SIZE]; // average, fastest, current as shown; "" while empty
};

// What the start-up code asked of the run.
struct RunLimits {
    std::int16_t bPrint; // a record every second and one at the end
    long lRevolutions;   // close after this many completed revolutions; 0: never
    double dSeconds;     // close after this many seconds; 0.0: never
};

extern RunTotals rtTotals;
extern RunLimits rlLimits;

void ResetRunTotals(RunTotals* pTotals, double dTicksPerMs);
// Counts a completed revolution whose frames took qwElapsed ticks; bSeenWhole: the picture was
// wholly visible from its start to its end.
void CountRevolution(RunTotals* pTotals, unsigned long long qwElapsed, BOOL bSeenWhole);
// Keeps the text a readout now shows, for the record.
void NoteReadout(RunTotals* pTotals, int idControl, const char* szText);
// Notes where the program (nCpu) and the server (nServerCpu, -1 when unknown) ran.
void NoteCpus(RunTotals* pTotals, int nCpu, int nServerCpu);
// 60000 x revolutions / all timed milliseconds; 0.0 before any revolution.
double PooledSpeed(const RunTotals* pTotals);
// The share of the timed time (of the revolutions, while none has timed a tick) during which the
// picture was wholly visible; -1.0 before any revolution.
double SeenWholeShare(const RunTotals* pTotals);
// One record line, newline included: its kind ("tick" or "end"), then the fields.
void FormatRecord(const RunTotals* pTotals, const char* szKind, double dElapsed, char* szLine,
                  int cchLine);
// The header line, newline included: the version, the clock (1 tick a millisecond: "ms", else
// "us") and the display with its server, the strings quoted with \" \\ and \xHH escapes.
#define RECORD_HEADER_SIZE 2304
void FormatHeader(const char* szVersion, double dTicksPerMs, const PLATFORMSERVERINFO* pInfo,
                  char* szLine, int cchLine);
// TRUE when a limit of pLimits is reached after dElapsed seconds.
BOOL LimitReached(const RunLimits* pLimits, const RunTotals* pTotals, double dElapsed);

// The window-system half, called by MeasureStep between revolutions: the CPU samples (at most
// one every 10 ms), the record once a second, the close once a limit is reached or the record
// is lost. The record's timer (IDT_RECORD on the main window, handled by RecordTimer) brings
// the record and the limits on time also while no revolution runs.
#define IDT_RECORD 1
void StartRecording(HWND hwndMain); // as the main loop begins: the run's clock starts
void RecordStep(HWND hwndMain);
void RecordTimer(HWND hwndMain);
void PrintHeader(); // once the display is open, before the window is made
void PrintRecord(const char* szKind);
// A line of the record could not be written (or its reader has gone): nothing more is written,
// the run closes in order and ends with status 1.
extern std::int16_t bRecordLost;
// Set once a limit is reached or the record is lost, as the close is posted: a revolution that
// ends after that (one the About box held open across the limit, say) is not counted.
extern std::int16_t bClosing;

// ---------------------------------------------------------------------------------------------
// MISC: bevel frames.

#define MAX_BEVEL_FILLS 8

struct BevelFill {
    COLORREF rgb;
    RECT rc;
};

// The fills of one frame in order: [0, nLight) with the light brush, [nLight, nFills) with the
// dark one.
struct BevelFills {
    int nLight;
    int nFills;
    BevelFill fill[MAX_BEVEL_FILLS];
};

void ComputeBevel(RECT* pRect, std::int16_t bRaised, std::int16_t nWidth, std::int16_t bInset,
                  std::int16_t c, COLORREF rgbShadow, BevelFills* pFills);
void DrawBevel(HDC hdc, RECT* pRect, std::int16_t bRaised, std::int16_t nWidth,
               std::int16_t bInset);
void GetChildRectInParent(HWND hwndParent, HWND hwndChild, RECT* pRect);
