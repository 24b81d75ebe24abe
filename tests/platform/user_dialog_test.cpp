// SPDX-License-Identifier: MIT
// Dialogs against a real X server: a window built from a template of the test's own appears
// with its controls as X child windows at their pixel positions, answers real keys and clicks
// (XTEST) as a dialog does, takes the frame's close request, and runs modally.
#include <gtest/gtest.h> // before any X header: Xlib defines Bool and Status as macros

#include "user_fixture.h"

#include <algorithm>
#include <cctype>
#include <csignal>
#include <unistd.h>

namespace {

constexpr HINSTANCE kInstance = 0x61;
constexpr int IDC_EDIT = 100, IDC_READONLY = 101, IDC_ONE = 201, IDC_TWO = 202, IDC_RECT = 300;
constexpr COLORREF kPanelColor = RGB(0, 128, 128);

const DLGITEMTEMPLATE kPanelItems[] = {
    {WS_CHILD | WS_VISIBLE | SS_LEFT, 5, 5, 40, 8, -1, "static", "&Name:"},
    {WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, 50, 4, 60, 12, IDC_EDIT, "edit", ""},
    {WS_CHILD | WS_VISIBLE | WS_BORDER | ES_READONLY | ES_MULTILINE | ES_RIGHT, 50, 20, 60, 12,
     IDC_READONLY, "edit", "ro"},
    {WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 5, 40, 50, 14, IDC_ONE, "button", "&One"},
    {WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 60, 40, 50, 14, IDC_TWO, "button",
     "&Two"},
    {WS_CHILD | WS_VISIBLE | SS_BLACKRECT, 115, 5, 20, 20, IDC_RECT, "static", ""},
};
const DLGTEMPLATE kPanel = {WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX |
                                DS_SETFONT,
                            0,
                            0,
                            140,
                            60,
                            nullptr,
                            "Panel",
                            "Test panel",
                            8,
                            "Helv",
                            6,
                            kPanelItems};

const DLGITEMTEMPLATE kBoxItems[] = {
    {WS_CHILD | WS_VISIBLE | SS_CENTER, 10, 5, 80, 10, -1, "static", "A box"},
    {WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 25, 20, 50, 14, IDOK, "button", "OK"},
};
const DLGTEMPLATE kBox = {WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME |
                              DS_SETFONT,
                          20,
                          30,
                          100,
                          40,
                          nullptr,
                          nullptr,
                          "Box",
                          8,
                          "Helv",
                          2,
                          kBoxItems};

// A 32 x 32 icon of 16 colours: the top-left quarter bright red, the rest bright blue, and
// the bottom-right pixel transparent. Rows are stored bottom up.
constexpr BYTE kRed = 9, kBlue = 12;
struct IconImage {
    BYTE bytes[40 + 16 * 4 + 32 * 16 + 32 * 4];
    IconImage() : bytes{} {
        const BYTE header[16] = {40, 0, 0, 0, 32, 0, 0, 0, 64, 0, 0, 0, 1, 0, 4, 0};
        std::copy(std::begin(header), std::end(header), bytes);
        const BYTE vga[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                 {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                 {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                 {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
        for (int i = 0; i < 16; ++i) { // blue, green, red, unused
            bytes[40 + 4 * i] = vga[i][2];
            bytes[40 + 4 * i + 1] = vga[i][1];
            bytes[40 + 4 * i + 2] = vga[i][0];
        }
        BYTE* colour = bytes + 40 + 64;
        BYTE* mask = colour + 32 * 16;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                BYTE index = (x < 16 && y < 16) ? kRed : kBlue;
                BYTE& b = colour[(31 - y) * 16 + x / 2];
                b = BYTE(x % 2 ? (b & 0xF0) | index : (b & 0x0F) | (index << 4));
            }
        mask[0 * 4 + 3] = 0x01; // bottom row (stored first), last pixel
    }
};
const IconImage kIconImage;
const BYTE kIconGroup[6 + 14] = {
    0, 0, 1, 0, 1, 0, 32, 32, 16, 0, 1, 0, 4, 0, sizeof(IconImage) & 0xFF, sizeof(IconImage) >> 8,
    0, 0, 7, 0};

const DLGITEMTEMPLATE kIconItems[] = {
    {WS_CHILD | WS_VISIBLE | SS_ICON, 10, 10, 18, 20, -1, "static", "Ico"},
};
const DLGTEMPLATE kIconBox = {WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_SETFONT,
                              150,
                              150,
                              60,
                              40,
                              nullptr,
                              "IconPanel",
                              "Icon",
                              8,
                              "Helv",
                              1,
                              kIconItems};

const RESOURCE kResources[] = {
    {RT_DIALOG, "PANEL", &kPanel, sizeof kPanel},
    {RT_DIALOG, "BOX", &kBox, sizeof kBox},
    {RT_DIALOG, "ICONBOX", &kIconBox, sizeof kIconBox},
    {RT_GROUP_ICON, "ICO", kIconGroup, sizeof kIconGroup},
    {RT_ICON, MAKEINTRESOURCE(7), kIconImage.bytes, sizeof kIconImage.bytes},
};

struct Command {
    HWND dlg;
    WPARAM id;
    LPARAM lParam;
};
std::vector<Command> g_commands;
std::vector<UINT> g_panelLog;
bool g_controlsAtCreate = true, g_controlsAtShow = false;
int g_closes = 0;
bool g_twoCloses = false; // "&Two" closes the panel, which quits as a main window does
HBRUSH g_panelBrush = 0;
std::vector<std::pair<HWND, WORD>> g_colorAsks; // who asked, and for which type

void recordCommand(HWND dlg, WPARAM id, LPARAM lParam) {
    g_commands.push_back({dlg, id, lParam});
}

// What the modal box saw while it was open.
struct BoxSeen {
    bool visibleAtInit = true;
    bool ownerDisabled = false;
    long transientFor = 0;
    bool modalState = false;
    RECT rect{};
    int cancels = 0;
    int result = 0;
} g_box;
HWND g_boxOwner = 0;

BOOL boxProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG:
        g_box.visibleAtInit = IsWindowVisible(dlg);
        PostMessage(dlg, WM_USER, 0, 0);
        return TRUE;
    case WM_USER: {
        g_box.ownerDisabled = !IsWindowEnabled(g_boxOwner);
        std::vector<long> t = fixture::longProperty(fixture::xidOf(dlg), "WM_TRANSIENT_FOR");
        g_box.transientFor = t.empty() ? 0 : t[0];
        std::vector<long> s = fixture::longProperty(fixture::xidOf(dlg), "_NET_WM_STATE");
        g_box.modalState =
            std::find(s.begin(), s.end(), fixture::atom("_NET_WM_STATE_MODAL")) != s.end();
        GetWindowRect(dlg, &g_box.rect);
        // Input the owner must ignore, and two cancels the box swallows, then Enter.
        fixture::sendCloseRequest(g_boxOwner);
        fixture::sendCloseRequest(dlg);
        fixture::tap(XK_Escape);
        PostMessage(dlg, WM_USER + 1, 0, 0);
        return TRUE;
    }
    case WM_USER + 1: fixture::tap(XK_Return); return TRUE;
    case WM_COMMAND:
        if (wParam == IDOK)
            EndDialog(dlg, 5);
        if (wParam == IDCANCEL)
            ++g_box.cancels;
        return TRUE;
    default: return FALSE;
    }
}

// A box that takes a termination signal while it is open. If the signal never ends it, it
// gives up after a few rounds of the modal loop with the result -2.
struct SignalBoxSeen {
    std::vector<Command> commands;
    HWND okButton = 0;
    int closesWhenEnded = -1;
    int result = 0;
} g_signalBox;
int g_signalsToSend = 0;

BOOL signalBoxProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG: PostMessage(dlg, WM_USER, 0, 0); return TRUE;
    case WM_USER:
        fixture::sendCloseRequest(g_boxOwner); // the disabled owner ignores it
        raise(SIGINT);
        PostMessage(dlg, WM_USER + 1, 0, 0);
        return TRUE;
    case WM_USER + 1:
        if (++g_signalsToSend > 20)
            EndDialog(dlg, -2);
        else
            PostMessage(dlg, WM_USER + 1, 0, 0);
        return TRUE;
    case WM_COMMAND:
        g_signalBox.commands.push_back({dlg, wParam, lParam});
        g_signalBox.okButton = GetDlgItem(dlg, IDOK);
        if (wParam == IDOK) {
            g_signalBox.closesWhenEnded = g_closes;
            EndDialog(dlg, 7);
        }
        return TRUE;
    default: return FALSE;
    }
}

