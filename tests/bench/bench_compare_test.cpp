// SPDX-License-Identifier: MIT
// Saved reports read back: the JSON reader against the writer's own output and against broken
// text (each refusal with its line), and the comparison table: cells of median and quartiles,
// a mark only where two runs' quartile ranges lie apart, placements that only some reports
// hold, and the refusal of files that are not reports of this layout.
#include <gtest/gtest.h>

#include "compare.h"
#include "json.h"
#include "json_read.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace bench;

TEST(BenchJsonRead, ReadsBackWhatTheWriterWrites) {
    JsonWriter w;
    w.beginObject()
        .integer("schema", 1)
        .number("tiny", 1e-300)
        .number("third", 1.0 / 3)
        .number("inf", 1.0 / 0.0)
        .string("text", "a \"quoted\"\n\ttab \\ and \x01")
        .boolean("yes", true);
    w.beginArray("list").beginObject().integer("n", -7).endObject().endArray().endObject();
    std::string error;
    std::optional<JsonValue> v = parseJson(w.str(), &error);
    ASSERT_TRUE(v) << error << " in " << w.str();
    EXPECT_EQ(v->get("schema")->number, 1);
    EXPECT_EQ(v->get("tiny")->number, 1e-300);
    EXPECT_EQ(v->get("third")->number, 1.0 / 3);
    EXPECT_EQ(v->get("inf")->kind, JsonValue::NUL);
    EXPECT_EQ(v->get("text")->string, "a \"quoted\"\n\ttab \\ and \x01");
    EXPECT_TRUE(v->get("yes")->boolean);
    ASSERT_EQ(v->get("list")->items.size(), 1u);
    EXPECT_EQ(v->at("list"), v->get("list"));
    EXPECT_EQ(v->get("list")->items[0].get("n")->number, -7);
    EXPECT_EQ(v->at("list.n"), nullptr); // a path goes through objects only
    EXPECT_EQ(v->get("absent"), nullptr);

    std::optional<JsonValue> u = parseJson(R"(["\u00e9\u20ac\/", 0, -0.5e+2, {}, []])", &error);
    ASSERT_TRUE(u) << error;
    EXPECT_EQ(u->items[0].string, "\xc3\xa9\xe2\x82\xac/");
    EXPECT_EQ(u->items[2].number, -50);
}

TEST(BenchJsonRead, BrokenTextIsRefusedWithItsLine) {
    struct Case {
        std::string text, why;
    } cases[] = {
        {"", "the end of the text where a value belongs at line 1"},
        {"{\"a\": 1,\n\"b\": }", "an unexpected character '}' at line 2"},
        {"{\"a\" 1}", "an object member without ':' at line 1"},
        {"[1 2]", "an array without ',' or ']' at line 1"},
        {"{\"a\": 1} x", "more text after the value at line 1"},
        {"\"open", "a string without its closing quote at line 1"},
        {"\"tab\there\"", "a control character in a string at line 1"},
        {"\"\\q\"", "a bad escape in a string at line 1"},
        {"\"\\u12g4\"", "a bad \\u escape at line 1"},
        {"01", "more text after the value at line 1"},
        {"1.", "a bad number at line 1"},
        {"-", "a bad number at line 1"},
        {"1e999", "a number out of range at line 1"},
        {"tru", "an unexpected word at line 1"},
        {"{1: 2}", "an object member without a quoted name at line 1"},
        {std::string(65, '[') + std::string(65, ']'), "nesting deeper than 64 levels at line 1"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(parseJson(c.text, &error)) << c.text;
        EXPECT_EQ(error, c.why) << c.text;
    }
    std::string error;
    EXPECT_TRUE(parseJson(std::string(64, '[') + std::string(64, ']'), &error)) << error;
}

// A report of one placement whose every figure has the median m and the quartiles m +- 1.
std::string reportText(const std::string& placement, double m, bool complete = true) {
    JsonWriter w;
    w.beginObject().integer("schema", 1).string("version", "1.1").boolean("complete", complete);
    if (!complete)
        w.string("stopped_by", "SIGINT");
    w.string("date", "2026-12-21T04:00:00Z").string("host", "h");
    w.beginObject("build").string("version", "1.1").string("git", "abc").endObject();
    auto summary = [&](const char* key) {
        w.beginObject(key)
            .number("median", m)
            .number("p25", m - 1)
            .number("p75", m + 1)
            .endObject();
    };
    w.beginArray("placements").beginObject().string("placement", placement);
    summary("round_trip_us");
    w.beginObject("runners");
    for (const char* r : {"ours", "minimal", "xlib", "cairo"}) {
        w.beginObject(r);
        summary("frame_us");
        summary("speed_rpm");
        w.endObject();
    }
    w.endObject().beginObject("ratios");
    for (const char* r : {"ours_minimal", "ours_xlib", "ours_cairo"})
        summary(r);
    w.endObject().endObject().endArray().endObject();
    return w.str();
}

SavedReport saved(const std::string& path, const std::string& text) {
    std::string error;
    std::optional<SavedReport> r = reportFromText(path, text, &error);
    EXPECT_TRUE(r) << error;
    return r ? *r : SavedReport{};
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t nl; (nl = text.find('\n', from)) != std::string::npos; from = nl + 1)
        lines.push_back(text.substr(from, nl - from));
    return lines;
}

