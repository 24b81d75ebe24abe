// SPDX-License-Identifier: MIT
// The dialog manager's keyboard rules as plain functions over a list of controls: Tab order,
// mnemonics and the default button. They know nothing of windows or X, so tests call them
// directly; IsDialogMessage builds the list from a dialog's children and carries out the result.
#pragma once

#include <vector>

namespace user::dlgkeys {

// What the rules need to know of one control of a dialog, in creation (template) order.
struct Control {
    int id = 0;
    bool tabStop = false;    // WS_TABSTOP
    bool usable = true;      // enabled and visible
    bool pushButton = false; // a push button (default or not)
    bool isDefault = false;  // BS_DEFPUSHBUTTON
    char mnemonic = 0;       // the upper-case letter or digit after '&' in its text, or 0
};

enum class Action {
    None,    // not a dialog key: hand the message to the control as usual
    Swallow, // a dialog key with nothing to do (Tab without any tab stop)
    Focus,   // move the focus to `index`
    Click,   // click the push button `index` (WM_COMMAND with its id)
    Command, // send WM_COMMAND with `id`, for which no control needs to exist
};

struct Result {
    Action action = Action::None;
    int index = -1;
    int id = 0;
};

// The letter or digit after the first single '&' of a text, upper case; 0 when there is none
// ("&&" is a literal ampersand).
char mnemonicOf(const char* text);
// The next usable tab stop after `from` (before it when `backward`), wrapping; -1 if none.
// `from` may be -1 when no control has the focus.
int nextTabStop(const std::vector<Control>& controls, int from, bool backward);
// The first usable control whose mnemonic is `letter` (either case); -1 if none.
int findMnemonic(const std::vector<Control>& controls, unsigned letter);
// What a key press (virtual-key `vk`, Alt and Shift as held) does in a dialog whose control
// `focus` (-1: the dialog itself) has the keyboard focus.
Result keyAction(const std::vector<Control>& controls, int focus, unsigned vk, bool alt,
                 bool shift);

} // namespace user::dlgkeys