// A box that the server gives the keyboard focus, ended by Enter; the keys typed right after
// that Enter are delivered to the box's X window but are read only once the box has gone.
struct TypeAheadSeen {
    bool whileDestroyed = false; // the keys come while the box is being destroyed instead
    bool serverFocused = false;
    int result = 0;
} g_typeAhead;

BOOL typeAheadBoxProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
    static int waits = 0;
    switch (msg) {
    case WM_INITDIALOG:
        waits = 0;
        PostMessage(dlg, WM_USER, 0, 0);
        return TRUE;
    case WM_USER: {
        // The layer focuses the box in the server once its map is reported: a few rounds of
        // the modal loop.
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(x11::display(), &focus, &revert);
        if (focus != fixture::xidOf(dlg) && ++waits < 500) {
            usleep(2000);
            PostMessage(dlg, WM_USER, 0, 0);
            return TRUE;
        }
        g_typeAhead.serverFocused = focus == fixture::xidOf(dlg);
        fixture::tap(XK_Return);
        return TRUE;
    }
    case WM_COMMAND:
        if (wParam == IDOK) {
            if (!g_typeAhead.whileDestroyed) {
                fixture::tap(XK_h);
                fixture::tap(XK_i, {XK_Shift_L});
                fixture::tap(XK_o, {XK_Alt_L});
            }
            EndDialog(dlg, 3);
        }
        return TRUE;
    case WM_DESTROY:
        // The box's window is off the screen by now: keys typed here come after that.
        if (g_typeAhead.whileDestroyed) {
            XSync(x11::display(), False);
            fixture::tap(XK_h);
            fixture::tap(XK_i, {XK_Shift_L});
            fixture::tap(XK_o, {XK_Alt_L});
        }
        return TRUE;
    default: return FALSE;
    }
}

