// SPDX-License-Identifier: MIT
// The comparison of saved reports (see compare.h). Reading checks everything the table uses,
// so that the table itself never meets a missing figure.
#include "compare.h"

#include "printable.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

namespace bench {
namespace {

// Turns JSON reports on disk into one text table, marking the cells whose quartile range lies
// clear of the first report's. Control runs from compareReports to readReport for each path, on to
// reportFromText for the checks, then once to compareTable for all the reports together. The
// checks and the table walk the same list from rows(), and the table follows pointers untested
// where the checks have proved a value present. A report must therefore pass reportFromText before
// compareTable sees it. Failures come back as a message in *error.
constexpr long kMaxReportBytes = 16L << 20; // reports are a few kilobytes
// These names serve both as row labels and as keys under "runners" in a placement, so changing one
// changes which figures are looked up.
const char* const kRunners[] = {"ours", "minimal", "xlib", "cairo"};
const char* const kRatios[] = {"ours_minimal", "ours_xlib", "ours_cairo"};

struct Spread {
    double median = 0, p25 = 0, p75 = 0;
};

// A row of the table: a label and a summary's path inside a placement.
struct Row {
    // The path is dotted, as JsonValue::at takes it, for example "runners.ours.frame_us".
    std::string label, path;
    int decimals;
};

// Builds the table's 12 rows in display order: the round trip, two for each of the four runners,
// and three ratios. A row added here also becomes a figure that reportFromText demands, so reports
// without it would be refused.
std::vector<Row> rows() {
    std::vector<Row> r;
    r.push_back({"round trip, us", "round_trip_us", 2});
    for (const char* n : kRunners) {
        r.push_back({std::string(n) + " frame, us", std::string("runners.") + n + ".frame_us", 2});
        r.push_back(
            {std::string(n) + " speed, rpm", std::string("runners.") + n + ".speed_rpm", 0});
    }
    for (const char* n : kRatios)
        r.push_back({std::string("ratio ") + n, std::string("ratios.") + n, 3});
    return r;
}

// Accepts null, so the result of get() can be passed in without a test of its own.
bool isNumber(const JsonValue* v) {
    return v && v->kind == JsonValue::NUMBER;
}

// Needs a summary that exists at path with all three figures, because nothing is tested here.
// reportFromText guarantees the figures; a caller must still test at(path) first, since an
// incomplete report may lack a ratio.
Spread spreadOf(const JsonValue& placement, const std::string& path) {
    const JsonValue* s = placement.at(path);
    return {s->get("median")->number, s->get("p25")->number, s->get("p75")->number};
}

// A string of the report as it may be shown.
std::string text(const JsonValue& root, const char* key) {
    // A missing key and a value of another kind both give "unknown". Reading checks only that
    // "version" is present, not its kind, and does not check "date" or "host" at all.
    const JsonValue* v = root.get(key);
    return v && v->kind == JsonValue::STRING ? printable(v->string) : std::string("unknown");
}

// A number of any size as text, for a message about it: the fewest digits that read back as the
// same number, laid out as %g lays them out ("3", "1.5", "1e+300").
std::string numberText(double v) {
    // The shortest form of a double takes at most 24 characters, so 32 always suffice.
    char buf[32];
    std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general);
    return std::string(buf, r.ptr);
}

std::string cell(const Spread& s, int decimals) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.*f (%.*f-%.*f)", decimals, s.median, decimals, s.p25,
                  decimals, s.p75);
    return buf;
}

// The quartile ranges do not meet.
bool apart(const Spread& a, const Spread& b) {
    // Both tests are strict, so ranges that only touch still meet: 9-10 and 10-11 are not apart,
    // while 9.0-9.8 and 10.1-10.6 are, because 9.8 < 10.1.
    return a.p75 < b.p25 || b.p75 < a.p25;
}

// Returns the first placement of that name, which is what makes later duplicates invisible in the
// table, or null when there is none. The pointer leads into root and lives no longer than it.
const JsonValue* placementNamed(const JsonValue& root, const std::string& name) {
    for (const JsonValue& p : root.get("placements")->items)
        if (p.get("placement")->string == name)
            return &p;
    return nullptr;
}

// Spaces up to the next column, and one at least: a long text pushes the columns after it on.
void pad(std::string& line, std::size_t width) {
    line.append(line.size() < width ? width - line.size() : 1, ' ');
}

} // namespace

