// SPDX-License-Identifier: MIT
// A small JSON writer for the benchmark's one-object report: nested objects and arrays,
// numbers, strings and booleans, written in the order given. Pure: builds a string.
#pragma once

#include <string>
#include <string_view>

namespace bench {

class JsonWriter {
  public:
    // The key is ignored at the top level and inside an array, whose members have none.
    JsonWriter& beginObject(std::string_view key = {});
    JsonWriter& endObject();
    JsonWriter& beginArray(std::string_view key);
    JsonWriter& endArray();
    JsonWriter& number(std::string_view key, double value); // non-finite values become null
    JsonWriter& integer(std::string_view key, long long value);
    JsonWriter& string(std::string_view key, std::string_view value);
    JsonWriter& boolean(std::string_view key, bool value);

    // The text so far; a complete object once every beginObject has its endObject.
    const std::string& str() const { return out_; }

  private:
    void key(std::string_view k);
    JsonWriter& open(std::string_view k, char bracket);
    JsonWriter& close(char bracket);
    std::string out_;
    std::string open_;  // the brackets of the open containers, innermost last
    bool first_ = true; // no member yet in the innermost open container
};

// s as a JSON string literal, quotes included; a byte that is no part of valid UTF-8 becomes
// U+FFFD, so that the text stays JSON.
std::string jsonQuote(std::string_view s);

} // namespace bench