// A box that only its owner's timer ends: the timer reaches the disabled owner inside the box's
// own loop, which waits for it.
struct TimerBoxSeen {
    HWND box = 0;
    int ticks = 0;
    bool ownerDisabled = false;
    int result = 0;
} g_timerBox;

BOOL timerBoxProc(HWND dlg, UINT msg, WPARAM, LPARAM) {
    if (msg == WM_INITDIALOG)
        g_timerBox.box = dlg;
    return msg == WM_INITDIALOG;
}

LRESULT panelProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    g_panelLog.push_back(msg);
    switch (msg) {
    case WM_CREATE: g_controlsAtCreate = GetDlgItem(hwnd, IDC_ONE) != 0; return 0;
    case WM_SHOWWINDOW:
        g_controlsAtShow = GetDlgItem(hwnd, IDC_ONE) && GetDlgItem(hwnd, IDC_RECT);
        break;
    case WM_CTLCOLOR:
        g_colorAsks.push_back({HWND(LOWORD(DWORD(lParam))), HIWORD(DWORD(lParam))});
        if (HIWORD(DWORD(lParam)) == CTLCOLOR_EDIT) {
            SetBkColor(HDC(wParam), RGB(255, 255, 255));
            return GetStockObject(WHITE_BRUSH);
        }
        SetBkColor(HDC(wParam), kPanelColor);
        return g_panelBrush;
    case WM_COMMAND:
        recordCommand(hwnd, wParam, lParam);
        if (g_twoCloses && wParam == IDC_TWO)
            SendMessage(hwnd, WM_CLOSE, 0, 0);
        return 0;
    case WM_CLOSE:
        ++g_closes;
        if (g_twoCloses)
            DestroyWindow(hwnd);
        return 0;
    case WM_DESTROY:
        if (g_twoCloses)
            PostQuitMessage(0);
        return 0;
    case WM_USER:
        g_boxOwner = hwnd;
        g_box.result = DialogBox(kInstance, "box", hwnd, boxProc);
        return 0;
    case WM_USER + 1:
        g_boxOwner = hwnd;
        g_signalBox.result = DialogBox(kInstance, "box", hwnd, signalBoxProc);
        return 0;
    case WM_USER + 2:
        g_typeAhead.result = DialogBox(kInstance, "box", hwnd, typeAheadBoxProc);
        return 0;
    case WM_USER + 3:
        SetTimer(hwnd, 9, 50, nullptr);
        g_timerBox.result = DialogBox(kInstance, "box", hwnd, timerBoxProc);
        KillTimer(hwnd, 9);
        return 0;
    case WM_TIMER:
        ++g_timerBox.ticks;
        g_timerBox.ownerDisabled = !IsWindowEnabled(hwnd);
        if (g_timerBox.ticks == 2)
            EndDialog(g_timerBox.box, 4);
        return 0;
    default: break;
    }
    return DefDlgProc(hwnd, msg, wParam, lParam);
}