// Checks from the outside in: JSON at all, then the top-level keys, the schema number, and finally
// each placement's figures. The schema is judged before the placements, so a report of an unknown
// layout is named as such and not blamed for missing figures.
std::optional<SavedReport> reportFromText(const std::string& path, const std::string& body,
                                          std::string* error) {
    const std::string shown = printable(path);
    std::string why;
    std::optional<JsonValue> root = parseJson(body, &why);
    if (!root) {
        *error = shown + " is not a torvane-bench report: it is not JSON (" + why + ")";
        return std::nullopt;
    }
    const JsonValue* schema = root->get("schema");
    const JsonValue* placements = root->get("placements");
    if (!isNumber(schema) || !root->get("version") || !placements ||
        placements->kind != JsonValue::ARRAY) {
        *error = shown + " is not a torvane-bench report: it has no schema and placements";
        return std::nullopt;
    }
    double layout = schema->number;
    // A fraction such as 1.5, or a number below 1, is no schema at all; a whole number outside the
    // supported range gets its own message below.
    if (layout != std::trunc(layout) || layout < 1) {
        *error = shown + " is not a torvane-bench report: its schema (" + numberText(layout) +
                 ") is not a whole number from 1";
        return std::nullopt;
    }
    if (layout < kOldestSchema || layout > kReportSchema) {
        *error = shown + " is a torvane-bench report of schema " + numberText(layout) +
                 ", which this version (schema " + std::to_string(kReportSchema) + ", or " +
                 std::to_string(kOldestSchema) + ") cannot read";
        return std::nullopt;
    }
    for (std::size_t k = 0; k < placements->items.size(); ++k) {
        const JsonValue& p = placements->items[k];
        const JsonValue* name = p.get("placement");
        if (!name || name->kind != JsonValue::STRING) {
            *error = shown + " is not a whole torvane-bench report: placement " +
                     std::to_string(k + 1) + " has no name";
            return std::nullopt;
        }
        // Each summary must hold median, p25 and p75 as numbers. The one exception needs a ratio
        // that is wholly absent and a "complete" that is present and false; a ratio with only some
        // of its figures is refused even then.
        for (const Row& r : rows()) {
            const JsonValue* s = p.at(r.path);
            if (!s || !isNumber(s->get("median")) || !isNumber(s->get("p25")) ||
                !isNumber(s->get("p75"))) {
                // A run ended early may hold no ratios; every other figure is always there.
                if (!s && r.path.rfind("ratios.", 0) == 0 && root->get("complete") &&
                    !root->get("complete")->boolean)
                    continue;
                *error = shown + " is not a whole torvane-bench report: placement " +
                         printable(name->string) + " has no " + r.path;
                return std::nullopt;
            }
        }
    }
    // The path is kept as given and made printable only where it is shown.
    return SavedReport{path, std::move(*root)};
}

std::optional<SavedReport> readReport(const std::string& path, std::string* error) {
    const std::string shown = printable(path);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        // Saved at once, since building the message may allocate and change errno.
        int failure = errno;
        *error = shown + " cannot be read: " + std::strerror(failure);
        return std::nullopt;
    }
    std::string body;
    struct stat st {};
    // The size is only a hint for reserving memory. A pipe or a file that grows while being read
    // is still held to the limit by the loop below.
    if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxReportBytes)
        body.reserve(std::size_t(st.st_size)); // one allocation for a file that fits
    char buf[65536];
    std::size_t n;
    // The size is tested before each append, so body can pass the limit by at most one buffer.
    // That excess is what tells a file that is too large from one of exactly 16 MiB, which is
    // accepted.
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && long(body.size()) <= kMaxReportBytes)
        body.append(buf, n);
    // Taken before fclose, which may itself change errno. A directory, which Linux lets fopen open
    // for reading, is caught here because its first read fails.
    int readError = std::ferror(f) ? errno : 0;
    std::fclose(f);
    if (readError) {
        *error = shown + " cannot be read: " + std::strerror(readError);
        return std::nullopt;
    }
    if (long(body.size()) > kMaxReportBytes) {
        *error = shown + " is not a torvane-bench report: it is larger than 16 MiB";
        return std::nullopt;
    }
    return reportFromText(path, body, error);
}

