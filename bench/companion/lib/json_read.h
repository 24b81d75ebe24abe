// SPDX-License-Identifier: MIT
// A small JSON reader for the benchmark's own reports, read back by --compare: the whole of
// RFC 8259 but for surrogate pairs beyond the basic plane in \u escapes, which become '?'.
// Pure: parses a string.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bench {

struct JsonValue {
    enum Kind { NUL, BOOLEAN, NUMBER, STRING, ARRAY, OBJECT } kind = NUL;
    bool boolean = false;
    double number = 0;
    std::string string;
    std::vector<JsonValue> items;                           // ARRAY
    std::vector<std::pair<std::string, JsonValue>> members; // OBJECT, in the order written

    // The member named key of an object, or null when there is none (or this is no object).
    const JsonValue* get(std::string_view key) const;
    // The member at a path of keys separated by '.', such as "runners.ours.frame_us".
    const JsonValue* at(std::string_view path) const;
};

// The value of text, or empty with the reason (and the line) in *error. Nesting deeper than 64
// levels is refused, as are more than 100000 values in all (objects, arrays and members
// counted) and a string longer than 65536 bytes, which bound the memory a text can cost, and
// anything after the value but white space.
std::optional<JsonValue> parseJson(std::string_view text, std::string* error);

} // namespace bench
