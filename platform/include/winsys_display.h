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
