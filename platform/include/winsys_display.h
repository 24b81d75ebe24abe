// SPDX-License-Identifier: MIT
// The connection to the X server that carries the window system out.
#pragma once

#include "winsys_types.h"

// Makes the process safe to start in whatever state its parent left it: standard descriptors
// that are closed are opened on /dev/null, before any file or socket is opened, and SIGPIPE is
// ignored, so that a write to a lost connection is reported as its loss, and so is SIGXFSZ, so
// that a write past the file size limit fails with EFBIG. Called first.
void PlatformPrepareProcess();
// TRUE when the standard descriptor fd (0, 1 or 2) was closed at start and
// PlatformPrepareProcess opened it on /dev/null: what is written to it reaches nobody.
BOOL PlatformReopenedDescriptor(int fd);

// What the user asked of the window system on the command line, in the manner of X programs,
// handed to the layer before the display opens.
//
// The place of the main window (-geometry +X+Y): its outer top-left corner x, y pixels in from
// the screen's left and top edges, or, with START_RIGHT and START_BOTTOM, its right edge x
// pixels in from the screen's right edge and its bottom edge y in from the bottom (-X-Y). The
// first top-level window without owner takes it, told to the window manager as the user's
// choice; it keeps its own size, and as much of it as fits stays on the screen.
#define START_RIGHT 1
#define START_BOTTOM 2
void PlatformSetStartPosition(int x, int y, UINT flags);
// A resource line such as "Xft.dpi: 144" (-xrm), merged over the user's resources (the server's
// RESOURCE_MANAGER, else ~/.Xdefaults) when the display opens. The text must live as long as the
// process (an argument does).
void PlatformAddResource(const char* line);
// The command that started the program, set as WM_COMMAND on the main window: a session tool
// lists the program by it and could start it again. The strings must live as long as the
// process.
void PlatformSetCommand(int argc, const char* const* argv);

// Opens the display named (or $DISPLAY when name is null). FALSE, with a message on standard
// error, when no display can be reached.
BOOL PlatformOpenDisplay(const char* name);
// Frees every object of the layer and closes the connection.
void PlatformCloseDisplay();

// Turns SIGINT and SIGTERM into a close request of `hwnd`, delivered by the message queue as
// the frame's close button would. While a modal box keeps the window disabled, the box is ended
// first with the command IDOK, as its OK button ends it, and the window is closed once enabled
// again. A second signal, while that close is under way, ends the process at once with exit code
// 0. Called with 0 before the window exists, it catches the signals already and keeps a request
// until a later call names the window; a call after a served request arms the handling anew.
void PlatformCloseOnSignals(HWND hwnd);

// How many times the process has been stopped and continued (SIGCONT) since the signal
// handling was first armed by PlatformCloseOnSignals: a measurement that spans a change of this
// count had the stop inside it.
UINT PlatformResumeCount();

// TRUE once another X client has destroyed a top-level window without owner (the program's main
// window): the layer has closed it as its frame would and said so, and the process should end
// with a failure status, since nobody asked it to close.
BOOL PlatformLostWindow();
