// SPDX-License-Identifier: MIT
// The standard controls: "static" (text, black rectangle, icon), "edit" (single and multi-line,
// read-only) and "button" (push buttons). Each paints itself with the public drawing calls in
// the font its dialog gave it, asking its parent for colours with WM_CTLCOLOR first.
#include "user_internal.h"

#include "gdi/gdi_internal.h"
#include "winsys_system.h"

#include <algorithm>
#include <map>

namespace user {
namespace {

// Brushes made for one paint and deleted at its end.
class PaintBrushes {
  public:
    PaintBrushes() = default;
    PaintBrushes(const PaintBrushes&) = delete;
    PaintBrushes& operator=(const PaintBrushes&) = delete;
    ~PaintBrushes() {
        for (auto& [color, brush] : brushes_)
            DeleteObject(brush);
    }
    HBRUSH of(COLORREF color) {
        auto it = brushes_.find(color);
        if (it != brushes_.end())
            return it->second;
        HBRUSH b = CreateSolidBrush(color);
        brushes_[color] = b;
        return b;
    }
    HBRUSH sys(int index) { return of(GetSysColor(index)); }

  private:
    std::map<COLORREF, HBRUSH> brushes_;
};

void fill(HDC hdc, int l, int t, int r, int b, HBRUSH brush) {
    if (l >= r || t >= b)
        return;
    RECT rc{std::int16_t(l), std::int16_t(t), std::int16_t(r), std::int16_t(b)};
    FillRect(hdc, &rc, brush);
}

// A paint of a control: the context, its font selected, and the brushes of this paint.
struct ControlPaint {
    HWND hwnd;
    PAINTSTRUCT ps{};
    HGDIOBJ oldFont = 0;
    RECT client{};
    PaintBrushes brushes;