class Dialogs : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        SetResourceTable(kInstance, kResources, int(std::size(kResources)));
        WNDCLASS wc = fixture::dialogClass(kInstance, panelProc, "PANEL");
        ASSERT_TRUE(RegisterClass(&wc));
        wc.lpfnWndProc = DefDlgProc;
        wc.hIcon = LoadIcon(kInstance, "ico");
        wc.lpszClassName = "IconPanel";
        ASSERT_NE(wc.hIcon, 0);
        ASSERT_TRUE(RegisterClass(&wc));
    }
    void SetUp() override {
        g_commands.clear();
        g_panelLog.clear();
        g_colorAsks.clear();
        g_closes = 0;
        g_twoCloses = false;
        g_box = BoxSeen{};
        baseline_ = TestingLiveWindows();
        brushes_ = TestingLiveObjects(TestingObjectKind::Brush);
        fonts_ = TestingLiveObjects(TestingObjectKind::Font);
        g_panelBrush = CreateSolidBrush(kPanelColor);
        panel_ = CreateDialog(kInstance, "Panel", 0, nullptr);
        ASSERT_TRUE(IsWindow(panel_));
        fixture::pump(panel_);
    }
    void TearDown() override {
        DestroyWindow(panel_);
        fixture::pump();
        DeleteObject(g_panelBrush);
        EXPECT_EQ(TestingLiveWindows(), baseline_);
        EXPECT_EQ(TestingLiveObjects(TestingObjectKind::Brush),
                  brushes_); // the paints' brushes are gone
        EXPECT_EQ(TestingLiveObjects(TestingObjectKind::Font), fonts_); // and the template's font
        EXPECT_EQ(TestingLiveObjects(TestingObjectKind::DC), 0);
    }
    HWND item(int id) const { return GetDlgItem(panel_, id); }
    // Base units of the dialog's font, measured independently of the layer's own conversion.
    void baseUnits(int* bx, int* by) const {
        HDC hdc = GetDC(panel_);
        HGDIOBJ old = SelectObject(hdc, HFONT(SendMessage(panel_, WM_GETFONT, 0, 0)));
        TEXTMETRIC tm{};
        GetTextMetrics(hdc, &tm);
        SelectObject(hdc, old);
        ReleaseDC(panel_, hdc);
        *bx = tm.tmAveCharWidth;
        *by = tm.tmHeight;
    }
    bool pump() const { return fixture::pump(panel_); }
    std::vector<WPARAM> commandIds() const {
        std::vector<WPARAM> ids;
        for (const Command& c : g_commands)
            if (HIWORD(DWORD(c.lParam)) == BN_CLICKED) // clicks, not an edit box's changes
                ids.push_back(c.id);
        return ids;
    }
    int baseline_ = 0, brushes_ = 0, fonts_ = 0;
    HWND panel_ = 0;
};

int px(int du, int base) {
    return (du * base * 2 + 4) / 8;
} // du * base / 4, rounded
int py(int du, int base) {
    return (du * base * 2 + 8) / 16;
}

TEST_F(Dialogs, CreateSendsCreateBeforeControlsAndShowsAfterThem) {
    EXPECT_FALSE(g_controlsAtCreate);
    EXPECT_TRUE(g_controlsAtShow);
    auto create = std::find(g_panelLog.begin(), g_panelLog.end(), WM_CREATE);
    auto init = std::find(g_panelLog.begin(), g_panelLog.end(), WM_INITDIALOG);
    auto show = std::find(g_panelLog.begin(), g_panelLog.end(), WM_SHOWWINDOW);
    ASSERT_NE(show, g_panelLog.end());
    EXPECT_LT(create, init);
    EXPECT_LT(init, show);
    EXPECT_TRUE(IsWindowVisible(panel_));
    EXPECT_EQ(GetFocus(), item(IDC_EDIT)); // the first tab stop
    EXPECT_EQ(CreateDialog(kInstance, "missing", 0, nullptr), 0);
    EXPECT_EQ(DialogBox(kInstance, "missing", panel_, boxProc), -1);
}

TEST_F(Dialogs, ControlsAreXChildWindowsAtTheirPixelPositions) {
    int bx = 0, by = 0;
    baseUnits(&bx, &by);
    ASSERT_GT(bx, 0);
    ASSERT_GT(by, 0);
    Display* dpy = x11::display();
    Window dlg = fixture::xidOf(panel_);
    int sx = -1, sy = -1;
    Window c;
    XTranslateCoordinates(dpy, dlg, x11::rootWindow(), 0, 0, &sx, &sy, &c);
    EXPECT_EQ(sx, 0); // the template's (0, 0): the top left of the screen
    EXPECT_EQ(sy, 0);
    Window root;
    int x, y;
    unsigned w, h, border, depth;
    XGetGeometry(dpy, dlg, &root, &x, &y, &w, &h, &border, &depth);
    EXPECT_EQ(int(w), px(140, bx)); // the template's size is the client area's
    EXPECT_EQ(int(h), py(60, by));

    Window parent, *kids = nullptr;
    unsigned n = 0;
    XQueryTree(dpy, dlg, &root, &parent, &kids, &n);
    ASSERT_EQ(n, std::size(kPanelItems));
    for (unsigned i = 0; i < n; ++i) {
        const DLGITEMTEMPLATE& it = kPanelItems[i];
        SCOPED_TRACE(it.text);
        XGetGeometry(dpy, kids[i], &root, &x, &y, &w, &h, &border, &depth);
        // A thin border is the parent's pixels: the X window is the client area inside it.
        int b = (it.style & WS_BORDER) ? 1 : 0;
        EXPECT_EQ(x, px(it.x, bx) + b);
        EXPECT_EQ(y, py(it.y, by) + b);
        EXPECT_EQ(int(w), px(it.cx, bx) - 2 * b);
        EXPECT_EQ(int(h), py(it.cy, by) - 2 * b);
        EXPECT_EQ(int(border), 0);
    }
    XFree(kids);

    // Colours: the dialog's own background and the controls' from WM_CTLCOLOR.
    RECT r;
    GetWindowRect(item(IDC_RECT), &r);
    EXPECT_EQ(fixture::screenPixel(r.left + 2, r.top + 2), GetSysColor(COLOR_WINDOWFRAME));
    EXPECT_EQ(fixture::screenPixel(r.left - 2, r.top + 2), kPanelColor);
    GetWindowRect(item(IDC_READONLY), &r);
    EXPECT_EQ(fixture::screenPixel(r.left, r.top + 3), RGB(0, 0, 0)); // the thin border
    EXPECT_EQ(fixture::screenPixel(r.left + 2, r.bottom - 3), RGB(255, 255, 255));
    auto asked = [](HWND who, WORD type) {
        return std::find(g_colorAsks.begin(), g_colorAsks.end(), std::make_pair(who, type)) !=
               g_colorAsks.end();
    };
    EXPECT_TRUE(asked(panel_, CTLCOLOR_DLG));
    EXPECT_TRUE(asked(item(IDC_READONLY), CTLCOLOR_EDIT));
    EXPECT_TRUE(asked(item(IDC_ONE), CTLCOLOR_BTN));
    EXPECT_TRUE(asked(GetDlgItem(panel_, -1), CTLCOLOR_STATIC));
    EXPECT_FALSE(asked(item(IDC_RECT), CTLCOLOR_STATIC)); // a black rectangle asks nobody
}

