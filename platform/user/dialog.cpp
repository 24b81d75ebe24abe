// SPDX-License-Identifier: MIT
// The dialog manager: windows built from dialog templates (CreateDialog, DialogBox and its
// modal loop, EndDialog), dialog units from the template's font, DefDlgProc, and
// IsDialogMessage, which applies the keyboard rules of dialog_keys.h.
// Start at createDialog.
#include "dialog_keys.h"
#include "user_internal.h"

#include "gdi/gdi_internal.h"
#include "winsys_system.h"
#include "x11/window_driver.h"

#include <algorithm>
#include <cerrno> // program_invocation_short_name, the name messages begin with
#include <cstdio>
#include <cstring>

namespace user {
namespace {

// a*b/c rounded to nearest, halves away from zero; -1 when c is 0.
int mulDiv(int a, int b, int c) {
    if (c == 0)
        return -1;
    long long p = (long long)a * b;
    long long q = p / c, r = p % c;
    if (2 * (r < 0 ? -r : r) >= (c < 0 ? -c : c))
        q += ((p < 0) != (c < 0)) ? -1 : 1;
    return int(q);
}

// Pixels per four horizontal and per eight vertical dialog units: the font's average character
// width and its height. A unit count becomes pixels by mulDiv, rounding to nearest.
struct BaseUnits {
    int x = 0, y = 0;
    int px(int du) const { return mulDiv(du, x, 4); }
    int py(int du) const { return mulDiv(du, y, 8); }
};

BaseUnits measure(HFONT font) {
    BaseUnits units;
    HDC hdc = gdi::createWindowContext(x11::window::rootWindow());
    if (hdc) {
        HGDIOBJ old = SelectObject(hdc, font ? font : GetStockObject(SYSTEM_FONT));
        TEXTMETRIC tm{};
        if (GetTextMetrics(hdc, &tm)) {
            units.x = tm.tmAveCharWidth;
            units.y = tm.tmHeight;
        }
        if (old)
            SelectObject(hdc, old);
        gdi::releaseWindowContext(hdc);
    }
    if (units.x <= 0 || units.y <= 0)
        units = BaseUnits{8, 16}; // no font at all: the classic system font's cell
    return units;
}

// The template's font at `dpi`; 0 when it names none or none can be made.
HFONT templateFont(const DLGTEMPLATE& t, int dpi) {
    if (!(t.style & DS_SETFONT) || !t.faceName || t.pointSize <= 0)
        return 0;
    LOGFONT lf{};
    lf.lfHeight = std::int16_t(-mulDiv(t.pointSize, dpi, 72));
    lf.lfWeight = FW_NORMAL;
    std::strncpy(lf.lfFaceName, t.faceName, LF_FACESIZE - 1);
    HFONT font = CreateFontIndirect(&lf);
    static bool s_told = false;
    if (!font && !s_told) {
        // Only a font configuration without any font gets here (any face falls back to the
        // nearest one there is): the dialogs still work, laid out in the system font's cell,
        // but show no text. Say so once instead of leaving the user to guess.
        s_told = true;
        std::fprintf(stderr,
                     "%s: no font can be opened (fontconfig finds none); texts will not show\n",
                     program_invocation_short_name);
    }
    return font;
}

// The right and bottom edges on the screen of a window without owner laid out from the
// template at the resolution in force.
POINT extentOnScreen(const void* layout) {
    const DLGTEMPLATE& t = *static_cast<const DLGTEMPLATE*>(layout);
    HFONT font = templateFont(t, gdi::screenDpi());
    BaseUnits units = measure(font);
    if (font)
        DeleteObject(font);
    return POINT{std::int16_t(std::min(units.px(t.x) + units.px(t.cx), 0x7FFF)),
                 std::int16_t(std::min(units.py(t.y) + units.py(t.cy), 0x7FFF))};
}

// The font a dialog is laid out in (the dialog owns it) and its units.
struct Layout {
    HFONT font = 0;
    BaseUnits units;
};

Layout layoutAt(const DLGTEMPLATE& t, int dpi) {
    HFONT font = templateFont(t, dpi);
    return Layout{font, measure(font)};
}

bool fitsScreen(const DLGTEMPLATE& t, const BaseUnits& units) {
    const int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
    return cx <= 0 || cy <= 0 || (units.px(t.cx) <= cx && units.py(t.cy) <= cy);
}

// A dialog is laid out at the resolution in force, to which a window without owner has already
// been fitted. A box with an owner that would be larger than the screen there (it is larger
// than its owner) takes its font and units at the largest resolution at which it fits, as its
// owner did, so that all of it shows; placeOnScreen then puts it wholly on the screen.
Layout dialogLayout(const DLGTEMPLATE& t, HWND owner) {
    const int set = gdi::screenDpi();
    Layout layout = layoutAt(t, set);
    if (!owner || fitsScreen(t, layout.units))
        return layout;
    if (layout.font)
        DeleteObject(layout.font);
    return layoutAt(t, largestFittingDpi(set, [&t](int dpi) {
                        Layout probe = layoutAt(t, dpi);
                        if (probe.font)
                            DeleteObject(probe.font);
                        return fitsScreen(t, probe.units);
                    }));
}

// The dialog's controls as the keyboard rules see them; `focus` gets the index of the one
// holding the focus (-1 for none).
std::vector<dlgkeys::Control> controlsOf(const Wnd* dlg, std::vector<HWND>* handles, int* focus) {
    std::vector<dlgkeys::Control> out;
    *focus = -1;
    HWND focused = GetFocus();
    for (HWND h : dlg->children) {
        const Wnd* c = lookup(h);
        if (!c)
            continue;
        dlgkeys::Control k;
        k.id = c->id;
        k.tabStop = (c->style & WS_TABSTOP) != 0;
        k.usable = c->enabled() && (c->style & WS_VISIBLE);
        k.pushButton = isPushButton(c);
        k.isDefault = k.pushButton && (c->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
        k.mnemonic =
            (c->style & SS_NOPREFIX) && !k.pushButton ? 0 : dlgkeys::mnemonicOf(c->text.c_str());
        if (isDescendant(h, focused))
            *focus = int(out.size());
        out.push_back(k);
        handles->push_back(h);
    }
    return out;
}

HWND firstTabStop(HWND dlg) {
    Wnd* d = lookup(dlg);
    if (!d)
        return 0;
    std::vector<HWND> handles;
    int focus;
    std::vector<dlgkeys::Control> controls = controlsOf(d, &handles, &focus);
    int i = dlgkeys::nextTabStop(controls, -1, false);
    return i < 0 ? HWND(0) : handles[std::size_t(i)];
}

// A dialog's client area is placed wholly on the screen, as far as it fits, wherever its
// owner is (partly off the screen, or moved by the user).
void placeOnScreen(int* x, int* y, int width, int height) {
    int right = GetSystemMetrics(SM_CXSCREEN) - width,
        bottom = GetSystemMetrics(SM_CYSCREEN) - height;
    *x = std::max(0, std::min(*x, right));
    *y = std::max(0, std::min(*y, bottom));
}

// Builds the window and its controls. The window shows itself at the end when the template
// says WS_VISIBLE, unless `modal` (DialogBox shows it after disabling the owner).
HWND createDialog(HINSTANCE instance, const char* name, HWND owner, DLGPROC proc, bool modal) {
    DWORD size = 0;
    auto t = static_cast<const DLGTEMPLATE*>(findResource(instance, RT_DIALOG, name, &size));
    if (!t || size < sizeof(DLGTEMPLATE) || (t->itemCount > 0 && !t->items) ||
        (owner && !lookup(owner)))
        return 0;
    if (!owner)
        fitResolutionToScreen(extentOnScreen, t);
    const Layout layout = dialogLayout(*t, owner);
    const HFONT font = layout.font;
    const BaseUnits& units = layout.units;
    int x = units.px(t->x), y = units.py(t->y);
    if (Wnd* o = lookup(topLevelOf(owner))) { // relative to the owner's client area
        POINT origin{0, 0};
        ClientToScreen(o->self, &origin);
        x += origin.x;
        y += origin.y;
    }
    placeOnScreen(&x, &y, units.px(t->cx), units.py(t->cy));
    CreateParams p{.className = t->className ? t->className : kDialogClass,
                   .text = t->caption,
                   .style = t->style & ~WS_CHILD,
                   .x = x,
                   .y = y,
                   .cx = units.px(t->cx),
                   .cy = units.py(t->cy),
                   .owner = owner,
                   .instance = instance,
                   .dialog = true,
                   .dlgProc = proc,
                   .font = font,
                   .deferShow = true};
    HWND dlg = createWindow(p);
    Wnd* d = lookup(dlg);
    if (!d) {
        if (font)
            DeleteObject(font);
        return 0;
    }
    d->ownsFont = font != 0;
    d->modal = modal;
    for (int i = 0; i < t->itemCount; ++i) {
        const DLGITEMTEMPLATE& it = t->items[i];
        CreateParams c{.className = it.className,
                       .text = it.text,
                       .style = it.style | WS_CHILD,
                       .x = units.px(it.x),
                       .y = units.py(it.y),
                       .cx = units.px(it.cx),
                       .cy = units.py(it.cy),
                       .parent = dlg,
                       .id = it.id,
                       .instance = instance};
        HWND ctl = createWindow(c);
        if (!lookup(dlg))
            return 0; // a handler destroyed the dialog while it was being built
        if (ctl && font)
            SendMessage(ctl, WM_SETFONT, font, 0);
    }
    if (SendMessage(dlg, WM_INITDIALOG, firstTabStop(dlg), 0)) {
        d = lookup(dlg);
        if (d && !isDescendant(dlg, d->lastFocus))
            d->lastFocus = firstTabStop(dlg); // takes the focus when the dialog shows
    }
    d = lookup(dlg);
    if (!d)
        return 0;
    if ((t->style & WS_VISIBLE) && !modal)
        showWindowNow(dlg, true);
    return lookup(dlg) ? dlg : HWND(0);
}

} // namespace

void sendClicked(HWND to, int id, HWND control) {
    FORWARD_WM_COMMAND(to, id, control, BN_CLICKED, SendMessage);
}

LRESULT dialogDefault(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Wnd* w = lookup(hwnd);
    if (!w)
        return 0;
    switch (msg) {
    case WM_ERASEBKGND: {
        // The dialog asks itself for its background, as its controls ask it.
        HDC hdc = HDC(wParam);
        BackgroundBrush brush(askColor(hwnd, hdc, hwnd, CTLCOLOR_DLG), COLOR_WINDOW);
        RECT r;
        GetClientRect(hwnd, &r);
        FillRect(hdc, &r, brush.get());
        return 1;
    }
    case WM_CLOSE:
        // A dialog's close request is a cancel, left to the dialog to act on.
        FORWARD_WM_COMMAND(hwnd, IDCANCEL, GetDlgItem(hwnd, IDCANCEL), BN_CLICKED, PostMessage);
        return 0;
    case WM_PLATFORMENDBOX:
        // A box asked to end that has no rule of its own for it is cancelled, at once, so that
        // it can end before its asker looks again.
        sendClicked(hwnd, IDCANCEL, GetDlgItem(hwnd, IDCANCEL));
        return 0;
    case WM_INITDIALOG: return TRUE;
    case WM_SETFOCUS: {
        // The focus that arrives at the dialog goes on to the control that last had it.
        HWND target = isDescendant(hwnd, w->lastFocus) && isEnabledChain(w->lastFocus)
                          ? w->lastFocus
                          : firstTabStop(hwnd);
        if (target)
            SetFocus(target);
        return 0;
    }
    case WM_GETFONT: return w->font;
    case WM_COMMAND:
    case WM_SHOWWINDOW:
    case WM_CTLCOLOR: return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

} // namespace user

using namespace user;

HWND CreateDialog(HINSTANCE instance, const char* templateName, HWND owner, DLGPROC proc) {
    return createDialog(instance, templateName, owner, proc, false);
}

int DialogBox(HINSTANCE instance, const char* templateName, HWND owner, DLGPROC proc) {
    HWND dlg = createDialog(instance, templateName, owner, proc, true);
    if (!dlg)
        return -1;
    HWND ownerTop = topLevelOf(owner);
    HWND previousFocus = GetFocus();
    bool reenable = ownerTop && IsWindowEnabled(ownerTop);
    if (reenable)
        EnableWindow(ownerTop, FALSE);
    if (Wnd* d = lookup(dlg); d && !d->ended)
        showWindowNow(dlg, true);

    int result = 0;
    MSG msg;
    while (Wnd* d = lookup(dlg)) {
        if (d->ended) {
            result = d->result;
            break;
        }
        if (!GetMessage(&msg, 0, 0, 0)) {
            PostQuitMessage(msg.wParam); // the main loop still has to see it
            break;
        }
        if (!IsDialogMessage(dlg, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    // The owner is enabled again and takes the focus back before the box goes: the server
    // then gives the keys typed meanwhile to the owner's window. Were the box's window taken
    // off the screen first, the server's focus would fall back to the root window for a while,
    // and keys typed in that moment would reach no window of the program.
    if (reenable && IsWindow(ownerTop))
        EnableWindow(ownerTop, TRUE);
    if (IsWindow(ownerTop)) {
        if (isDescendant(ownerTop, previousFocus) && isEnabledChain(previousFocus))
            SetFocus(previousFocus);
        else
            SetFocus(ownerTop);
    }
    DestroyWindow(dlg);
    return result;
}

void EndDialog(HWND dlg, int result) {
    Wnd* d = lookup(dlg);
    if (!d || !d->isDialog || !d->modal)
        return; // only a modal loop can end
    d->ended = true;
    d->result = result;
}

LRESULT DefDlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Wnd* w = lookup(hwnd);
    if (!w)
        return 0;
    if (DLGPROC proc = w->dlgProc) {
        BOOL handled = proc(hwnd, msg, wParam, lParam);
        if (!lookup(hwnd))
            return handled;
        if (handled) // a colour request's answer is the brush itself
            return msg == WM_CTLCOLOR ? LRESULT(WORD(handled)) : LRESULT(handled);
    }
    return dialogDefault(hwnd, msg, wParam, lParam);
}

BOOL IsDialogMessage(HWND dlg, MSG* msg) {
    Wnd* d = lookup(dlg);
    if (!d || !msg || msg->message == WM_QUIT)
        return FALSE;
    if (msg->hwnd != dlg && !isDescendant(dlg, msg->hwnd))
        return FALSE;
    if (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) {
        std::vector<HWND> handles;
        int focus = -1;
        std::vector<dlgkeys::Control> controls = controlsOf(d, &handles, &focus);
        dlgkeys::Result r = dlgkeys::keyAction(controls, focus, msg->wParam,
                                               msg->message == WM_SYSKEYDOWN, keyShiftDown());
        switch (r.action) {
        case dlgkeys::Action::None: break;
        case dlgkeys::Action::Swallow: return TRUE;
        case dlgkeys::Action::Focus: SetFocus(handles[std::size_t(r.index)]); return TRUE;
        case dlgkeys::Action::Click:
            sendClicked(dlg, r.id, handles[std::size_t(r.index)]);
            return TRUE;
        case dlgkeys::Action::Command: sendClicked(dlg, r.id, GetDlgItem(dlg, r.id)); return TRUE;
        }
    }
    TranslateMessage(msg);
    DispatchMessage(msg);
    return TRUE;
}
