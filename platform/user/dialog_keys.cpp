// SPDX-License-Identifier: MIT
// The dialog manager's keyboard rules (see dialog_keys.h): Tab and Shift+Tab over tab stops,
// mnemonics, Enter for the default button, Esc for cancel. Space is the focused button's own
// key: it presses on the key's press and clicks on its release (controls.cpp).
#include "dialog_keys.h"

#include "gdi/gdi_internal.h"
#include "winsys_user.h"

#include <cctype>

namespace user::dlgkeys {

// The character the text's drawing underlines, so that the key and what the user sees agree.
char mnemonicOf(const char* text) {
    unsigned char c = static_cast<unsigned char>(gdi::mnemonicChar(text));
    return std::isalnum(c) ? char(std::toupper(c)) : 0;
}

int nextTabStop(const std::vector<Control>& controls, int from, bool backward) {
    int n = int(controls.size());
    if (n == 0)
        return -1;
    int start = from < 0 || from >= n ? (backward ? 0 : n - 1) : from;
    for (int step = 1; step <= n; ++step) {
        int i = backward ? (start - step % n + n) % n : (start + step) % n;
        if (controls[std::size_t(i)].tabStop && controls[std::size_t(i)].usable)
            return i;
    }
    return -1;
}

int findMnemonic(const std::vector<Control>& controls, unsigned letter) {
    if (letter >= 'a' && letter <= 'z')
        letter -= 'a' - 'A';
    for (std::size_t i = 0; i < controls.size(); ++i)
        if (controls[i].usable && controls[i].mnemonic && unsigned(controls[i].mnemonic) == letter)
            return int(i);
    return -1;
}

namespace {

bool focusOnButton(const std::vector<Control>& controls, int focus) {
    return focus >= 0 && focus < int(controls.size()) && controls[std::size_t(focus)].pushButton &&
           controls[std::size_t(focus)].usable;
}

// A matched mnemonic clicks a button; on any other control (a label) it moves the focus to the
// next tab stop after it, which is what the label names.
Result mnemonicAction(const std::vector<Control>& controls, unsigned letter) {
    int i = findMnemonic(controls, letter);
    if (i < 0)
        return {};
    if (controls[std::size_t(i)].pushButton)
        return {Action::Click, i, controls[std::size_t(i)].id};
    int next = nextTabStop(controls, i, false);
    return next < 0 ? Result{Action::Swallow} : Result{Action::Focus, next, 0};
}

} // namespace

Result keyAction(const std::vector<Control>& controls, int focus, unsigned vk, bool alt,
                 bool shift) {
    bool letter = (vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9');
    if (alt)
        return letter ? mnemonicAction(controls, vk) : Result{};
    switch (vk) {
    case VK_TAB: {
        int next = nextTabStop(controls, focus, shift);
        return next < 0 ? Result{Action::Swallow} : Result{Action::Focus, next, 0};
    }
    case VK_RETURN: {
        // A focused push button is the default one while it has the focus.
        if (focusOnButton(controls, focus))
            return {Action::Click, focus, controls[std::size_t(focus)].id};
        for (std::size_t i = 0; i < controls.size(); ++i)
            if (controls[i].isDefault && controls[i].usable)
                return {Action::Click, int(i), controls[i].id};
        return {Action::Command, -1, IDOK};
    }
    case VK_ESCAPE: return {Action::Command, -1, IDCANCEL};
    default:
        if (letter && focusOnButton(controls, focus))
            return mnemonicAction(controls, vk);
        return {};
    }
}

} // namespace user::dlgkeys
