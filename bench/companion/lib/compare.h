// SPDX-License-Identifier: MIT
// --compare: saved --json reports side by side in one table. Per placement, each runner's
// frame time and speed, the round trip and the ratios, every cell its median with its
// quartiles; a cell is marked where its quartile range and that of the first report lie
// apart, which is where two runs differ beyond their spreads.
#pragma once

#include "json_read.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace bench {

// The version of the reports' layout (their "schema") that this version writes, and the oldest
// it still reads back: schema 1 differs only in its quantiles (nearest rank, not interpolated)
// and in the keys that schema 2 added.
constexpr int kReportSchema = 2;
constexpr int kOldestSchema = 1;

struct SavedReport {
    std::string path;
    JsonValue root;
};

// A report read back from path: empty, with the reason in *error, when the file cannot be
// read, is not JSON, or is not a report of this benchmark's schema.
std::optional<SavedReport> readReport(const std::string& path, std::string* error);
// The same from text already read (the path names it in messages).
std::optional<SavedReport> reportFromText(const std::string& path, const std::string& text,
                                          std::string* error);

// The table of reports (two or more). Every text taken from a report is shown printable
// (printable.h); a placement that a report names twice is shown once, with a note.
std::string compareTable(const std::vector<SavedReport>& reports);

// Reads every file and prints the table on out, or one message on err: the exit status (0, or
// 1 when a file is bad or the table cannot be written).
int compareReports(const std::vector<std::string>& paths, std::FILE* out, std::FILE* err);

} // namespace bench
