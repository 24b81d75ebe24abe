// SPDX-License-Identifier: MIT
// The control ids through which the program's code reaches the controls of its two dialog
// templates: one definition for the templates and the code alike. Labels carry -1.
#pragma once

#define IDC_ABOUT 1001
#define IDC_EXIT 1002
#define IDC_VERSION 1003
#define IDC_PICTURE 1004
#define IDC_AVERAGE 1005
#define IDC_FASTEST 1006
#define IDC_CURRENT 1007
