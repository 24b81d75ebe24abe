// SPDX-License-Identifier: MIT
// The one connection to the X server, shared by every part of platform/x11. Only files in
// platform/x11 include this header; the rest of the layer sees no X type.
#pragma once

#include <X11/Xlib.h>

namespace x11 {

// The open connection, or nullptr before PlatformOpenDisplay and after PlatformCloseDisplay.
Display* display();
int screen();
Window rootWindow();
Visual* visual();
int depth();
Colormap colormap();

// An X pixel value for a 0x00BBGGRR colour in the screen's visual, and back: computed for a
// TrueColor visual, allocated from the default colormap for every other class.
unsigned long pixelOf(unsigned long colorref);
unsigned long colorOf(unsigned long pixel);

// The user's resources (resource_defaults.cpp). readResourceDefaults reads those of a connection
// just opened, merges the command line's lines over them, and keeps Xft.dpi, false when there
// are none at all (no RESOURCE_MANAGER on the server, no ~/.Xdefaults and no lines of the
// command line); releaseResourceDefaults forgets them after the connection has closed.
bool readResourceDefaults(Display* dpy);
void releaseResourceDefaults();

// Errors (errors.cpp). watchErrors installs the handlers when the connection opens;
// endErrorWatch, before it closes, reports the counts not yet reported and forgets the windows.
void watchErrors(Display* dpy);
void endErrorWatch();

// The X windows the layer has made and not destroyed. An error that says one of them does not
// exist means another client destroyed it, and is not reported. Called with alive false right
// before the request that destroys w.
void noteWindow(Window w, bool alive);
// A DestroyNotify for w has come (serial: the event's). When another client destroyed w (the
// layer did not, or not before that), w is remembered as lost, and errors about it are not
// reported from then on; true when w is also still among the windows above.
bool noteDestroyed(Window w, unsigned long serial);
// w is one of the layer's windows and another client destroyed it, as far as read so far.
bool lostElsewhere(Window w);
// The layer lets go of a lost window w: it is forgotten once no error about it can come.
void noteReleased(Window w);
// Has every DestroyNotify noted as it is read off the connection (destroy_watch.cpp).
void watchDestroys(Display* dpy);

// The error of the request with this serial number, should one come, is expected and dropped
// whenever it arrives: for a request that may fail harmlessly, without a round trip to wait
// for the outcome. Each serial is kept until its error comes or the server has answered past it.
void ignoreErrorOf(unsigned long serial);

// Runs fn with X errors caught instead of reported; returns the first error code seen
// (0 when none). Used where a request may name a resource the server has already dropped.
int trapErrors(void (*fn)(void*), void* arg);

// Frees the font matches kept for the connection (fonts.cpp), before fontconfig closes.
namespace draw {
void forgetFontMatches();
}

} // namespace x11
