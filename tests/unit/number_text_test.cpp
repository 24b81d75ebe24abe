// SPDX-License-Identifier: MIT
// The one set of rules for numbers on a command line, shared by torvane and torvane-bench:
// plain digits, at most one decimal point, nothing a library reader would also take (signs,
// white space, exponents, hexadecimal, words, overflow).
#include <gtest/gtest.h>

#include "number_text.h"

#include <cstdint>
#include <optional>
#include <string>

namespace {

TEST(NumberText, WholeNumbers) {
    struct Case {
        const char* text;
        std::optional<std::uint64_t> value; // empty: refused
    } cases[] = {
        {"0", 0},
        {"42", 42},
        {"007", 7},
        {"18446744073709551615", UINT64_MAX},
        {"18446744073709551616", {}}, // one more than fits
        {"99999999999999999999", {}},
        {"", {}},
        {" 5", {}},
        {"5 ", {}},
        {"+5", {}},
        {"-5", {}},
        {"-0", {}},
        {"0x10", {}},
        {"1e3", {}},
        {"5.0", {}},
        {"5.", {}},
        {"1,000", {}},
        {"\xd9\xa1", {}}, // ARABIC-INDIC DIGIT ONE
        {nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? std::string("'") + c.text + "'" : "null");
        std::uint64_t v = 12345;
        EXPECT_EQ(ReadWholeNumber(c.text, &v), c.value.has_value());
        EXPECT_EQ(v, c.value.value_or(12345)); // untouched when refused
    }
}

TEST(NumberText, DecimalNumbers) {
    struct Case {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"2", 2.0},        {"2.5", 2.5},  {".5", 0.5}, {"5.", 5.0}, {"0", 0.0},    {"0.01", 0.01},
        {"007.250", 7.25}, {"", {}},      {".", {}},   {"1e3", {}}, {"1E3", {}},   {"0x10", {}},
        {" 5", {}},        {"5 ", {}},    {"\t5", {}}, {"+1", {}},  {"-1", {}},    {"inf", {}},
        {"nan", {}},       {"1.2.3", {}}, {"1,5", {}}, {"5s", {}},  {nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? std::string("'") + c.text + "'" : "null");
        double v = -7;
        EXPECT_EQ(ReadDecimalNumber(c.text, &v), c.value.has_value());
        EXPECT_EQ(v, c.value.value_or(-7));
    }
    // Digits beyond what a double holds are no number at all, not infinity.
    double v = -7;
    EXPECT_FALSE(ReadDecimalNumber(std::string(400, '9').c_str(), &v));
    EXPECT_EQ(v, -7);
}

} // namespace