    explicit ControlPaint(HWND h) : hwnd(h) {
        BeginPaint(h, &ps);
        GetClientRect(h, &client);
        Wnd* w = lookup(h);
        if (ps.hdc && w && w->ctlFont)
            oldFont = SelectObject(ps.hdc, w->ctlFont);
    }
    ControlPaint(const ControlPaint&) = delete;
    ControlPaint& operator=(const ControlPaint&) = delete;
    ~ControlPaint() {
        if (oldFont)
            SelectObject(ps.hdc, oldFont);
        EndPaint(hwnd, &ps);
    }
    HDC hdc() const { return ps.hdc; }
};

// What every control does with the font and focus messages.
bool commonMessage(Wnd* w, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    switch (msg) {
    case WM_SETFONT:
        w->ctlFont = HFONT(wParam);
        if (lParam)
            InvalidateRect(w->self, nullptr, TRUE);
        *result = 0;
        return true;
    case WM_GETFONT: *result = w->ctlFont; return true;
    case WM_ERASEBKGND: *result = 1; return true; // the paint covers the whole control
    default: return false;
    }
}

// --- static ---------------------------------------------------------------------------------

// An icon grows with the screen's resolution by whole steps only, each of its pixels a square
// of k x k, so that it stays sharp: k is the whole number of times 96 dpi goes into the dpi.
int iconScale() {
    return std::max(1, gdi::screenDpi() / 96);
}

void paintIcon(ControlPaint& p, const Wnd* w, HBRUSH background) {
    fill(p.hdc(), 0, 0, p.client.right, p.client.bottom, background);
    HICON icon = LoadIcon(w->instance, w->text.c_str());
    const std::uint32_t* argb = nullptr;
    int iw = 0, ih = 0;
    if (!iconPixels(icon, &argb, &iw, &ih))
        return;
    int k = iconScale();
    // One fill per run of equal pixels in a row; transparent pixels keep the background.
    for (int y = 0; y < ih; ++y) {
        for (int x = 0; x < iw;) {
            std::uint32_t px = argb[y * iw + x];
            int end = x + 1;
            while (end < iw && argb[y * iw + end] == px)
                ++end;
            if (px >> 24)
                fill(p.hdc(), x * k, y * k, end * k, (y + 1) * k,
                     p.brushes.of(RGB(BYTE(px >> 16), BYTE(px >> 8), BYTE(px))));
            x = end;
        }
    }
}

void paintStatic(HWND hwnd) {
    ControlPaint p(hwnd);
    Wnd* w = lookup(hwnd);
    if (!w || !p.hdc())
        return;
    DWORD kind = w->style & 0xF;
    if (kind == SS_BLACKRECT) {
        fill(p.hdc(), 0, 0, p.client.right, p.client.bottom, p.brushes.sys(COLOR_WINDOWFRAME));
        return;
    }
    BackgroundBrush bg = controlColor(hwnd, p.hdc(), CTLCOLOR_STATIC, COLOR_WINDOW);
    if (!(w = lookup(hwnd)))
        return;
    if (kind == SS_ICON) {
        paintIcon(p, w, bg.get());
    } else {
        fill(p.hdc(), 0, 0, p.client.right, p.client.bottom, bg.get());
        UINT format = DT_WORDBREAK | (kind == SS_CENTER  ? DT_CENTER
                                      : kind == SS_RIGHT ? DT_RIGHT
                                                         : DT_LEFT);
        if (w->style & SS_NOPREFIX)
            format |= DT_NOPREFIX;
        SetBkMode(p.hdc(), OPAQUE);
        RECT r = p.client;
        DrawText(p.hdc(), w->text.c_str(), -1, &r, format);
    }
}

// --- edit -----------------------------------------------------------------------------------

void paintEdit(HWND hwnd) {
    ControlPaint p(hwnd);
    Wnd* w = lookup(hwnd);
    if (!w || !p.hdc())
        return;
    BackgroundBrush bg = controlColor(hwnd, p.hdc(), CTLCOLOR_EDIT, COLOR_WINDOW);
    if (!(w = lookup(hwnd)))
        return;
    fill(p.hdc(), 0, 0, p.client.right, p.client.bottom, bg.get());
    // Text alignment other than left exists only in the multi-line style.
    UINT format = DT_NOPREFIX;
    if (w->style & ES_MULTILINE)
        format |= DT_WORDBREAK | ((w->style & ES_RIGHT)    ? DT_RIGHT
                                  : (w->style & ES_CENTER) ? DT_CENTER
                                                           : DT_LEFT);
    else
        format |= DT_SINGLELINE;
    RECT r{1, 0, std::int16_t(p.client.right - 1), p.client.bottom}; // a pixel of margin
    SetBkMode(p.hdc(), OPAQUE);
    DrawText(p.hdc(), w->text.c_str(), -1, &r, format);
    if (GetFocus() == hwnd && !(w->style & ES_READONLY)) {
        // The caret after the last character (right edge when right-aligned).
        int width = LOWORD(GetTextExtent(p.hdc(), w->text.c_str(), int(w->text.size())));
        TEXTMETRIC tm{};
        GetTextMetrics(p.hdc(), &tm);
        int x = (format & DT_RIGHT) ? r.right - 1 : std::min(r.left + width, r.right - 1);
        fill(p.hdc(), x, 0, x + 1, std::min<int>(tm.tmHeight, r.bottom),
             p.brushes.sys(COLOR_WINDOWTEXT));
    }
}

// Typing: printable characters are appended, backspace removes the last one.
void editChar(HWND hwnd, unsigned ch) {
    Wnd* w = lookup(hwnd);
    if (!w || (w->style & ES_READONLY))
        return;
    if (ch == VK_BACK) {
        if (w->text.empty())
            return;
        w->text.pop_back();
    } else if (ch >= 0x20 && ch != 0x7F) {
        w->text.push_back(char(ch));
    } else {
        return;
    }
    controlTextChanged(hwnd);
    if ((w = lookup(hwnd)) != nullptr)
        FORWARD_WM_COMMAND(w->parent, w->id, hwnd, EN_CHANGE, SendMessage);
}

// --- button ---------------------------------------------------------------------------------

// A push button with the focus is the default one while it has it; otherwise the button made
// default by its style is.
bool isDefaultLook(const Wnd* w) {
    const Wnd* focus = lookup(GetFocus());
    if (isPushButton(focus) && focus->parent == w->parent)
        return focus == w;
    return (w->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
}

// Focus moving between buttons moves the default look: the siblings repaint too.
void repaintPushButtons(HWND hwnd) {
    Wnd* w = lookup(hwnd);
    Wnd* parent = w ? lookup(w->parent) : nullptr;
    if (!parent)
        return;
    for (HWND h : parent->children)
        if (isPushButton(lookup(h)))
            InvalidateRect(h, nullptr, FALSE);
}

// A dotted rectangle: every other pixel of its outline.
void focusRect(HDC hdc, RECT r, HBRUSH brush) {
    for (int x = r.left; x < r.right; x += 2) {
        fill(hdc, x, r.top, x + 1, r.top + 1, brush);
        fill(hdc, x, r.bottom - 1, x + 1, r.bottom, brush);
    }
    for (int y = r.top + 2; y < r.bottom - 1; y += 2) {
        fill(hdc, r.left, y, r.left + 1, y + 1, brush);
        fill(hdc, r.right - 1, y, r.right, y + 1, brush);
    }
}

void paintButton(HWND hwnd) {
    ControlPaint p(hwnd);
    Wnd* w = lookup(hwnd);
    if (!w || !p.hdc())
        return;
    BackgroundBrush bg = controlColor(hwnd, p.hdc(), CTLCOLOR_BTN, COLOR_BTNFACE);
    if (!(w = lookup(hwnd)))
        return;
    HDC hdc = p.hdc();
    int cx = p.client.right, cy = p.client.bottom;
    int t = isDefaultLook(w) ? 2 : 1;
    bool pressed = w->pressed;
    // Outside the black frame's rounded corners the parent's background shows.
    fill(hdc, 0, 0, cx, cy, bg.get());
    HBRUSH frame = p.brushes.sys(COLOR_WINDOWFRAME);
    fill(hdc, 1, 0, cx - 1, t, frame);
    fill(hdc, 1, cy - t, cx - 1, cy, frame);
    fill(hdc, 0, 1, t, cy - 1, frame);
    fill(hdc, cx - t, 1, cx, cy - 1, frame);
    int l = t, top = t, r = cx - t, b = cy - t;
    fill(hdc, l, top, r, b, p.brushes.sys(COLOR_BTNFACE));
    HBRUSH shadow = p.brushes.sys(COLOR_BTNSHADOW);
    if (pressed) {
        fill(hdc, l, top, r, top + 1, shadow);
        fill(hdc, l, top, l + 1, b, shadow);
    } else {
        HBRUSH light = p.brushes.sys(COLOR_BTNHIGHLIGHT);
        fill(hdc, l, top, r - 1, top + 1, light);
        fill(hdc, l, top, l + 1, b - 1, light);
        fill(hdc, l + 1, b - 2, r, b, shadow);
        fill(hdc, r - 2, top + 1, r, b, shadow);
    }
    int shift = pressed ? 1 : 0;
    RECT text{std::int16_t(l + shift), std::int16_t(top + shift), std::int16_t(r + shift),
              std::int16_t(b + shift)};
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(w->enabled() ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    DrawText(hdc, w->text.c_str(), -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (GetFocus() == hwnd) {
        // The label's box as DrawText measures and places it (mnemonic marks left out), with a
        // margin of two pixels beside it and one above and below, inside the button's frame.
        RECT label{0, 0, 0, 0};
        DrawText(hdc, w->text.c_str(), -1, &label, DT_CALCRECT | DT_SINGLELINE);
        int fx = text.left + (text.right - text.left - label.right) / 2 - 2;
        int fy = text.top + (text.bottom - text.top - label.bottom) / 2 - 1;
        RECT fr{std::int16_t(std::max(fx, l + 1)), std::int16_t(std::max(fy, top + 1)),
                std::int16_t(std::min(fx + label.right + 4, r - 1)),
                std::int16_t(std::min(fy + label.bottom + 2, b - 1))};
        focusRect(hdc, fr, p.brushes.sys(COLOR_BTNTEXT));
    }
}

bool inside(const Wnd* w, LPARAM pos) {
    auto x = std::int16_t(LOWORD(DWORD(pos))), y = std::int16_t(HIWORD(DWORD(pos)));
    return x >= 0 && y >= 0 && x < w->clientWidth() && y < w->clientHeight();
}

void repaintNow(HWND hwnd) {
    InvalidateRect(hwnd, nullptr, FALSE);
    UpdateWindow(hwnd);
}

void buttonMouse(HWND hwnd, UINT msg, LPARAM pos) {
    Wnd* w = lookup(hwnd);
    if (msg == WM_LBUTTONDOWN) {
        w->tracking = w->pressed = true;
        w->spaceDown = false; // the mouse decides now: one click, on its release
        SetFocus(hwnd);
        repaintNow(hwnd);
    } else if (msg == WM_MOUSEMOVE && w->tracking) {
        if (inside(w, pos) != w->pressed) {
            w->pressed = !w->pressed;
            repaintNow(hwnd);
        }
    } else if (msg == WM_LBUTTONUP && w->tracking) {
        bool click = w->pressed && inside(w, pos);
        w->tracking = w->pressed = false;
        repaintNow(hwnd);
        // Last: the command may destroy the button and its dialog.
        if (click && (w = lookup(hwnd)) != nullptr)
            sendClicked(w->parent, w->id, hwnd);
    }
}

// Space presses the focused button and clicks it when it comes up, unless the focus left the
// button in between (WM_KILLFOCUS lets it go), as a mouse click released outside does nothing.
void buttonSpace(HWND hwnd, UINT msg, LPARAM lParam) {
    Wnd* w = lookup(hwnd);
    if (msg == WM_KEYDOWN) {
        if ((DWORD(lParam) & (1u << 30)) || w->tracking)
            return; // held down (auto-repeat), or the mouse holds the button already
        w->spaceDown = w->pressed = true;
        repaintNow(hwnd);
    } else if (w->spaceDown) {
        w->spaceDown = w->pressed = false;
        repaintNow(hwnd);
        if ((w = lookup(hwnd)) != nullptr)
            sendClicked(w->parent, w->id, hwnd);
    }
}

void buttonLosesFocus(HWND hwnd) {
    Wnd* w = lookup(hwnd);
    if (w->spaceDown)
        w->spaceDown = w->pressed = false;
    repaintPushButtons(hwnd);
}

} // namespace

bool isPushButton(const Wnd* w) {
    return w && w->cls->proc == buttonProc &&
           ((w->style & BS_TYPEMASK) == BS_PUSHBUTTON ||
            (w->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
}

BackgroundBrush controlColor(HWND hwnd, HDC hdc, WORD type, int defaultColor) {
    SetTextColor(hdc, GetSysColor(type == CTLCOLOR_BTN ? COLOR_BTNTEXT : COLOR_WINDOWTEXT));
    SetBkColor(hdc, GetSysColor(defaultColor));
    Wnd* w = lookup(hwnd);
    HWND parent = w ? w->parent : HWND(0);
    return BackgroundBrush(parent ? askColor(parent, hdc, hwnd, type) : HBRUSH(0), defaultColor);
}

// The template's box only places an icon static: its size is the icon's.
void staticOwnSize(Wnd* w) {
    const std::uint32_t* argb = nullptr;
    int iw = 0, ih = 0;
    if ((w->style & 0xF) != SS_ICON ||
        !iconPixels(LoadIcon(w->instance, w->text.c_str()), &argb, &iw, &ih))
        return;
    w->cx = iw * iconScale() + 2 * w->border;
    w->cy = ih * iconScale() + 2 * w->border;
}

void controlTextChanged(HWND hwnd) {
    InvalidateRect(hwnd, nullptr, TRUE);
    if (IsWindowVisible(hwnd))
        UpdateWindow(hwnd); // a new text shows at once
}

LRESULT staticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Wnd* w = lookup(hwnd);
    LRESULT result = 0;
    if (!w || commonMessage(w, msg, wParam, lParam, &result))
        return result;
    if (msg == WM_PAINT) {
        paintStatic(hwnd);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

LRESULT editProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Wnd* w = lookup(hwnd);
    LRESULT result = 0;
    if (!w || commonMessage(w, msg, wParam, lParam, &result))
        return result;
    switch (msg) {
    case WM_PAINT: paintEdit(hwnd); return 0;
    case WM_CHAR: editChar(hwnd, wParam); return 0;
    case WM_LBUTTONDOWN: SetFocus(hwnd); return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: InvalidateRect(hwnd, nullptr, FALSE); return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

LRESULT buttonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Wnd* w = lookup(hwnd);
    LRESULT result = 0;
    if (!w || commonMessage(w, msg, wParam, lParam, &result))
        return result;
    switch (msg) {
    case WM_PAINT: paintButton(hwnd); return 0;
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP: buttonMouse(hwnd, msg, lParam); return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
        if (wParam != VK_SPACE || !isPushButton(w))
            return DefWindowProc(hwnd, msg, wParam, lParam);
        buttonSpace(hwnd, msg, lParam);
        return 0;
    case WM_SETFOCUS: repaintPushButtons(hwnd); return 0;
    case WM_KILLFOCUS: buttonLosesFocus(hwnd); return 0;
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, FALSE); return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

} // namespace user
