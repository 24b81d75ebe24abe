// SPDX-License-Identifier: MIT
// Command-line numbers (see number_text.h). The text is checked character by character before
// any conversion, so that the library's own readers (which skip white space, take signs,
// exponents, hexadecimal and words) never decide what counts as a number; the conversion of a
// decimal is from_chars, which follows no locale.
#include "number_text.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

bool ReadWholeNumber(const char* text, std::uint64_t* value) {
    if (!text || !*text)
        return false;
    std::uint64_t v = 0;
    for (const char* p = text; *p; ++p) {
        if (!isDigit(*p))
            return false;
        unsigned digit = unsigned(*p - '0');
        if (v > (UINT64_MAX - digit) / 10)
            return false; // beyond 2^64 - 1
        v = v * 10 + digit;
    }
    *value = v;
    return true;
}

bool ReadDecimalNumber(const char* text, double* value) {
    if (!text)
        return false;
    int digits = 0, points = 0;
    for (const char* p = text; *p; ++p) {
        if (isDigit(*p))
            ++digits;
        else if (*p == '.' && ++points == 1)
            continue;
        else
            return false;
    }
    if (digits == 0)
        return false;
    double v = 0;
    const char* end = text + std::strlen(text);
    std::from_chars_result r = std::from_chars(text, end, v, std::chars_format::fixed);
    if (r.ec != std::errc() || r.ptr != end || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}
