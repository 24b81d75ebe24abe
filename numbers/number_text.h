// SPDX-License-Identifier: MIT
// Numbers as a person types them on a command line, read by one set of rules for every program
// of the project: plain decimal digits and, in a decimal number, at most one point among them.
// Nothing else is taken for a number: no sign, no white space, no exponent, no hexadecimal, no
// "inf" or "nan", no digit of another script. A typo stops the program instead of turning into
// some other value. The callers check the range they allow.
#pragma once

#include <cstdint>

// A whole number in plain digits ("0", "42", "007"), at most 18446744073709551615. False for
// anything else, a null text included.
bool ReadWholeNumber(const char* text, std::uint64_t* value);

// A decimal number: digits with at most one point among them and at least one digit ("2",
// "2.5", ".5", "5."), and finite. False for anything else, a null text included.
bool ReadDecimalNumber(const char* text, double* value);
