// SPDX-License-Identifier: MIT
// The JSON writer (see json.h).
#include "json.h"

#include "printable.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace bench {

// Builds JSON text piece by piece, with open_ as the stack of open brackets and first_ telling
// whether the next member needs a comma. The scalar methods go through key() before their value,
// and containers do so through open() unless they are outermost. Scalars therefore need an open
// container, and each begin needs its matching end. jsonQuote escapes keys and string values
// alike.
std::string jsonQuote(std::string_view s) {
    std::string q = "\"";
    while (!s.empty()) {
        std::uint32_t code = 0;
        std::size_t n = utf8At(s, &code);
        if (n == 0) { // no UTF-8: the replacement character keeps the text valid JSON
            q += "\\ufffd";
            s.remove_prefix(1);
            continue;
        }
        switch (code) {
        case '"': q += "\\\""; break;
        case '\\': q += "\\\\"; break;
        case '\n': q += "\\n"; break;
        case '\r': q += "\\r"; break;
        case '\t': q += "\\t"; break;
        default:
            if (code < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(code));
                q += buf;
            } else {
                q.append(s.substr(0, n));
            }
        }
        s.remove_prefix(n);
    }
    return q + "\"";
}

// Writes the comma even for array members, and only then leaves out the name.
void JsonWriter::key(std::string_view k) {
    if (!first_)
        out_ += ',';
    first_ = false;
    if (!open_.empty() && open_.back() == '[')
        return; // array members have no key
    out_ += jsonQuote(k);
    out_ += ':';
}

JsonWriter& JsonWriter::open(std::string_view k, char bracket) {
    if (!open_.empty())
        key(k);
    out_ += bracket;
    open_ += bracket;
    first_ = true;
    return *this;
}

// Does not compare the bracket with the one that was opened. The closed container is itself a
// member of its parent, so first_ turns false and a following member gets its comma.
JsonWriter& JsonWriter::close(char bracket) {
    out_ += bracket;
    open_.pop_back();
    first_ = false;
    return *this;
}

JsonWriter& JsonWriter::beginObject(std::string_view k) {
    return open(k, '{');
}

JsonWriter& JsonWriter::endObject() {
    return close('}');
}

JsonWriter& JsonWriter::beginArray(std::string_view k) {
    return open(k, '[');
}

JsonWriter& JsonWriter::endArray() {
    return close(']');
}

JsonWriter& JsonWriter::number(std::string_view k, double value) {
    key(k);
    if (!std::isfinite(value)) {
        out_ += "null"; // JSON has no infinity or NaN
        return *this;
    }
    // The shortest of 15 or 17 significant digits that reads back as the same double.
    char buf[32];
    // 0.1 survives 15 digits and stays "0.1"; one third does not, and is written again as
    // 0.33333333333333331.
    std::snprintf(buf, sizeof buf, "%.15g", value);
    if (std::strtod(buf, nullptr) != value)
        std::snprintf(buf, sizeof buf, "%.17g", value);
    out_ += buf;
    return *this;
}

JsonWriter& JsonWriter::integer(std::string_view k, long long value) {
    key(k);
    out_ += std::to_string(value);
    return *this;
}

JsonWriter& JsonWriter::string(std::string_view k, std::string_view value) {
    key(k);
    out_ += jsonQuote(value);
    return *this;
}

JsonWriter& JsonWriter::boolean(std::string_view k, bool value) {
    key(k);
    out_ += value ? "true" : "false";
    return *this;
}

} // namespace bench