// A control's thin border is drawn by its parent's paint: it goes when the control is hidden
// or destroyed and comes back with it, and a click on it reaches the parent, not the control.
TEST_F(Dialogs, AThinBorderIsItsParentsPixelsAndFollowsItsControl) {
    HWND box = item(IDC_READONLY);
    RECT r;
    GetWindowRect(box, &r);
    auto border = [&r] { return fixture::screenPixel(r.left, (r.top + r.bottom) / 2); };
    EXPECT_EQ(border(), RGB(0, 0, 0));
    ShowWindow(box, SW_HIDE);
    pump();
    EXPECT_EQ(border(), kPanelColor);
    ShowWindow(box, SW_SHOWNORMAL);
    pump();
    EXPECT_EQ(border(), RGB(0, 0, 0));
    fixture::clickAt(r.left, (r.top + r.bottom) / 2);
    pump();
    EXPECT_NE(GetFocus(), box) << "the click on the border went to the box";
    DestroyWindow(box);
    pump();
    EXPECT_EQ(border(), kPanelColor);
}

TEST_F(Dialogs, FrameHintsOfATopLevelDialog) {
    Window w = fixture::xidOf(panel_);
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(x11::display(), w, &hints, &supplied));
    EXPECT_EQ(hints.flags & (PPosition | USPosition), PPosition) << "a place of its own choice";
    EXPECT_EQ(hints.min_width, hints.max_width);
    EXPECT_EQ(hints.min_height, hints.max_height);
    EXPECT_EQ(fixture::stringProperty(w, "_NET_WM_NAME"), "Test panel");
    std::vector<long> motif = fixture::longProperty(w, "_MOTIF_WM_HINTS");
    ASSERT_GE(motif.size(), 2u);
    EXPECT_EQ(motif[1] & (2 | 16), 0); // neither resize nor maximise
    EXPECT_NE(motif[1] & 8, 0);        // minimise
    std::vector<long> pid = fixture::longProperty(w, "_NET_WM_PID");
    ASSERT_EQ(pid.size(), 1u);
    EXPECT_EQ(pid[0], long(getpid()));
    std::vector<long> protocols = fixture::longProperty(w, "WM_PROTOCOLS");
    EXPECT_NE(std::find(protocols.begin(), protocols.end(), fixture::atom("WM_DELETE_WINDOW")),
              protocols.end());
    XClassHint cls{};
    ASSERT_TRUE(XGetClassHint(x11::display(), w, &cls));
    EXPECT_STREQ(cls.res_name, "torvane"); // fixed, whatever the executable is called
    EXPECT_STREQ(cls.res_class, "Torvane");
    XFree(cls.res_name);
    XFree(cls.res_class);
}

TEST_F(Dialogs, TabShiftTabAndTypingThroughRealKeys) {
    fixture::tap(XK_h);
    fixture::tap(XK_i, {XK_Shift_L});
    pump();
    char text[16] = {};
    GetWindowText(item(IDC_EDIT), text, sizeof text);
    EXPECT_STREQ(text, "hI");

    fixture::tap(XK_Tab);
    pump();
    EXPECT_EQ(GetFocus(), item(IDC_ONE));
    fixture::tap(XK_Tab);
    pump();
    EXPECT_EQ(GetFocus(), item(IDC_TWO));
    fixture::tap(XK_Tab);
    pump();
    EXPECT_EQ(GetFocus(), item(IDC_EDIT)); // wraps; labels and read-only boxes are skipped
    fixture::tap(XK_Tab, {XK_Shift_L});
    pump();
    EXPECT_EQ(GetFocus(), item(IDC_TWO));

    SetFocus(item(IDC_READONLY));
    fixture::tap(XK_z);
    pump();
    GetWindowText(item(IDC_READONLY), text, sizeof text);
    EXPECT_STREQ(text, "ro"); // the user cannot change a read-only box
    EXPECT_TRUE(commandIds().empty());
}

