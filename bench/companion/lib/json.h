// A small JSON writer for the benchmark's one-object report: nested objects, numbers, strings
// and booleans, written in the order given. Pure: builds a string.
#pragma once

#include <string>
#include <string_view>

namespace bench {

class JsonWriter {
  public:
    JsonWriter& beginObject(std::string_view key = {}); // key ignored at the top level
    JsonWriter& endObject();
    JsonWriter& number(std::string_view key, double value); // non-finite values become null
    JsonWriter& integer(std::string_view key, long long value);
    JsonWriter& string(std::string_view key, std::string_view value);
    JsonWriter& boolean(std::string_view key, bool value);

    // The text so far; a complete object once every beginObject has its endObject.
    const std::string& str() const { return out_; }

  private:
    void key(std::string_view k);
    std::string out_;
    int depth_ = 0;
    bool first_ = true; // no member yet in the innermost open object
};

// s as a JSON string literal, quotes included.
std::string jsonQuote(std::string_view s);

} // namespace bench
