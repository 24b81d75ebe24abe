// SPDX-License-Identifier: MIT
// The JSON reader (see json_read.h): recursive descent over the text, one function per kind of
// value.
#include "json_read.h"

#include "printable.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace bench {
namespace {

// Parses a text into a tree of JsonValue and looks values up in that tree. parseJson starts
// Parser::value, which picks a reader by the first character; array and object call value again
// one level deeper. All readers share one position and one error, and a false result passes
// straight up to parseJson. Limits on depth, number of values and string length stop a text from
// exhausting stack or memory.
constexpr int kMaxDepth = 64;
// A value takes about a hundred bytes once read, whatever its text: a bound on their number is
// a bound on the memory a text can cost (a report holds about a thousand).
constexpr std::size_t kMaxValues = 100'000;
// Strings of a report are names and command lines: none is anywhere near this long.
constexpr std::size_t kMaxString = 65'536;

// Each reader starts at pos and, when it succeeds, leaves pos just after what it read. pos never
// passes the end of text.
struct Parser {
    std::string_view text;
    std::size_t pos = 0;
    std::size_t values = 0;
    std::string error;

    bool failAt(const std::string& why) {
        if (error.empty()) {
            long line = 1;
            for (std::size_t k = 0; k < pos && k < text.size(); ++k)
                line += text[k] == '\n';
            error = why + " at line " + std::to_string(line);
        }
        return false;
    }
    void space() {
        while (pos < text.size() &&
               (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n' || text[pos] == '\r'))
            ++pos;
    }
    // substr stops at the end of the text, so a cut-off "tru" simply fails to match. Letters after
    // the word are left for the next reader, which refuses them.
    bool literal(std::string_view word) {
        if (text.substr(pos, word.size()) != word)
            return failAt("an unexpected word");
        pos += word.size();
        return true;
    }
    bool hex4(unsigned* out) {
        // Testing for all four characters here lets the loop index without further checks.
        if (pos + 4 > text.size())
            return failAt("a short \\u escape");
        unsigned v = 0;
        for (int k = 0; k < 4; ++k) {
            char c = text[pos++];
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= unsigned(c - '0');
            else if (c >= 'a' && c <= 'f')
                v |= unsigned(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                v |= unsigned(c - 'A' + 10);
            else
                return failAt("a bad \\u escape");
        }
        *out = v;
        return true;
    }
    // Encodes one code unit from hex4, at most 0xFFFF, so three bytes are enough. For 0xE9 the
    // second branch gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
    static void utf8(unsigned c, std::string& s) {
        if (c < 0x80) {
            s += char(c);
        } else if (c < 0x800) {
            s += char(0xC0 | (c >> 6));
            s += char(0x80 | (c & 0x3F));
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // Half of a surrogate pair has no UTF-8 form of its own.
            s += '?';
        } else {
            s += char(0xE0 | (c >> 12));
            s += char(0x80 | ((c >> 6) & 0x3F));
            s += char(0x80 | (c & 0x3F));
        }
    }
    // Expects pos on the opening quote and appends the decoded text to s, which callers pass in
    // empty. Both values and member names are read here, so the length limit covers both.
    bool string(std::string& s) {
        ++pos; // the opening quote
        for (;;) {
            if (pos >= text.size())
                return failAt("a string without its closing quote");
            char c = text[pos++];
            if (c == '"')
                return true;
            // Comes after the test for the closing quote, so a string of exactly 65536 decoded
            // bytes can still end.
            if (s.size() >= kMaxString)
                return failAt("a string longer than 65536 bytes");
            // Without the cast, bytes from 0x80 up would be negative where char is signed, and
            // UTF-8 text would be taken for control characters.
            if (static_cast<unsigned char>(c) < 0x20)
                return failAt("a control character in a string");
            if (c != '\\') {
                s += c;
                continue;
            }
            if (pos >= text.size())
                return failAt("a string without its closing quote");
            char e = text[pos++];
            switch (e) {
            case '"': s += '"'; break;
            case '\\': s += '\\'; break;
            case '/': s += '/'; break;
            case 'b': s += '\b'; break;
            case 'f': s += '\f'; break;
            case 'n': s += '\n'; break;
            case 'r': s += '\r'; break;
            case 't': s += '\t'; break;
            case 'u': {
                unsigned v = 0;
                if (!hex4(&v))
                    return false;
                utf8(v, s);
                break;
            }
            default: return failAt("a bad escape in a string");
            }
        }
    }
    // Checks the JSON grammar by hand first, because strtod alone would also accept forms such as
    // "inf", hexadecimal or a leading plus.
    bool number(double* out) {
        std::size_t start = pos;
        if (pos < text.size() && text[pos] == '-')
            ++pos;
        auto digits = [&] {
            std::size_t from = pos;
            while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9')
                ++pos;
            return pos > from;
        };
        // A leading zero stands alone: of "012" only the 0 is read, and the 1 then fails as
        // unexpected text.
        if (pos < text.size() && text[pos] == '0')
            ++pos;
        else if (!digits())
            return failAt("a bad number");
        // The comma operator steps over the point before asking for digits, so "1." is refused and
        // "1.5" passes.
        if (pos < text.size() && text[pos] == '.' && (++pos, !digits()))
            return failAt("a bad number");
        if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
            ++pos;
            if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
                ++pos;
            if (!digits())
                return failAt("a bad number");
        }
        // strtod needs a terminated string, which a string_view does not promise.
        std::string copy(text.substr(start, pos - start));
        errno = 0;
        *out = std::strtod(copy.c_str(), nullptr);
        // A well-formed number such as 1e999 overflows to infinity and is refused.
        if (!std::isfinite(*out))
            return failAt("a number out of range");
        return true;
    }
    bool value(JsonValue& v, int depth) {
        // The outermost value has depth 0, so 64 nested arrays pass if the innermost is empty, and
        // anything inside that one fails.
        if (depth >= kMaxDepth)
            return failAt("nesting deeper than 64 levels");
        // Containers count as well as their contents: [1,2] is three values. Member names are not
        // counted.
        if (++values > kMaxValues)
            return failAt("more than 100000 values");
        space();
        if (pos >= text.size())
            return failAt("the end of the text where a value belongs");
        char c = text[pos];
        switch (c) {
        case 'n': v.kind = JsonValue::NUL; return literal("null");
        case 't':
            v.kind = JsonValue::BOOLEAN;
            v.boolean = true;
            return literal("true");
        case 'f': v.kind = JsonValue::BOOLEAN; return literal("false");
        case '"': v.kind = JsonValue::STRING; return string(v.string);
        case '[': return array(v, depth);
        case '{': return object(v, depth);
        default:
            if (c == '-' || (c >= '0' && c <= '9')) {
                v.kind = JsonValue::NUMBER;
                return number(&v.number);
            }
            return failAt("an unexpected character '" + printable(std::string(1, c)) + "'");
        }
    }
    // Steps over `c` when it comes next.
    bool eat(char c) {
        // A mismatch is no error here, so that callers can try ',' and then the closing bracket
        // before they fail.
        if (pos >= text.size() || text[pos] != c)
            return false;
        ++pos;
        return true;
    }
    // Steps into an array or an object: `v` takes its kind; true when `close` ends it at once.
    bool enter(JsonValue& v, JsonValue::Kind kind, char close) {
        v.kind = kind;
        ++pos;
        space();
        return eat(close);
    }
    bool array(JsonValue& v, int depth) {
        if (enter(v, JsonValue::ARRAY, ']'))
            return true;
        for (;;) {
            // The element is added first and then filled in place, which avoids copying whole
            // subtrees. After a comma the loop goes straight to value(), so "[1,]" fails on the
            // bracket.
            v.items.emplace_back();
            if (!value(v.items.back(), depth + 1))
                return false;
            space();
            if (eat(','))
                continue;
            if (eat(']'))
                return true;
            return failAt("an array without ',' or ']'");
        }
    }
    bool object(JsonValue& v, int depth) {
        if (enter(v, JsonValue::OBJECT, '}'))
            return true;
        for (;;) {
            space();
            if (pos >= text.size() || text[pos] != '"')
                return failAt("an object member without a quoted name");
            std::string key;
            if (!string(key))
                return false;
            space();
            if (!eat(':'))
                return failAt("an object member without ':'");
            // Repeated names are all kept, in the order of the text; get() finds the first.
            v.members.emplace_back(std::move(key), JsonValue{});
            if (!value(v.members.back().second, depth + 1))
                return false;
            space();
            if (eat(','))
                continue;
            if (eat('}'))
                return true;
            return failAt("an object without ',' or '}'");
        }
    }
};

} // namespace

// Returns null for a missing key and also for any value that is not an object, so callers need not
// check the kind first. The pointer leads into this value's own members.
const JsonValue* JsonValue::get(std::string_view key) const {
    if (kind != OBJECT)
        return nullptr;
    for (const auto& m : members)
        if (m.first == key)
            return &m.second;
    return nullptr;
}

// Walks one key per dot: "build.git" gets "build", then "git" inside it, and null at any step ends
// the walk. An empty path gives this value itself, and a key that contains a dot cannot be
// reached.
const JsonValue* JsonValue::at(std::string_view path) const {
    const JsonValue* v = this;
    while (v && !path.empty()) {
        std::size_t dot = path.find('.');
        v = v->get(path.substr(0, dot));
        path = dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
    }
    return v;
}

// *error is written only on failure. The tree holds its own copies of all strings, so text need
// not outlive the call.
std::optional<JsonValue> parseJson(std::string_view text, std::string* error) {
    Parser p{text, 0, 0, {}};
    JsonValue v;
    if (!p.value(v, 0)) {
        *error = p.error;
        return std::nullopt;
    }
    p.space();
    // Only whitespace may follow the value; "{} x" is refused although its object is well formed.
    if (p.pos != text.size()) {
        p.failAt("more text after the value");
        *error = p.error;
        return std::nullopt;
    }
    return v;
}

} // namespace bench