TEST_F(Dialogs, MnemonicsEnterEscAndSpaceBecomeCommands) {
    // Alt+letter from anywhere, the letter alone only while a button has the focus.
    fixture::tap(XK_t, {XK_Alt_L});
    fixture::tap(XK_o); // the edit box has the focus: this is typing
    pump();
    SetFocus(item(IDC_TWO));
    fixture::tap(XK_o);
    fixture::tap(XK_space); // on "&Two"
    fixture::tap(XK_Escape);
    pump();
    SetFocus(item(IDC_EDIT));
    fixture::tap(XK_Return); // the default button
    pump();
    EXPECT_EQ(commandIds(), (std::vector<WPARAM>{IDC_TWO, IDC_ONE, IDC_TWO, IDCANCEL, IDC_TWO}));
    ASSERT_FALSE(g_commands.empty());
    EXPECT_EQ(LOWORD(DWORD(g_commands[0].lParam)), item(IDC_TWO));
    EXPECT_EQ(HIWORD(DWORD(g_commands[0].lParam)), BN_CLICKED);
    char text[16] = {};
    GetWindowText(item(IDC_EDIT), text, sizeof text);
    EXPECT_STREQ(text, "o");

    SetFocus(item(IDC_ONE));
    fixture::tap(XK_n, {XK_Alt_L}); // a label's mnemonic focuses the control after it
    pump();
    EXPECT_EQ(GetFocus(), item(IDC_EDIT));

    MSG quit{0, WM_QUIT, 0, 0, 0, {0, 0}};
    EXPECT_FALSE(IsDialogMessage(panel_, &quit));
    MSG other{HWND(0x7FFF), WM_USER, 0, 0, 0, {0, 0}};
    EXPECT_FALSE(IsDialogMessage(panel_, &other));
}

TEST_F(Dialogs, ClickIsPressAndReleaseInside) {
    fixture::clickOn(item(IDC_ONE));
    pump();
    EXPECT_EQ(commandIds(), std::vector<WPARAM>{IDC_ONE});
    EXPECT_EQ(GetFocus(), item(IDC_ONE));

    // The focused button took the thick frame of the default one from "&Two".
    RECT r;
    GetWindowRect(item(IDC_ONE), &r);
    EXPECT_EQ(fixture::screenPixel(r.left + 1, r.top + 1), GetSysColor(COLOR_WINDOWFRAME));
    GetWindowRect(item(IDC_TWO), &r);
    EXPECT_EQ(fixture::screenPixel(r.left + 1, r.top + 1), GetSysColor(COLOR_BTNHIGHLIGHT));

    // Pressed on "&Two", released elsewhere: no click. While held inside it looks pressed:
    // shadow instead of highlight inside its (now thick) frame.
    Display* dpy = x11::display();
    XTestFakeMotionEvent(dpy, -1, (r.left + r.right) / 2, (r.top + r.bottom) / 2, 0);
    XTestFakeButtonEvent(dpy, 1, True, 0);
    XSync(dpy, False);
    pump();
    EXPECT_EQ(fixture::screenPixel(r.left + 2, r.top + 2), GetSysColor(COLOR_BTNSHADOW));
    XTestFakeMotionEvent(dpy, -1, r.right + 30, r.bottom + 30, 0);
    XSync(dpy, False);
    pump();
    EXPECT_EQ(fixture::screenPixel(r.left + 2, r.top + 2), GetSysColor(COLOR_BTNHIGHLIGHT));
    XTestFakeButtonEvent(dpy, 1, False, 0);
    XSync(dpy, False);
    pump();
    EXPECT_EQ(commandIds(), std::vector<WPARAM>{IDC_ONE});
}

// Space presses the focused button down and clicks it when it comes up; with the focus gone
// in between (Tab while Space is held) neither button clicks.
TEST_F(Dialogs, SpaceClicksOnItsReleaseAndNotAfterTheFocusLeft) {
    Display* dpy = x11::display();
    auto space = [dpy](bool down) {
        XTestFakeKeyEvent(dpy, fixture::keycode(XK_space), down ? True : False, 0);
        XSync(dpy, False);
    };
    SetFocus(item(IDC_ONE));
    pump();
    RECT r;
    GetWindowRect(item(IDC_ONE), &r);
    EXPECT_EQ(fixture::screenPixel(r.left + 2, r.top + 2), GetSysColor(COLOR_BTNHIGHLIGHT));
    space(true);
    pump();
    EXPECT_TRUE(commandIds().empty()) << "clicked on the press";
    EXPECT_EQ(fixture::screenPixel(r.left + 2, r.top + 2), GetSysColor(COLOR_BTNSHADOW));
    space(false);
    pump();
    EXPECT_EQ(commandIds(), std::vector<WPARAM>{IDC_ONE});
    EXPECT_EQ(fixture::screenPixel(r.left + 2, r.top + 2), GetSysColor(COLOR_BTNHIGHLIGHT));

    space(true);
    fixture::tap(XK_Tab);
    space(false);
    pump();
    EXPECT_EQ(GetFocus(), item(IDC_TWO));
    EXPECT_EQ(commandIds(), std::vector<WPARAM>{IDC_ONE});
    // No longer the default look: a thin frame, the raised edge right inside it.
    EXPECT_EQ(fixture::screenPixel(r.left + 3, r.top + 1), GetSysColor(COLOR_BTNHIGHLIGHT))
        << "the button stayed down";
}

