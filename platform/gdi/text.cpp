// SPDX-License-Identifier: MIT
// Text: colours and background mode of a context, TextOut, DrawText, font metrics and text
// extents. Glyphs are drawn by Xft through the driver; the opaque background is a fill in the
// context's background colour behind each line, and a mnemonic's underline is a one-pixel bar
// one row below the baseline.
#include "gdi/gdi_internal.h"
#include "gdi/geometry.h"
#include "gdi/state.h"
#include "gdi/text_layout.h"

#include <algorithm>
#include <cstring>

namespace gdi {
namespace {

int lineHeight(const Font& f) {
    return f.metrics.ascent + f.metrics.descent;
}

int widthOf(const Font& f, std::string_view s) {
    return x11::draw::textWidth(f.font, s.data(), int(s.size()));
}

void fill(Dc& dc, COLORREF color, long long l, long long t, long long r, long long b) {
    XBox box;
    if (!rectangleBox(l, t, r, b, &box))
        return;
    x11::draw::fillRectangles(dc.drawable, gcFor(dc, color).gc, &box, 1);
}

// Glyphs go to the server at 16-bit positions. Characters lying wholly beyond the 16-bit
// range are left out (they could not land in a drawable), so that no position wraps.
void trimToRange(const Font& f, long long& x, std::string_view& s, int& underline) {
    if (x >= 0 && x + widthOf(f, s) <= 32767)
        return; // the usual case: nothing to leave out
    size_t begin = 0, end = s.size();
    long long left = x;
    for (size_t i = 0; i < s.size(); ++i) {
        long long right = left + widthOf(f, s.substr(i, 1));
        if (right > 32767) {
            end = i;
            break;
        }
        if (right <= 0 && begin == i) {
            begin = i + 1;
            x = right;
        }
        left = right;
    }
    s = s.substr(begin, end > begin ? end - begin : 0);
    underline -= int(begin);
}

// One line of text with its top left corner at (x, y); the underlined character, if any, gets
// its bar.
void drawLine(Dc& dc, long long x, long long y, std::string_view s, int underline) {
    const Font& f = usableFont(dc);
    int height = lineHeight(f);
    if (y + height <= 0 || y + f.metrics.ascent > 32767 || x >= 32767)
        return; // nothing can land, or the baseline itself would leave X's range
    trimToRange(f, x, s, underline);
    int width = widthOf(f, s);
    if (s.empty() || x + width <= 0 || x < -32768)
        return;
    if (dc.bkMode == OPAQUE)
        fill(dc, dc.bkColor, x, y, x + width, y + height);
    if (x11::Id target = textTargetOf(dc))
        x11::draw::drawText(target, f.font, int(x), int(y) + f.metrics.ascent, dc.textColor,
                            s.data(), int(s.size()));
    if (underline >= 0 && size_t(underline) < s.size()) {
        long long from = x + widthOf(f, s.substr(0, size_t(underline)));
        long long to = x + widthOf(f, s.substr(0, size_t(underline) + 1));
        long long bar = y + f.metrics.ascent + 1;
        fill(dc, dc.textColor, from, bar, to, bar + 1);
    }
}

int lengthOf(const char* text, int count) {
    if (!text)
        return 0;
    return count < 0 ? int(std::strlen(text)) : count;
}

void metricsOf(const Font& f, TEXTMETRIC* tm) {
    const x11::FontMetrics& m = f.metrics;
    int height = m.ascent + m.descent;
    *tm = TEXTMETRIC{std::int16_t(height),
                     std::int16_t(m.ascent),
                     std::int16_t(m.descent),
                     std::int16_t(std::max(0, height - m.pixelSize)),
                     0,
                     std::int16_t(m.aveCharWidth),
                     std::int16_t(m.maxCharWidth)};
}

} // namespace

bool fontMetrics(HFONT font, TEXTMETRIC* tm) {
    Font* f = fontOf(font);
    if (!f || !tm)
        return false;
    metricsOf(*f, tm);
    return true;
}

bool fontFace(HFONT font, char* buffer, int size) {
    Font* f = fontOf(font);
    return f && x11::draw::fontFamily(f->font, buffer, size);
}

char mnemonicChar(const char* text) {
    if (!text)
        return 0;
    TextLine shown = stripPrefix(text, true);
    return shown.underline < 0 ? 0 : shown.text[std::size_t(shown.underline)];
}

} // namespace gdi

