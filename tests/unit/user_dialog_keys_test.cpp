// SPDX-License-Identifier: MIT
// The dialog manager's keyboard rules without any window: Tab order, mnemonics, Enter, Esc and
// Space (left to the button) over small lists of controls.
#include <gtest/gtest.h>

#include "user/dialog_keys.h"
#include "winsys_user.h"

using namespace user::dlgkeys;

namespace {

Control label(char mnemonic = 0) {
    return Control{-1, false, true, false, false, mnemonic};
}
Control button(int id, char mnemonic, bool tabStop = true, bool isDefault = false) {
    return Control{id, tabStop, true, true, isDefault, mnemonic};
}
Control readout(int id) {
    return Control{id, false, true, false, false, 0};
}

// A label, two readouts and two tab-stop buttons, like a small main window.
const std::vector<Control> kPanel = {label(), readout(10), readout(11), button(1001, 'A'),
                                     button(1002, 'X')};

} // namespace

TEST(DialogKeys, MnemonicIsTheLetterAfterASingleAmpersand) {
    struct Case {
        const char* text;
        char expected;
    } cases[] = {{"&About...", 'A'}, {"E&xit", 'X'}, {"Save && &quit", 'Q'},
                 {"&&Both", 0},      {"none", 0},    {"trailing&", 0},
                 {"&1st", '1'},      {nullptr, 0},   {"&&&x", 'X'},
                 {"a&b&c", 'B'},     {"& a", 0},     {"&-", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(mnemonicOf(c.text), c.expected) << (c.text ? c.text : "(null)");
}

TEST(DialogKeys, TabAndShiftTabCycleOverUsableTabStopsOnly) {
    EXPECT_EQ(nextTabStop(kPanel, -1, false), 3); // nothing focused: the first tab stop
    EXPECT_EQ(nextTabStop(kPanel, 3, false), 4);
    EXPECT_EQ(nextTabStop(kPanel, 4, false), 3); // wraps
    EXPECT_EQ(nextTabStop(kPanel, 3, true), 4);  // wraps backwards
    EXPECT_EQ(nextTabStop(kPanel, -1, true), 4);

    std::vector<Control> disabled = kPanel;
    disabled[4].usable = false;
    EXPECT_EQ(nextTabStop(disabled, 3, false), 3); // the only one left stays
    EXPECT_EQ(nextTabStop({label(), readout(1)}, -1, false), -1);

    Result r = keyAction(kPanel, 3, VK_TAB, false, true);
    EXPECT_EQ(r.action, Action::Focus);
    EXPECT_EQ(r.index, 4);
    EXPECT_EQ(keyAction({label()}, -1, VK_TAB, false, false).action, Action::Swallow);
}

TEST(DialogKeys, AltLetterClicksAnywhereLetterAloneOnlyFromAButton) {
    Result alt = keyAction(kPanel, -1, 'X', true, false);
    EXPECT_EQ(alt.action, Action::Click);
    EXPECT_EQ(alt.index, 4);
    EXPECT_EQ(alt.id, 1002);

    Result alone = keyAction(kPanel, 3, 'X', false, false); // focus on "&About..."
    EXPECT_EQ(alone.action, Action::Click);
    EXPECT_EQ(alone.id, 1002);

    EXPECT_EQ(keyAction(kPanel, 1, 'X', false, false).action, Action::None); // on a readout
    EXPECT_EQ(keyAction(kPanel, -1, 'X', false, false).action, Action::None);
    EXPECT_EQ(keyAction(kPanel, 3, 'Q', true, false).action, Action::None); // no such letter

    std::vector<Control> disabled = kPanel;
    disabled[4].usable = false;
    EXPECT_EQ(keyAction(disabled, -1, 'X', true, false).action, Action::None);
}

TEST(DialogKeys, MnemonicOfALabelFocusesTheTabStopAfterIt) {
    std::vector<Control> c = {label('N'), button(5, 0), button(6, 0)};
    Result r = keyAction(c, 2, 'N', true, false);
    EXPECT_EQ(r.action, Action::Focus);
    EXPECT_EQ(r.index, 1);
}

TEST(DialogKeys, EnterEscAndSpace) {
    // Enter: the focused push button, else the default button, else IDOK.
    Result onButton = keyAction(kPanel, 4, VK_RETURN, false, false);
    EXPECT_EQ(onButton.action, Action::Click);
    EXPECT_EQ(onButton.id, 1002);

    std::vector<Control> about = {label(), button(IDOK, 0, false, true)};
    Result def = keyAction(about, -1, VK_RETURN, false, false);
    EXPECT_EQ(def.action, Action::Click);
    EXPECT_EQ(def.id, IDOK);
    EXPECT_EQ(def.index, 1);

    Result none = keyAction({label(), readout(7)}, 1, VK_RETURN, false, false);
    EXPECT_EQ(none.action, Action::Command);
    EXPECT_EQ(none.id, IDOK);

    Result esc = keyAction(kPanel, 3, VK_ESCAPE, false, false);
    EXPECT_EQ(esc.action, Action::Command);
    EXPECT_EQ(esc.id, IDCANCEL);

    // Space goes on to the focused button, which clicks when the key comes up.
    EXPECT_EQ(keyAction(kPanel, 3, VK_SPACE, false, false).action, Action::None);
    EXPECT_EQ(keyAction(kPanel, 1, VK_SPACE, false, false).action, Action::None);

    // Alt+F4 is no dialog key: it goes on to the window, whose default handling closes.
    EXPECT_EQ(keyAction(kPanel, 3, VK_F4, true, false).action, Action::None);
}
