// SPDX-License-Identifier: MIT
// The resource table and the two dialog templates. The templates are written with the style
// constants so that they read as the layout they describe; the tests check them number for
// number.
#include "resources.h"

#include "control_ids.h"

namespace {

// Labels and the About box's icon carry -1; the other ids are the code's (control_ids.h).
constexpr std::int16_t IDC_STATIC = -1;

constexpr DWORD CHILD = WS_CHILD | WS_VISIBLE;
constexpr DWORD READOUT = CHILD | WS_BORDER | ES_READONLY | ES_MULTILINE | ES_RIGHT;
constexpr DWORD PUSH = CHILD | WS_TABSTOP | BS_PUSHBUTTON;

// Picture on the left; three label / readout / "rpm" rows on the right, 30 units apart; the two
// buttons across the bottom. Order matters: it is the order of creation and of Tab.
constexpr DLGITEMTEMPLATE kMainItems[] = {
    {CHILD | SS_BLACKRECT, 5, 5, 80, 85, IDC_PICTURE, "static", ""},
    {CHILD | SS_LEFT, 90, 5, 27, 8, IDC_STATIC, "static", "Fastest:"},
    {CHILD | SS_LEFT, 90, 35, 31, 8, IDC_STATIC, "static", "Average:"},
    {CHILD | SS_LEFT, 90, 65, 27, 8, IDC_STATIC, "static", "Current:"},
    {CHILD | SS_LEFT, 133, 17, 15, 10, IDC_STATIC, "static", "rpm"},
    {CHILD | SS_LEFT, 133, 47, 15, 10, IDC_STATIC, "static", "rpm"},
    {CHILD | SS_LEFT, 133, 77, 15, 10, IDC_STATIC, "static", "rpm"},
    {READOUT, 100, 15, 30, 13, IDC_FASTEST, "edit", ""},
    {READOUT, 100, 45, 30, 13, IDC_AVERAGE, "edit", ""},
    {READOUT, 100, 75, 30, 13, IDC_CURRENT, "edit", ""},
    {PUSH, 5, 95, 70, 15, IDC_ABOUT, "button", "&About..."},
    {PUSH, 80, 95, 70, 15, IDC_EXIT, "button", "E&xit"},
};

// No sizing border and no maximise button: the picture, and with it the frame buffer, keeps
// the size it had at the first show.
constexpr DLGTEMPLATE kMainTemplate = {
    WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_SETFONT,
    0,
    0,
    156,
    113,
    nullptr,
    "Torvane",
    "Torvane for Windows",
    8,
    "Helv",
    std::int16_t(std::size(kMainItems)),
    kMainItems,
};

// The credit lines are sized for their boxes (55, 115 and 70 units, about four units a
// character). The version field's "00.00" is a placeholder the About box replaces before it
// shows. No tab stop and no IDCANCEL control: the box closes only through "OK".
constexpr DLGITEMTEMPLATE kAboutItems[] = {
    {CHILD | SS_ICON, 13, 10, 18, 20, IDC_STATIC, "static", "TORVANE"},
    {CHILD | SS_CENTER, 38, 15, 80, 10, IDC_STATIC, "static", "Torvane Version"},
    {CHILD | SS_LEFT, 118, 15, 30, 10, IDC_VERSION, "static", "00.00"},
    {CHILD | SS_CENTER, 43, 30, 75, 10, IDC_STATIC, "static", "Windows Version"},
    {CHILD | SS_CENTER, 53, 40, 55, 10, IDC_STATIC, "static", "Speed meter"},
    {CHILD | SS_CENTER, 23, 55, 115, 10, IDC_STATIC, "static", "A turning two-stroke motor"},
    {CHILD | SS_CENTER, 46, 65, 70, 10, IDC_STATIC, "static", "More rpm, faster"},
    {CHILD | BS_DEFPUSHBUTTON, 56, 80, 50, 15, IDOK, "button", "OK"},
};

constexpr DLGTEMPLATE kAboutTemplate = {
    WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
    20,
    30,
    161,
    98,
    nullptr,
    nullptr,
    "Torvane for Windows",
    8,
    "Helv",
    std::int16_t(std::size(kAboutItems)),
    kAboutItems,
};

} // namespace

// Names are stored in upper case; the layer matches them without regard to case.
const RESOURCE g_Resources[] = {
    {RT_DIALOG, "TORVANE", &kMainTemplate, sizeof(DLGTEMPLATE)},
    {RT_DIALOG, "ABOUT", &kAboutTemplate, sizeof(DLGTEMPLATE)},
    {RT_GROUP_ICON, "TORVANE", g_IconGroup.data(), DWORD(g_IconGroup.size())},
    {RT_ICON, MAKEINTRESOURCE(1), g_IconImage.data(), DWORD(g_IconImage.size())},
    {RT_VERSION, MAKEINTRESOURCE(1), VersionRecordBytes(), VersionRecordSize()},
};
const int g_nResources = int(std::size(g_Resources));