std::string lineStarting(const std::string& text, const std::string& start, int nth = 0) {
    for (const std::string& l : linesOf(text))
        if (l.rfind(start, 0) == 0 && nth-- == 0)
            return l;
    return "(no line '" + start + "')";
}

TEST(BenchCompare, CellsAndTheMarkOfARunBeyondTheSpread) {
    // Quartiles 9-11 against 10-12 overlap; against 20-22 they lie apart.
    std::string table = compareTable({saved("a.json", reportText("same-cpu", 10)),
                                      saved("b.json", reportText("same-cpu", 11)),
                                      saved("c.json", reportText("same-cpu", 21, false))});
    EXPECT_EQ(lineStarting(table, "1: "),
              "1: a.json (2026-12-21T04:00:00Z, h, torvane-bench 1.1 git abc)");
    EXPECT_EQ(lineStarting(table, "3: "),
              "3: c.json (2026-12-21T04:00:00Z, h, torvane-bench 1.1 git abc), incomplete: ended "
              "by SIGINT");
    EXPECT_EQ(lineStarting(table, "  ours frame, us"),
              "  ours frame, us      10.00 (9.00-11.00)            11.00 (10.00-12.00)           "
              "21.00 (20.00-22.00) *");
    EXPECT_EQ(lineStarting(table, "  cairo speed, rpm"),
              "  cairo speed, rpm    10 (9-11)                     11 (10-12)                    "
              "21 (20-22) *");
    EXPECT_EQ(lineStarting(table, "  ratio ours_xlib"),
              "  ratio ours_xlib     10.000 (9.000-11.000)         11.000 (10.000-12.000)        "
              "21.000 (20.000-22.000) *");
    EXPECT_NE(table.find("*: the quartile range lies apart"), std::string::npos);

    std::string same = compareTable(
        {saved("a.json", reportText("same-cpu", 10)), saved("b.json", reportText("same-cpu", 12))});
    EXPECT_EQ(same.find(" *"), std::string::npos) << same; // 9-11 and 11-13 meet at 11
    EXPECT_NE(same.find("no report's quartile range lies apart"), std::string::npos);
}

TEST(BenchCompare, APlacementOnlySomeReportsHoldIsADash) {
    std::string table = compareTable(
        {saved("a.json", reportText("same-cpu", 10)), saved("b.json", reportText("unknown", 30))});
    EXPECT_EQ(lineStarting(table, "placement "),
              "placement same-cpu   1                             2");
    EXPECT_EQ(lineStarting(table, "  xlib frame, us", 0),
              "  xlib frame, us      10.00 (9.00-11.00)            -");
    EXPECT_EQ(lineStarting(table, "  xlib frame, us", 1),
              "  xlib frame, us      -                             30.00 (29.00-31.00)");
    EXPECT_EQ(table.find(" *"), std::string::npos) << table; // nothing to compare with
}

TEST(BenchCompare, FilesThatAreNoReportsAreRefused) {
    std::string whole = reportText("same-cpu", 10);
    std::string noRatio = whole;
    noRatio.replace(noRatio.find("\"ours_xlib\""), 11, "\"ours_gtk\"");
    struct Case {
        std::string text, why;
    } cases[] = {
        {"torvane-bench 1.1\n", "r.json is not a torvane-bench report: it is not JSON (an "
                                "unexpected word at line 1)"},
        {"[1, 2]", "r.json is not a torvane-bench report: it has no schema and placements"},
        {R"({"schema": 1, "version": "1", "placements": {}})",
         "r.json is not a torvane-bench report: it has no schema and placements"},
        {R"({"schema": 2, "version": "2", "placements": []})",
         "r.json is a torvane-bench report of schema 2, which this version (schema 1) cannot "
         "read"},
        {R"({"schema": 1, "version": "1", "placements": [{"rounds": 3}]})",
         "r.json is not a whole torvane-bench report: placement 1 has no name"},
        {noRatio, "r.json is not a whole torvane-bench report: placement same-cpu has no "
                  "ratios.ours_xlib"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(reportFromText("r.json", c.text, &error)) << c.text;
        EXPECT_EQ(error, c.why);
    }
    // A run ended before its ratios could be formed still compares.
    std::string stopped = reportText("same-cpu", 10, false);
    std::size_t from = stopped.find(",\"ratios\"");
    stopped.erase(from, stopped.find('}', stopped.find("ours_cairo")) + 2 - from);
    std::string error;
    EXPECT_TRUE(reportFromText("r.json", stopped, &error)) << error << " in " << stopped;

    std::FILE* devnull = std::fopen("/dev/null", "w");
    ASSERT_NE(devnull, nullptr);
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* err = open_memstream(&text, &size);
    EXPECT_EQ(compareReports({"/nonexistent/a.json", "/nonexistent/b.json"}, devnull, err), 1);
    std::fclose(err);
    EXPECT_EQ(std::string(text, size),
              "torvane-bench: /nonexistent/a.json cannot be read: No such file or directory\n");
    std::free(text);
    std::fclose(devnull);
}

} // namespace
