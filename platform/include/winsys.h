// SPDX-License-Identifier: MIT
// The public face of the window system: handle types, constants, records and the
// operations a program written in the classic 16-bit Windows style calls. Nothing here names
// an X11 type; the X server behind it is the layer's own business.
//
// Start reading with winsys_types.h (values and records), then winsys_gdi.h (drawing),
// winsys_system.h (colours, metrics, ticks) and winsys_user.h (windows, messages, dialogs).
#pragma once

#include "winsys_display.h"
#include "winsys_gdi.h"
#include "winsys_system.h"
#include "winsys_types.h"
#include "winsys_user.h"
