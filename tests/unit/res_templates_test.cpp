// SPDX-License-Identifier: MIT
// The two dialog templates, number for number, and the resource table's entries.
#include <gtest/gtest.h>

#include "res_test_support.h"
#include "torvane_version.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

struct Row {
    int id;
    const char* className;
    DWORD style;
    int x, y, cx, cy;
    const char* text;
};

const std::vector<Row> kMainRows = {
    {1004, "static", 0x50000004, 5, 5, 80, 85, ""},
    {-1, "static", 0x50000000, 90, 5, 27, 8, "Fastest:"},
    {-1, "static", 0x50000000, 90, 35, 31, 8, "Average:"},
    {-1, "static", 0x50000000, 90, 65, 27, 8, "Current:"},
    {-1, "static", 0x50000000, 133, 17, 15, 10, "rpm"},
    {-1, "static", 0x50000000, 133, 47, 15, 10, "rpm"},
    {-1, "static", 0x50000000, 133, 77, 15, 10, "rpm"},
    {1006, "edit", 0x50800806, 100, 15, 30, 13, ""},
    {1005, "edit", 0x50800806, 100, 45, 30, 13, ""},
    {1007, "edit", 0x50800806, 100, 75, 30, 13, ""},
    {1001, "button", 0x50010000, 5, 95, 70, 15, "&About..."},
    {1002, "button", 0x50010000, 80, 95, 70, 15, "E&xit"},
};

// Rows 5 to 7 are the credit lines, whose texts are checked on their own below.
const std::vector<Row> kAboutRows = {
    {-1, "static", 0x50000003, 13, 10, 18, 20, "TORVANE"},
    {-1, "static", 0x50000001, 38, 15, 80, 10, "Torvane Version"},
    {1003, "static", 0x50000000, 118, 15, 30, 10, "00.00"},
    {-1, "static", 0x50000001, 43, 30, 75, 10, "Windows Version"},
    {-1, "static", 0x50000001, 53, 40, 55, 10, nullptr},
    {-1, "static", 0x50000001, 23, 55, 115, 10, nullptr},
    {-1, "static", 0x50000001, 46, 65, 70, 10, nullptr},
    {1, "button", 0x50000001, 56, 80, 50, 15, "OK"},
};

const DLGTEMPLATE* Template(const char* name) {
    const RESOURCE* r = FindTableResource(RT_DIALOG, name);
    if (r == nullptr || r->data == nullptr || r->size != sizeof(DLGTEMPLATE))
        return nullptr;
    return static_cast<const DLGTEMPLATE*>(r->data);
}

void ExpectItems(const DLGTEMPLATE& t, const std::vector<Row>& rows) {
    ASSERT_EQ(t.itemCount, std::int16_t(rows.size()));
    ASSERT_NE(t.items, nullptr);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("control " + std::to_string(i + 1));
        const DLGITEMTEMPLATE& item = t.items[i];
        const Row& row = rows[i];
        EXPECT_EQ(item.id, row.id);
        ASSERT_NE(item.className, nullptr);
        EXPECT_STREQ(item.className, row.className);
        EXPECT_EQ(item.style, row.style) << std::hex << item.style;
        EXPECT_EQ(item.x, row.x);
        EXPECT_EQ(item.y, row.y);
        EXPECT_EQ(item.cx, row.cx);
        EXPECT_EQ(item.cy, row.cy);
        ASSERT_NE(item.text, nullptr); // an empty text is "", never a null pointer
        if (row.text != nullptr) {
            EXPECT_STREQ(item.text, row.text);
        }
    }
}

} // namespace

// Each template's header field by field, then its controls. The main window is asked for in
// mixed case, as the code asks; the About box has the standard dialog class (no class name).
TEST(ResTemplates, BothTemplatesMatchTheirLayouts) {
    struct Case {
        const char* name;
        DWORD style;
        int x, y, cx, cy;
        const char* className;
        const std::vector<Row>* rows;
    };
    for (const Case& c : {Case{"Torvane", 0x90CA0040u, 0, 0, 156, 113, "Torvane", &kMainRows},
                          Case{"ABOUT", 0x90C800C0u, 20, 30, 161, 98, nullptr, &kAboutRows}}) {
        SCOPED_TRACE(c.name);
        const DLGTEMPLATE* t = Template(c.name);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->style, c.style);
        EXPECT_EQ(t->x, c.x);
        EXPECT_EQ(t->y, c.y);
        EXPECT_EQ(t->cx, c.cx);
        EXPECT_EQ(t->cy, c.cy);
        EXPECT_EQ(t->menuName, nullptr);
        if (c.className == nullptr) {
            EXPECT_EQ(t->className, nullptr);
        } else {
            ASSERT_NE(t->className, nullptr);
            EXPECT_STREQ(t->className, c.className);
        }
        EXPECT_STREQ(t->caption, "Torvane for Windows");
        EXPECT_EQ(t->pointSize, 8);
        EXPECT_STREQ(t->faceName, "Helv");
        ExpectItems(*t, *c.rows);
    }
}

// The icon static names the group icon it shows, and the version field keeps its placeholder:
// the About box writes the real version over it, so the template must not carry it already.
TEST(ResTemplates, AboutBoxNamesTheIconAndKeepsTheVersionPlaceholder) {
    const DLGTEMPLATE* t = Template("about");
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->itemCount, 8);
    EXPECT_NE(FindTableResource(RT_GROUP_ICON, t->items[0].text), nullptr);
    EXPECT_STREQ(t->items[2].text, "00.00");
    EXPECT_STRNE(t->items[2].text, TORVANE_VERSION);
}

// A character of the 8-point face averages four horizontal dialog units; a credit line wider
// than its box would be cut off.
TEST(ResTemplates, CreditLinesAreSetAndFitTheirBoxes) {
    const DLGTEMPLATE* t = Template("ABOUT");
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->itemCount, 8);
    for (int i = 4; i <= 6; ++i) {
        const DLGITEMTEMPLATE& line = t->items[i];
        SCOPED_TRACE(line.text);
        std::size_t n = std::strlen(line.text);
        EXPECT_GT(n, 0u);
        EXPECT_LE(4 * int(n), line.cx);
    }
}

TEST(ResTemplates, TableHoldsEachResourceOnceUnderItsName) {
    struct Entry {
        WORD type;
        const char* name;
    };
    const Entry expected[] = {
        {RT_DIALOG, "TORVANE"},           {RT_DIALOG, "ABOUT"},
        {RT_GROUP_ICON, "TORVANE"},       {RT_ICON, MAKEINTRESOURCE(1)},
        {RT_VERSION, MAKEINTRESOURCE(1)},
    };
    ASSERT_EQ(g_nResources, int(std::size(expected)));
    for (const Entry& e : expected) {
        int matches = 0;
        for (int i = 0; i < g_nResources; ++i) {
            const RESOURCE& r = g_Resources[i];
            bool sameName = IsIntegerName(e.name)
                                ? r.name == e.name
                                : !IsIntegerName(r.name) && std::strcmp(r.name, e.name) == 0;
            if (r.type == e.type && sameName) {
                ++matches;
                EXPECT_NE(r.data, nullptr);
                EXPECT_GT(r.size, 0u);
            }
        }
        EXPECT_EQ(matches, 1) << "type " << e.type;
    }
}
