// SPDX-License-Identifier: MIT
// Pure pieces of text layout: mnemonic prefixes ('&') and breaking text into lines. No font
// or server here; the width of a piece of text comes from the caller.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace gdi {

// One line as shown: its characters and the index of the underlined one (-1 for none).
struct TextLine {
    std::string text;
    int underline = -1;
};

// Removes the mnemonic marks of a piece of text: "&x" shows x underlined, "&&" shows one '&',
// a lone '&' at the end shows nothing. With prefixes off the text is shown as it is.
inline TextLine stripPrefix(std::string_view text, bool prefixes) {
    TextLine line;
    line.text.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (prefixes && c == '&') {
            if (++i >= text.size())
                break; // a lone '&' at the end marks nothing
            if (text[i] != '&' && line.underline < 0)
                line.underline = int(line.text.size());
            c = text[i];
        }
        line.text.push_back(c);
    }
    return line;
}

// Splits text into the lines DrawText shows. Single-line text is one line whatever it holds.
// Otherwise "\n" (or "\r\n") ends a line, and with wordBreak a line that would be wider than
// maxWidth breaks after its last space that keeps it within (a word wider than maxWidth
// stands alone on its line). width(std::string_view) measures shown characters.
template <class Width>
std::vector<TextLine> layoutLines(std::string_view text, bool prefixes, bool singleLine,
                                  bool wordBreak, int maxWidth, Width&& width) {
    std::vector<TextLine> lines;
    if (singleLine) {
        lines.push_back(stripPrefix(text, prefixes));
        return lines;
    }
    size_t start = 0;
    while (true) {
        size_t end = text.find('\n', start);
        std::string_view raw =
            text.substr(start, end == std::string_view::npos ? text.npos : end - start);
        if (!raw.empty() && raw.back() == '\r')
            raw.remove_suffix(1);
        TextLine whole = stripPrefix(raw, prefixes);
        if (!wordBreak || width(whole.text) <= maxWidth) {
            lines.push_back(std::move(whole));
        } else {
            // Greedy breaking on the shown text; the underline index moves with its line.
            std::string_view rest = whole.text;
            int offset = 0;
            while (!rest.empty()) {
                size_t cut = rest.size();
                if (width(rest) > maxWidth) {
                    size_t space = rest.find(' ');
                    cut = space == rest.npos ? rest.size() : space;
                    for (size_t s = space; s != rest.npos; s = rest.find(' ', s + 1)) {
                        if (width(rest.substr(0, s)) > maxWidth)
                            break;
                        cut = s;
                    }
                }
                TextLine piece{std::string(rest.substr(0, cut)), -1};
                if (whole.underline >= offset && whole.underline < offset + int(cut))
                    piece.underline = whole.underline - offset;
                lines.push_back(std::move(piece));
                size_t skip = cut;
                while (skip < rest.size() && rest[skip] == ' ')
                    ++skip;
                rest.remove_prefix(skip);
                offset += int(skip);
            }
        }
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return lines;
}

} // namespace gdi
