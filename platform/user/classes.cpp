// SPDX-License-Identifier: MIT
// The standard window classes (the dialog class, static, edit and button), added to the class
// table when the layer starts. Their window procedures are in dialog.cpp and controls.cpp.
#include "user_internal.h"

namespace user {

const char* const kDialogClass = "#dialog";

void registerStandardClasses() {
    addClass({kDialogClass, DefDlgProc, 0, DLGWINDOWEXTRA, 0, 0, 0, 0, nullptr});
    addClass({"static", staticProc, 0, 0, 0, 0, 0, 0, controlTextChanged, staticOwnSize});
    addClass({"edit", editProc, 0, 0, 0, 0, 0, 0, controlTextChanged, nullptr, true});
    addClass({"button", buttonProc, 0, 0, 0, 0, 0, 0, controlTextChanged});
}

} // namespace user