TEST_F(Dialogs, CloseRequestAndAltF4ReachWmCloseUnlessDisabled) {
    fixture::sendCloseRequest(panel_);
    pump();
    EXPECT_EQ(g_closes, 1);
    fixture::tap(XK_F4, {XK_Alt_L});
    pump();
    EXPECT_EQ(g_closes, 2);

    EnableWindow(panel_, FALSE);
    fixture::sendCloseRequest(panel_);
    fixture::tap(XK_F4, {XK_Alt_L});
    fixture::clickOn(item(IDC_ONE));
    pump();
    EXPECT_EQ(g_closes, 2);
    EXPECT_TRUE(commandIds().empty());
    EnableWindow(panel_, TRUE);
}

TEST_F(Dialogs, ModalBoxFromInsideAHandlerDisablesItsOwnerUntilEndDialog) {
    HWND focusBefore = GetFocus();
    ASSERT_NE(focusBefore, 0);
    PostMessage(panel_, WM_USER, 0, 0);
    pump(); // DialogBox runs nested inside this pump's dispatch and returns before it ends

    EXPECT_EQ(g_box.result, 5);
    EXPECT_FALSE(g_box.visibleAtInit);
    EXPECT_TRUE(g_box.ownerDisabled);
    EXPECT_EQ(g_box.transientFor, long(fixture::xidOf(panel_)));
    EXPECT_TRUE(g_box.modalState);
    EXPECT_EQ(g_box.cancels, 2); // Esc and the box's close request, both swallowed
    EXPECT_EQ(g_closes, 0);      // the disabled owner ignored its close request
    int bx = 0, by = 0;
    baseUnits(&bx, &by);
    EXPECT_EQ(g_box.rect.left, px(20, bx)); // relative to the owner's client area at (0, 0)
    EXPECT_EQ(g_box.rect.top, py(30, by));

    EXPECT_TRUE(IsWindowEnabled(panel_));
    EXPECT_EQ(GetFocus(), focusBefore);
    EXPECT_EQ(TestingLiveWindows(), baseline_ + 1 + int(std::size(kPanelItems)));
}

// Keys typed after the Enter that ends a modal box go where the focus is when they are taken:
// to the owner's control that had the focus before the box, although the server delivered them
// to the box's window, which is gone by the time they are read.
// The same for keys typed while the box is being destroyed, with the pointer over no window of
// the program: the owner has the server's focus again before the box's window leaves.
TEST_F(Dialogs, KeysTypedAfterTheEnterThatEndsABoxReachTheOwner) {
    for (bool whileDestroyed : {false, true}) {
        SCOPED_TRACE(whileDestroyed ? "while the box is destroyed" : "before the box has gone");
        g_commands.clear();
        SetWindowText(item(IDC_EDIT), "");
        SetFocus(item(IDC_EDIT));
        Display* dpy = x11::display();
        XTestFakeMotionEvent(dpy, -1, XDisplayWidth(dpy, 0) - 2, XDisplayHeight(dpy, 0) - 2, 0);
        pump();
        g_typeAhead = TypeAheadSeen{.whileDestroyed = whileDestroyed};
        PostMessage(panel_, WM_USER + 2, 0, 0);
        pump();
        ASSERT_EQ(g_typeAhead.result, 3);
        ASSERT_TRUE(g_typeAhead.serverFocused) << "the box never had the server's focus";
        pump();
        char text[16] = {};
        GetWindowText(item(IDC_EDIT), text, sizeof text);
        EXPECT_STREQ(text, "hI");
        EXPECT_EQ(commandIds(), std::vector<WPARAM>{IDC_ONE}); // Alt+O: the owner's "&One"
        EXPECT_EQ(GetFocus(), item(IDC_EDIT));
    }
}

