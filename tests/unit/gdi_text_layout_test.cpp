// SPDX-License-Identifier: MIT
// Mnemonic prefixes and line breaking of DrawText, with a fixed-width stand-in for a font.
#include <gtest/gtest.h>

#include "gdi/text_layout.h"

namespace {

TEST(TextLayout, PrefixesMarkTheNextCharacter) {
    struct Case {
        const char* in;
        bool prefixes;
        const char* shown;
        // Index of the marked character in the shown text, not in the input, or -1 for none. In
        // "&&&x" the first pair becomes a plain '&' at 0, so x is marked at 1; in "a&b&c" the
        // first mark wins.
        int underline;
    } cases[] = {
        {"&About...", true, "About...", 0},
        {"E&xit", true, "Exit", 1},
        {"Fish && Chips", true, "Fish & Chips", -1},
        {"&&&x", true, "&x", 1},
        {"end&", true, "end", -1},
        {"a&b&c", true, "abc", 1},
        {"E&xit", false, "E&xit", -1},
        {"", true, "", -1},
    };
    for (const auto& c : cases) {
        auto line = gdi::stripPrefix(c.in, c.prefixes);
        EXPECT_EQ(line.text, c.shown) << c.in;
        EXPECT_EQ(line.underline, c.underline) << c.in;
    }
}

TEST(TextLayout, LinesBreakAtNewlinesAndAtSpacesWhenAsked) {
    auto width = [](std::string_view s) { return int(s.size()) * 5; }; // 5 pixels a character
    // "\r\n" counts as one break: a separate break for each character would give four lines.
    auto lines = gdi::layoutLines("one\r\ntwo\nthree", true, false, false, 1000, width);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2].text, "three");
    EXPECT_EQ(lines[0].text, "one");

    // Single-line mode overrides both the newline and wrapping, even though 15 pixels of text
    // exceed the limit of 1.
    auto single = gdi::layoutLines("a\nb", true, true, true, 1, width);
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0].text, "a\nb");

    // 50 pixels hold 10 characters.
    auto wrapped = gdi::layoutLines("Torvane for &Windows version", true, false, true, 50, width);
    ASSERT_EQ(wrapped.size(), 4u);
    // "Torvane for" and "for Windows" are 11 characters each, 55 pixels, so neither pair shares a
    // line.
    EXPECT_EQ(wrapped[0].text, "Torvane");
    EXPECT_EQ(wrapped[1].text, "for");
    EXPECT_EQ(wrapped[2].text, "Windows"); // "Windows version" is 15 characters
    // Counted from the start of its own line; in the whole stripped text the W is at 12.
    EXPECT_EQ(wrapped[2].underline, 0);
    EXPECT_EQ(wrapped[3].text, "version");
    EXPECT_EQ(wrapped[3].underline, -1);

    auto longWord = gdi::layoutLines("abcdefghijklmno xy", true, false, true, 50, width);
    ASSERT_EQ(longWord.size(), 2u);
    EXPECT_EQ(longWord[0].text, "abcdefghijklmno"); // too wide, but alone on its line
}

} // namespace
