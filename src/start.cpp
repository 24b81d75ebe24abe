// SPDX-License-Identifier: MIT
// The start-up code: makes the process safe to run (descriptors 0-2 open, SIGPIPE ignored,
// termination signals armed), answers the command line (-display, --help, --version), sets the
// run's clock, record and limits, hands the layer the X options (the window's place, resources,
// the command itself), opens the display, hands the layer the program's resources and
// calls WinMain with the program instance, no previous instance, an empty command line and the
// normal show state; its result is the exit code, unless another client destroyed the main
// window. A run that ended in order prints its last record when records were asked for.
#include "cmdline.h"
#include "resources.h"
#include "torvane.h"

int main(int argc, char** argv) {
    const HINSTANCE hInstance = 1;

    PlatformPrepareProcess();  // before anything opens a descriptor
    PlatformCloseOnSignals(0); // Ctrl+C from here on waits for the main window to close it
    CommandLine cl;
    ParseCommandLine(argc, argv, &cl);
    if (cl.nAction != CMD_RUN) // an answer for a standard output that was closed is not written
        return AnswerCommandLine(&cl, PlatformReopenedDescriptor(1) ? nullptr : stdout, stderr);
    ResetRunTotals(&rtTotals, cl.nClock == CLOCK_US ? 1000.0 : 1.0); // the run's clock
    rlLimits.bPrint = cl.bPrint;
    rlLimits.lRevolutions = cl.lRevolutions;
    rlLimits.dSeconds = cl.dSeconds;
    if (cl.bPlaced)
        PlatformSetStartPosition(cl.xPlace, cl.yPlace, cl.fPlace);
    for (int i = 0; i < cl.nResources; ++i)
        PlatformAddResource(cl.alpszResources[i]);
    PlatformSetCommand(argc, argv); // WM_COMMAND: how a session tool would start it again
    if (!PlatformOpenDisplay(cl.lpszDisplay))
        return 1;
    if (cl.bPrint)
        PrintHeader();
    if (bRecordLost) { // nowhere to write the record: no window is made for it
        PlatformCloseDisplay();
        return 1;
    }
    SetResourceTable(hInstance, g_Resources, g_nResources);
    int nExit = WinMain(hInstance, 0, "", SW_SHOWNORMAL);
    if (PlatformLostWindow())
        nExit = 4; // another client destroyed the main window: nobody asked it to close
    else if (cl.bPrint && nExit == 0)
        PrintRecord("end"); // not once the record is lost
    if (nExit == 0 && bRecordLost)
        nExit = 1; // the record was cut short
    PlatformCloseDisplay();
    return nExit;
}
