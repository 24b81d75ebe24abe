// SPDX-License-Identifier: MIT
// Saved reports read back: the JSON reader against the writer's own output and against broken
// text (each refusal with its line), and the comparison table: cells of median and quartiles,
// a mark only where two runs' quartile ranges lie apart, placements that only some reports
// hold, and the refusal of files that are not reports of this layout.
#include <gtest/gtest.h>

#include "compare.h"
#include "json.h"
#include "json_read.h"
#include "printable.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace bench;

// One document goes through JsonWriter and back through parseJson, and each value is compared with
// the literal it was written from. The numbers are compared with EXPECT_EQ, not with a tolerance,
// so the writer must print enough digits for 1.0 / 3 and 1e-300 to come back as the same double.
TEST(BenchJsonRead, ReadsBackWhatTheWriterWrites) {
    JsonWriter w;
    w.beginObject()
        .integer("schema", 1)
        .number("tiny", 1e-300)
        .number("third", 1.0 / 3)
        .number("inf", 1.0 / 0.0)
        .string("text", "a \"quoted\"\n\ttab \\ and \x01")
        .boolean("yes", true);
    // An object inside an array is opened without a key; the last endObject closes the root, so
    // the text is complete before str() is parsed.
    w.beginArray("list").beginObject().integer("n", -7).endObject().endArray().endObject();
    std::string error;
    std::optional<JsonValue> v = parseJson(w.str(), &error);
    // Fatal, because the lines below dereference v; the message carries the text that was refused.
    ASSERT_TRUE(v) << error << " in " << w.str();
    EXPECT_EQ(v->get("schema")->number, 1);
    EXPECT_EQ(v->get("tiny")->number, 1e-300);
    EXPECT_EQ(v->get("third")->number, 1.0 / 3);
    // JSON has no spelling for infinity, so the value written as 1.0 / 0.0 is expected back as
    // null and its kind is checked instead of its number.
    EXPECT_EQ(v->get("inf")->kind, JsonValue::NUL);
    EXPECT_EQ(v->get("text")->string, "a \"quoted\"\n\ttab \\ and \x01");
    EXPECT_TRUE(v->get("yes")->boolean);
    ASSERT_EQ(v->get("list")->items.size(), 1u);
    // Both calls return pointers, so this asks for the same node, not merely an equal one: for a
    // single name, at() and get() must agree.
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
        {"\x1b[2J", "an unexpected character '\\u001B' at line 1"},
        {"[\"" + std::string(65'537, 'a') + "\"]", "a string longer than 65536 bytes at line 1"},
        // What a text may cost is bounded by the number of its values, whatever its size.
        {"[" +
             std::string(2 * 100'000, '0')
                 .replace(1, std::string::npos,
                          [] {
                              std::string z;
                              // The replace keeps the first '0' and puts this string in place of
                              // the rest, so the array holds 100001 numbers. With the array itself
                              // that is 100002 values, over the limit of 100000.
                              for (int k = 0; k < 100'000; ++k)
                                  z += ",0";
                              return z;
                          }()) +
             "]",
         "more than 100000 values at line 1"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(parseJson(c.text, &error)) << c.text;
        EXPECT_EQ(error, c.why) << c.text;
    }
    // The other side of the limits: 64 levels are read where the 65 above are refused.
    std::string error;
    EXPECT_TRUE(parseJson(std::string(64, '[') + std::string(64, ']'), &error)) << error;
    std::string most = "[0";
    // The loop adds 99998 zeros to the one already there, which makes 99999 numbers; one more
    // would pass the limit.
    for (int k = 1; k < 99'999; ++k) // with the array, 100000 values
        most += ",0";
    EXPECT_TRUE(parseJson(most + "]", &error)) << error;
}

TEST(BenchPrintable, ControlBytesAndInvalidUtf8BecomeVisibleEscapes) {
    struct Case {
        std::string text, shown;
    } cases[] = {
        {"plain same-cpu", "plain same-cpu"},
        {std::string("a\0b", 3), "a\\u0000b"},
        {"\x1b[2J\x1b]0;title\x07", "\\u001B[2J\\u001B]0;title\\u0007"},
        {"tab\tnew\nline\x7f", "tab\\u0009new\\u000Aline\\u007F"},
        {"\xc2\x9b"
         "31m",
         "\\u009B31m"}, // C1: the one-byte CSI of some terminals
        {"\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
         "\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"}, // é € and an emoji
        {"\xff", "\\xFF"},
        {"cut \xc3", "cut \\xC3"},
        {"\xc0\xaf", "\\xC0\\xAF"},                   // overlong '/'
        {"\xed\xa0\x80", "\\xED\\xA0\\x80"},          // a surrogate
        {"\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"}, // beyond U+10FFFF
        {"back\\slash", "back\\\\slash"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(printable(c.text), c.shown) << c.shown;
}

// A report of the placements named (one by default) whose every figure has the median m and
// the quartiles m +- 1.
std::string reportText(const std::string& placement, double m, bool complete = true,
                       const std::string& host = "h", std::vector<std::string> more = {}) {
    // The text is built by the real writer, so it follows the layout the reader expects. Several
    // tests then edit it by searching for exact pieces such as "schema":2 or ,"ratios", which ties
    // them to the writer's spacing and to the order of the members here.
    JsonWriter w;
    w.beginObject().integer("schema", kReportSchema).string("version", "1.1");
    w.boolean("complete", complete);
    // Only a run that was cut short has this member; the table's "incomplete: ended by SIGINT"
    // comes from it.
    if (!complete)
        w.string("stopped_by", "SIGINT");
    w.string("date", "2026-12-21T04:00:00Z").string("host", host);
    w.beginObject("build").string("version", "1.1").string("git", "abc").endObject();
    // Writes one figure into whichever object is open at the time, so it must be called between
    // that object's begin and end. With m = 10 the quartiles are 9 and 11.
    auto summary = [&](const char* key) {
        w.beginObject(key)
            .number("median", m)
            .number("p25", m - 1)
            .number("p75", m + 1)
            .endObject();
    };
    w.beginArray("placements");
    // The named placement goes first, ahead of the further ones; a name may be repeated, which the
    // test of duplicates uses.
    more.insert(more.begin(), placement);
    for (const std::string& name : more) {
        w.beginObject().string("placement", name);
        summary("round_trip_us");
        w.beginObject("runners");
        for (const char* r : {"ours", "minimal", "xlib", "cairo"}) {
            w.beginObject(r);
            summary("frame_us");
            summary("speed_rpm");
            w.endObject();
        }
        w.endObject().beginObject("ratios");
        // The ratios also get the median m: they are not quotients of the runners' figures, so a
        // test can foresee each cell from m alone.
        for (const char* r : {"ours_minimal", "ours_xlib", "ours_cairo"})
            summary(r);
        w.endObject().endObject();
    }
    w.endArray().endObject();
    return w.str();
}

// Parses a text that is meant to be good. The check is EXPECT because gtest's fatal assertions
// cannot be used in a function that returns a value; after a failure the caller goes on with an
// empty report.
SavedReport saved(const std::string& path, const std::string& text) {
    std::string error;
    std::optional<SavedReport> r = reportFromText(path, text, &error);
    EXPECT_TRUE(r) << error;
    return r ? *r : SavedReport{};
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    // A line counts only when its '\n' is found: "a\nb" gives just "a", so an unfinished last line
    // is left out.
    for (std::size_t nl; (nl = text.find('\n', from)) != std::string::npos; from = nl + 1)
        lines.push_back(text.substr(from, nl - from));
    return lines;
}

// Returns the nth line, counted from 0, that begins with start. nth is decremented only on lines
// that match, since && skips it on the others: with nth = 1 the first match lowers it to 0 and the
// second is returned. When nothing matches, the text returned says so and shows up in the failed
// comparison.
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
    // The cells are compared with their padding, so a change of column width breaks these strings.
    // Frames are printed with two decimals, speeds with none and ratios with three.
    EXPECT_EQ(lineStarting(table, "1: "),
              "1: a.json (2026-12-21T04:00:00Z, h, torvane-bench 1.1 git abc)");
    EXPECT_EQ(lineStarting(table, "3: "),
              "3: c.json (2026-12-21T04:00:00Z, h, torvane-bench 1.1 git abc), incomplete: ended "
              "by SIGINT");
    // The mark stands on the third report's cell; the first has none, although the two ranges are
    // equally far from each other.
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
    // The closing line changes with the result: this sentence takes the place of the legend for
    // the mark.
    EXPECT_NE(same.find("no report's quartile range lies apart"), std::string::npos);
}

TEST(BenchCompare, APlacementOnlySomeReportsHoldIsADash) {
    std::string table = compareTable(
        {saved("a.json", reportText("same-cpu", 10)), saved("b.json", reportText("unknown", 30))});
    // The reports share no placement, so the table has one block for each. The nth argument below
    // picks the same row from the first block and then from the second, where the dash changes
    // sides.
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
    // The name with its quotes is 11 characters long. The text stays valid JSON and only the key
    // is changed, so the refusal must come from the check for missing figures and not from the
    // parser.
    noRatio.replace(noRatio.find("\"ours_xlib\""), 11, "\"ours_gtk\"");
    struct Case {
        std::string text, why;
    } cases[] = {
        {"torvane-bench 1.1\n", "r.json is not a torvane-bench report: it is not JSON (an "
                                "unexpected word at line 1)"},
        {"[1, 2]", "r.json is not a torvane-bench report: it has no schema and placements"},
        {R"({"schema": 1, "version": "1", "placements": {}})",
         "r.json is not a torvane-bench report: it has no schema and placements"},
        {R"({"schema": 3, "version": "2", "placements": []})",
         "r.json is a torvane-bench report of schema 3, which this version (schema 2, or 1) "
         "cannot read"},
        // Numbers of any size or kind, read without an undefined conversion.
        {R"({"schema": 1e300, "version": "2", "placements": []})",
         "r.json is a torvane-bench report of schema 1e+300, which this version (schema 2, or "
         "1) cannot read"},
        {R"({"schema": 1.5, "version": "2", "placements": []})",
         "r.json is not a torvane-bench report: its schema (1.5) is not a whole number from 1"},
        {R"({"schema": -9223372036854775809, "version": "2", "placements": []})",
         "r.json is not a torvane-bench report: its schema (-9.223372036854776e+18) is not a "
         "whole number from 1"},
        {R"({"schema": 1, "version": "1", "placements": [{"rounds": 3}]})",
         "r.json is not a whole torvane-bench report: placement 1 has no name"},
        {noRatio, "r.json is not a whole torvane-bench report: placement same-cpu has no "
                  "ratios.ours_xlib"},
    };
    // The text is handed over directly; "r.json" serves as the name that the refusals begin with.
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(reportFromText("r.json", c.text, &error)) << c.text;
        EXPECT_EQ(error, c.why);
    }
    // A run ended before its ratios could be formed still compares.
    std::string stopped = reportText("same-cpu", 10, false);
    std::size_t from = stopped.find(",\"ratios\"");
    // Cuts from the comma before "ratios" to the end of that object. The first '}' after
    // ours_cairo closes its summary and the next one closes the ratios, hence the + 2; the brace
    // after them closes the placement and must stay for the text to parse. This report is marked
    // incomplete, while the complete one above is refused for lacking a single ratio.
    stopped.erase(from, stopped.find('}', stopped.find("ours_cairo")) + 2 - from);
    std::string error;
    EXPECT_TRUE(reportFromText("r.json", stopped, &error)) << error << " in " << stopped;

    std::FILE* devnull = std::fopen("/dev/null", "w");
    ASSERT_NE(devnull, nullptr);
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* err = open_memstream(&text, &size);
    EXPECT_EQ(compareReports({"/nonexistent/a.json", "/nonexistent/b.json"}, devnull, err), 1);
    // open_memstream sets the pointer and the size only on a flush or a close, so the stream is
    // closed before they are read; the buffer is then the caller's to free.
    std::fclose(err);
    // Neither file exists, but only the first is named: the comparison ends at the first one it
    // cannot read.
    EXPECT_EQ(std::string(text, size),
              "torvane-bench: /nonexistent/a.json cannot be read: No such file or directory\n");
    std::free(text);
    std::fclose(devnull);
}

// compareReports on files written here: its exit status, what it wrote and what it said.
struct Compared {
    int status;
    std::string out, err;
};
// Takes the whole path that saved reports go through, from files on disk to the exit status and
// the two output streams. The files are removed again before it returns.
Compared compareTexts(const std::vector<std::string>& texts) {
    std::vector<std::string> paths;
    for (std::size_t k = 0; k < texts.size(); ++k) {
        // The process id and the index keep the names apart when several test processes share the
        // temporary directory.
        paths.push_back(testing::TempDir() + "report-" + std::to_string(getpid()) + "-" +
                        std::to_string(k) + ".json");
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before compareReports opens it. Binary mode keeps the bytes as given.
        std::ofstream(paths.back(), std::ios::binary) << texts[k];
    }
    char *out = nullptr, *err = nullptr;
    std::size_t outSize = 0, errSize = 0;
    std::FILE* o = open_memstream(&out, &outSize);
    std::FILE* e = open_memstream(&err, &errSize);
    int status = compareReports(paths, o, e);
    std::fclose(o);
    std::fclose(e);
    // The strings are built with their sizes, so a NUL in the output is kept and can be searched
    // for, and they are copied before the buffers are freed.
    Compared c{status, std::string(out, outSize), std::string(err, errSize)};
    std::free(out);
    std::free(err);
    for (const std::string& p : paths)
        unlink(p.c_str());
    return c;
}

// Strings from a report reach the terminal as visible escapes, never as control sequences, and
// a NUL among them no longer ends the table.
TEST(BenchCompare, ReportStringsArePrintedWholeAndPrintable) {
    // The measure for the table below: two reports of one placement with ordinary names.
    Compared plain = compareTexts({reportText("same-cpu", 10), reportText("same-cpu", 10)});
    ASSERT_EQ(plain.status, 0) << plain.err;
    std::string raw = reportText("\x1b]0;pwned\x07?", 10); // with a byte that is no UTF-8:
    raw.replace(raw.find("\\u0007?") + 6, 1, "\xff");      // no writer of ours makes one
    Compared hostile =
        compareTexts({reportText("same-cpu", 10),
                      reportText("same-cpu", 10, true, std::string("h\0\x1b[2J", 6)), raw});
    ASSERT_EQ(hostile.status, 0) << hostile.err;
    EXPECT_EQ(hostile.out.find('\0'), std::string::npos);
    EXPECT_EQ(hostile.out.find('\x1b'), std::string::npos);
    // Counting lines shows that the table was written to its end and that no string added a line
    // of its own: 15 more than the plain table.
    EXPECT_EQ(linesOf(hostile.out).size(),
              linesOf(plain.out).size() + 1 + 14); // a report and a placement more
    EXPECT_NE(hostile.out.find(", h\\u0000\\u001B[2J, torvane-bench 1.1"), std::string::npos)
        << hostile.out;
    EXPECT_NE(hostile.out.find("\nplacement \\u001B]0;pwned\\u0007\\xFF 1 "), std::string::npos)
        << hostile.out;
    EXPECT_TRUE(hostile.out.ends_with("the program is faster, above 1 slower.\n")) << hostile.out;
}

TEST(BenchCompare, APlacementNamedTwiceIsShownOnceAndSaidSo) {
    // The names come out as same-cpu, two-cpus, same-cpu, so the repeat is not next to the first.
    std::string twice = reportText("same-cpu", 30, true, "h", {"two-cpus", "same-cpu"});
    std::string table =
        compareTable({saved("a.json", reportText("same-cpu", 10)), saved("b.json", twice)});
    EXPECT_EQ(lineStarting(table, "note: "),
              "note: report 2 names placement same-cpu more than once: only the first is shown");
    EXPECT_EQ(lineStarting(table, "  ours frame, us", 0),
              "  ours frame, us      10.00 (9.00-11.00)            30.00 (29.00-31.00) *");
    EXPECT_EQ(lineStarting(table, "placement ", 1),
              "placement two-cpus   1                             2");
    // A third block would mean the repeated name was shown again; the expected value is what
    // lineStarting returns when it finds no such line.
    EXPECT_EQ(lineStarting(table, "placement ", 2), "(no line 'placement ')");
}

// A report of the previous layout still reads, and the table says how its quartiles differ;
// the table says which way its ratios run.
TEST(BenchCompare, OlderReportsAndTheDirectionOfTheRatios) {
    std::string old = reportText("same-cpu", 10);
    // Replaces the 10 characters of "schema":2, so this holds only while kReportSchema is 2. With
    // another number find returns npos and replace throws std::out_of_range, so the two must be
    // changed together.
    old.replace(old.find("\"schema\":2"), 10, "\"schema\":1");
    std::string table =
        compareTable({saved("new.json", reportText("same-cpu", 10)), saved("old.json", old)});
    EXPECT_EQ(lineStarting(table, "2: "),
              "2: old.json (2026-12-21T04:00:00Z, h, torvane-bench 1.1 git abc), schema 1: "
              "quartiles by nearest rank");
    EXPECT_EQ(lineStarting(table, "A ratio "),
              "A ratio ours_X is the program's revolution time over X's in the same round: below "
              "1 the program is faster, above 1 slower.");
}

} // namespace