// Writes one numbered line per report, then the notes, a block of rows for each placement, and the
// legend. Reports are numbered from 1 in the order given, and report 1 is the base for every mark.
std::string compareTable(const std::vector<SavedReport>& reports) {
    std::string out;
    // The placements in the order the reports first name them; a name given twice in one
    // report is shown once, from its first placement, and said so.
    std::vector<std::string> placements;
    std::vector<std::string> notes;
    for (std::size_t k = 0; k < reports.size(); ++k) {
        // Names seen in this report alone, kept apart from the overall list: a name shared between
        // reports is normal, a repeat within one earns a note. Reports naming A, B and then B, C
        // give the order A, B, C.
        std::vector<std::string> own;
        for (const JsonValue& p : reports[k].root.get("placements")->items) {
            const std::string& name = p.get("placement")->string;
            if (std::find(own.begin(), own.end(), name) != own.end()) {
                notes.push_back(std::to_string(k + 1) + " names placement " + printable(name) +
                                " more than once: only the first is shown");
                continue;
            }
            own.push_back(name);
            if (std::find(placements.begin(), placements.end(), name) == placements.end())
                placements.push_back(name);
        }
    }
    for (std::size_t k = 0; k < reports.size(); ++k) {
        const JsonValue& r = reports[k].root;
        const JsonValue* git = r.at("build.git");
        out += std::to_string(k + 1) + ": " + printable(reports[k].path) + " (" + text(r, "date") +
               ", " + text(r, "host") + ", torvane-bench " + text(r, "version") +
               (git && git->kind == JsonValue::STRING ? " git " + printable(git->string)
                                                      : std::string()) +
               ")";
        const JsonValue* complete = r.get("complete");
        const JsonValue* lost = r.get("lost");
        // A report without "complete" counts as complete. For an incomplete one, "lost" tells the
        // cause: no object there means the run was stopped, an object with "runner" names the
        // runner, and one without it means the display.
        if (complete && complete->kind == JsonValue::BOOLEAN && !complete->boolean) {
            if (!lost || lost->kind != JsonValue::OBJECT)
                out += ", incomplete: ended by " + text(r, "stopped_by");
            else if (lost->get("runner"))
                out += ", incomplete: runner " + text(*lost, "runner") + " lost";
            else
                out += ", incomplete: display lost";
        }
        if (r.get("schema")->number < kReportSchema)
            out +=
                ", schema " + numberText(r.get("schema")->number) + ": quartiles by nearest rank";
        out += "\n";
    }
    for (const std::string& note : notes)
        out += "note: report " + note + "\n";
    // Column k, counted from 0, starts at 22 + 30k, so at 22, 52, 82 and so on.
    const std::size_t labelWidth = 22, cellWidth = 30;
    bool anyMark = false;
    for (const std::string& name : placements) {
        std::string head = "\nplacement " + printable(name);
        pad(head, labelWidth);
        for (std::size_t k = 0; k < reports.size(); ++k) {
            std::string c = std::to_string(k + 1);
            head += c;
            if (k + 1 < reports.size())
                head.append(cellWidth - c.size(), ' ');
        }
        out += head + "\n";
        for (const Row& row : rows()) {
            std::string line = "  " + row.label;
            pad(line, labelWidth);
            // Without this figure in report 1 there is no base, and the row carries no marks in
            // any column.
            const JsonValue* first = placementNamed(reports[0].root, name);
            std::optional<Spread> base;
            if (first && first->at(row.path))
                base = spreadOf(*first, row.path);
            for (std::size_t k = 0; k < reports.size(); ++k) {
                const JsonValue* p = placementNamed(reports[k].root, name);
                // Stays a dash when this report lacks the placement or, after an early end, the
                // ratio.
                std::string c = "-";
                if (p && p->at(row.path)) {
                    Spread s = spreadOf(*p, row.path);
                    c = cell(s, row.decimals);
                    if (k > 0 && base && apart(*base, s)) {
                        c += " *";
                        anyMark = true;
                    }
                }
                line += c;
                // Pads to an absolute column, so a cell slightly too wide shifts its neighbour but
                // later columns fall back into place. The last cell gets no trailing spaces.
                if (k + 1 < reports.size())
                    pad(line, labelWidth + (k + 1) * cellWidth);
            }
            out += line + "\n";
        }
    }
    out += "\nEach cell: median (25th-75th percentile)";
    out += anyMark ? "; *: the quartile range lies apart from that of report 1, a difference "
                     "beyond the spreads of the two runs.\n"
                   : "; no report's quartile range lies apart from that of report 1.\n";
    out += "A ratio ours_X is the program's revolution time over X's in the same round: below 1 "
           "the program is faster, above 1 slower.\n";
    return out;
}

// Reads every file before printing anything, so one bad file leaves the output empty rather than
// showing a partial table.
int compareReports(const std::vector<std::string>& paths, std::FILE* out, std::FILE* err) {
    std::vector<SavedReport> reports;
    for (const std::string& path : paths) {
        std::string error;
        std::optional<SavedReport> r = readReport(path, &error);
        if (!r) {
            std::fprintf(err, "torvane-bench: %s\n", error.c_str());
            return 1;
        }
        reports.push_back(std::move(*r));
    }
    std::string table = compareTable(reports);
    std::fwrite(table.data(), 1, table.size(), out);
    // The flush forces buffered text out, so a failure such as a full disk shows here and not
    // after success has been returned; ferror also catches an fwrite that failed earlier.
    if (std::fflush(out) != 0 || std::ferror(out)) {
        std::fprintf(err, "torvane-bench: the table cannot be written to standard output: %s\n",
                     std::strerror(errno));
        return 1;
    }
    return 0;
}

} // namespace bench