using namespace gdi;

COLORREF SetBkColor(HDC hdc, COLORREF color) {
    Dc* dc = lookup<Dc>(hdc);
    if (!dc)
        return 0;
    COLORREF old = dc->bkColor;
    dc->bkColor = color & 0xFFFFFF;
    return old;
}

COLORREF GetBkColor(HDC hdc) {
    Dc* dc = lookup<Dc>(hdc);
    return dc ? dc->bkColor : 0;
}

COLORREF SetTextColor(HDC hdc, COLORREF color) {
    Dc* dc = lookup<Dc>(hdc);
    if (!dc)
        return 0;
    COLORREF old = dc->textColor;
    dc->textColor = color & 0xFFFFFF;
    return old;
}

int SetBkMode(HDC hdc, int mode) {
    Dc* dc = lookup<Dc>(hdc);
    if (!dc || (mode != OPAQUE && mode != TRANSPARENT))
        return 0;
    int old = dc->bkMode;
    dc->bkMode = mode;
    return old;
}

BOOL TextOut(HDC hdc, int x, int y, const char* text, int count) {
    Dc* dc = lookup<Dc>(hdc);
    if (!dc || !hasDrawable(*dc))
        return FALSE;
    drawLine(*dc, x, y, std::string_view(text ? text : "", size_t(lengthOf(text, count))), -1);
    return TRUE;
}

int DrawText(HDC hdc, const char* text, int count, RECT* rect, UINT format) {
    Dc* dc = lookup<Dc>(hdc);
    if (!dc || !rect)
        return 0;
    bool calcOnly = (format & DT_CALCRECT) != 0;
    if (!calcOnly && !hasDrawable(*dc))
        return 0;
    const Font& f = usableFont(*dc);
    std::string_view s(text ? text : "", size_t(lengthOf(text, count)));
    bool single = (format & DT_SINGLELINE) != 0;
    auto lines = layoutLines(s, !(format & DT_NOPREFIX), single, (format & DT_WORDBREAK) != 0,
                             rect->right - rect->left,
                             [&f](std::string_view piece) { return widthOf(f, piece); });
    int height = lineHeight(f) * int(lines.size());
    if (calcOnly) {
        int widest = 0;
        for (const TextLine& line : lines)
            widest = std::max(widest, widthOf(f, line.text));
        rect->right = std::int16_t(std::min(32767, rect->left + widest));
        rect->bottom = std::int16_t(std::min(32767, rect->top + height));
        return height;
    }
    long long y = rect->top;
    if (single && (format & DT_VCENTER))
        y = rect->top + (rect->bottom - rect->top - lineHeight(f)) / 2;
    else if (single && (format & DT_BOTTOM))
        y = rect->bottom - lineHeight(f);
    for (const TextLine& line : lines) {
        int width = widthOf(f, line.text);
        long long x = rect->left;
        if (format & DT_CENTER)
            x = rect->left + (rect->right - rect->left - width) / 2;
        else if (format & DT_RIGHT)
            x = rect->right - width;
        drawLine(*dc, x, y, line.text, line.underline);
        y += lineHeight(f);
    }
    return height;
}

BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* tm) {
    Dc* dc = lookup<Dc>(hdc);
    if (!dc || !tm)
        return FALSE;
    metricsOf(usableFont(*dc), tm); // the context's copy: valid even if the font was deleted
    return TRUE;
}

DWORD GetTextExtent(HDC hdc, const char* text, int count) {
    Dc* dc = lookup<Dc>(hdc);
    if (!dc)
        return 0;
    std::string_view s(text ? text : "", size_t(lengthOf(text, count)));
    const Font& f = usableFont(*dc);
    return DWORD(MAKELONG(WORD(widthOf(f, s)), WORD(lineHeight(f))));
}