// A termination signal while a modal box holds its owner disabled: the box gets the command
// its OK button sends, and once it has ended the owner gets the close request. The frame's
// close request to the disabled owner is still ignored.
TEST_F(Dialogs, ASignalEndsTheModalBoxAsItsOkButtonThenClosesTheOwner) {
    g_signalBox = SignalBoxSeen{};
    g_signalsToSend = 0;
    PlatformCloseOnSignals(panel_);
    PostMessage(panel_, WM_USER + 1, 0, 0);
    pump();
    EXPECT_EQ(g_signalBox.result, 7) << "the signal did not end the box";
    ASSERT_EQ(g_signalBox.commands.size(), 1u);
    const Command& ok = g_signalBox.commands[0];
    EXPECT_EQ(ok.id, WPARAM(IDOK));
    EXPECT_EQ(HWND(LOWORD(DWORD(ok.lParam))), g_signalBox.okButton);
    EXPECT_EQ(HIWORD(DWORD(ok.lParam)), BN_CLICKED);
    EXPECT_EQ(g_signalBox.closesWhenEnded, 0) << "the owner closed before the box ended";
    EXPECT_EQ(g_closes, 1);
    PlatformCloseOnSignals(0); // the request was served: nothing is left pending
    fixture::sendCloseRequest(panel_);
    pump();
    EXPECT_EQ(g_closes, 2); // enabled again, the owner takes the frame's request
}

// The owner's timer keeps coming while its modal box is open and nothing else happens: the box's
// loop wakes for it, and the owner, disabled, gets it.
TEST_F(Dialogs, TheOwnersTimerComesInsideTheModalLoop) {
    g_timerBox = TimerBoxSeen{};
    PostMessage(panel_, WM_USER + 3, 0, 0);
    pump();
    EXPECT_EQ(g_timerBox.result, 4) << "the box did not end on the owner's second tick";
    EXPECT_EQ(g_timerBox.ticks, 2);
    EXPECT_TRUE(g_timerBox.ownerDisabled);
}

} // namespace

namespace {

TEST_F(Dialogs, IconOfTheClassBecomesTheFrameIconAndAnIconStaticShowsIt) {
    HWND box = CreateDialog(kInstance, "IconBox", 0, nullptr);
    ASSERT_TRUE(IsWindow(box));
    pump();
    std::vector<long> icon = fixture::longProperty(fixture::xidOf(box), "_NET_WM_ICON");
    ASSERT_EQ(icon.size(), 2u + 32 * 32);
    EXPECT_EQ(icon[0], 32);
    EXPECT_EQ(icon[1], 32);
    auto pixel = [&icon](int x, int y) { return std::uint32_t(icon[std::size_t(2 + y * 32 + x)]); };
    EXPECT_EQ(pixel(0, 0), 0xFFFF0000u);  // top left: red, opaque
    EXPECT_EQ(pixel(31, 0), 0xFF0000FFu); // top right: blue
    EXPECT_EQ(pixel(0, 31), 0xFF0000FFu); // bottom left: blue
    EXPECT_EQ(pixel(31, 31) >> 24, 0u);   // the masked pixel is transparent

    HWND still = GetDlgItem(box, -1);
    RECT r;
    GetWindowRect(still, &r);
    EXPECT_EQ(fixture::screenPixel(r.left + 1, r.top + 1), RGB(255, 0, 0));
    EXPECT_EQ(fixture::screenPixel(r.left + 20, r.top + 1), RGB(0, 0, 255));
    EXPECT_EQ(LoadIcon(kInstance, "ICO"), LoadIcon(kInstance, "ico")); // loaded once
    EXPECT_EQ(LoadIcon(kInstance, "nothing"), 0);
    DestroyWindow(box);
}

TEST_F(Dialogs, NewTextOfAnEditBoxShowsAtOnce) {
    HWND box = item(IDC_READONLY);
    RECT r;
    GetWindowRect(box, &r);
    auto inked = [&r] {
        std::vector<COLORREF> inside = fixture::screenPixels(
            r.left + 1, r.top + 1, r.right - r.left - 2, r.bottom - r.top - 2);
        return std::count_if(inside.begin(), inside.end(),
                             [](COLORREF c) { return c != RGB(255, 255, 255); });
    };
    SetWindowText(box, "");
    EXPECT_EQ(inked(), 0); // no pump in between: the box repainted inside the call
    SetWindowText(box, "88.8");
    EXPECT_GT(inked(), 10);

    // Right-aligned: a short text sits in the right half of the box.
    SetWindowText(box, "1");
    int width = r.right - r.left - 2, height = r.bottom - r.top - 2;
    std::vector<COLORREF> inside = fixture::screenPixels(r.left + 1, r.top + 1, width, height);
    int leftmost = width;
    for (int i = 0; i < int(inside.size()); ++i)
        if (inside[std::size_t(i)] != RGB(255, 255, 255))
            leftmost = std::min(leftmost, i % width);
    EXPECT_LT(leftmost, width);
    EXPECT_GT(leftmost, width / 2);
}

} // namespace

namespace {

TEST_F(Dialogs, ACloseRunInsideIsDialogMessageLeavesOnlyTheQuitMessage) {
    g_twoCloses = true;
    fixture::tap(XK_t, {XK_Alt_L});
    fixture::tap(XK_space); // still queued for the panel when it goes
    EXPECT_TRUE(pump());    // the loop goes on offering messages to the dead dialog, then quits
    EXPECT_FALSE(IsWindow(panel_));
    EXPECT_EQ(g_closes, 1);
    EXPECT_EQ(TestingLiveWindows(), baseline_);
}

} // namespace
