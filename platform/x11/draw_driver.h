// SPDX-License-Identifier: MIT
// The contract between the drawing half (platform/gdi) and the X server: every request the
// drawing half makes goes through one of these entries. The drawing half validates handles and
// keeps every piece of state (which GC holds which colour, which clip); the driver only turns
// a call into requests (the frame's own written straight into the connection, the rest through
// Xlib or Xft), without round trips except where an entry says so.
// Coordinates and sizes arrive already cut to X's 16-bit fields.
#pragma once

#include "x11/xid.h"

#include <cstdint>

namespace x11 {

// A rectangle or an arc's box in X's fields.
struct Box {
    std::int16_t x, y;
    std::uint16_t width, height;
};

// A line from (x1, y1) to (x2, y2) in X's fields.
struct Segment {
    std::int16_t x1, y1, x2, y2;
};

// What text layout needs of a font, in pixels.
struct FontMetrics {
    int ascent;       // baseline to the top of the tallest glyph
    int descent;      // baseline to the bottom of the lowest glyph
    int pixelSize;    // the em size the font was opened at
    int aveCharWidth; // mean advance of 'a'..'z' and 'A'..'Z', rounded
    int maxCharWidth; // widest advance
};

namespace draw {

// --- The screen ---------------------------------------------------------------------------
int screenDepth();  // depth of the default visual (the depth of windows and their bitmaps)
int screenWidth();  // pixels
int screenHeight(); // pixels
int screenDpi();    // Xft.dpi of the server's resources, rounded; 96 when unset or absurd

// --- Colours ------------------------------------------------------------------------------
std::uint32_t pixelOf(std::uint32_t colorref, int depth); // X pixel of 0x00BBGGRR at a depth
std::uint32_t colorOf(std::uint32_t pixel, int depth);    // 0x00BBGGRR of an X pixel

// --- Pixmaps and GCs ----------------------------------------------------------------------
Id createPixmap(int width, int height, int depth); // 0 for a depth the screen lacks, or when the
                                                   // server refuses a large one (a round trip)
void freePixmap(Id pixmap);                        // frees a pixmap made by createPixmap
Id createGc(Id drawable); // a GC for drawables of that one's depth: solid fills, thin lines
                          // without their last point, no exposure events from copies
void freeGc(Id gc);       // frees a GC made by createGc
void setForeground(Id gc, std::uint32_t pixel); // colour of fills, lines and set bits
void setBackground(Id gc, std::uint32_t pixel); // colour of clear bits in copyPlane
void setLineWidth(Id gc, int width);            // 0: thin lines; >0: wide arc outlines
void setClip(Id gc, const Box* clip);           // limits drawing to clip; null: no limit

// --- Drawing ------------------------------------------------------------------------------
void fillRectangles(Id drawable, Id gc, const Box* boxes, int count);      // solid rectangles
void fillArc(Id drawable, Id gc, const Box& box, int start, int sweep);    // pie slice, 1/64 deg
void drawArc(Id drawable, Id gc, const Box& box, int start, int sweep);    // arc outline only
void drawSegments(Id drawable, Id gc, const Segment* segments, int count); // thin lines
void copyArea(Id from, Id to, Id gc, int xFrom, int yFrom, int width, int height, int xTo,
              int yTo); // pixel copy between drawables of one depth
void copyPlane(Id from, Id to, Id gc, int xFrom, int yFrom, int width, int height, int xTo,
               int yTo); // a 1-bit drawable into another depth: set bits in the foreground,
                         // clear bits in the background colour
bool readPixel(Id drawable, int x, int y, std::uint32_t* pixel); // one round trip; false
                                                                 // outside the drawable

// --- Completion ---------------------------------------------------------------------------
void sync();  // the server has processed every request sent so far (one round trip, if any is owed)
void flush(); // every request made so far is sent; nothing waits for the server

// --- Fonts and text -----------------------------------------------------------------------
// The nearest installed face to `face` at a pixel size (the em), heavier from weight 600 on.
// "Helv", "MS Sans Serif" and "System" ask for a sans-serif face, Helvetica-metric faces
// first. 0 when no font at all can be opened.
Id openFont(const char* face, int pixelSize, int weight, bool italic);
void closeFont(Id font);                             // frees a font made by openFont
bool fontMetrics(Id font, FontMetrics* metrics);     // false for an unknown font
int textWidth(Id font, const char* text, int count); // advance of Latin-1 text in pixels
bool fontFamily(Id font, char* buffer, int size);    // the family the font resolved to
Id createTextTarget(Id drawable, int depth);         // where Xft draws on that drawable
void freeTextTarget(Id target);                      // frees a target of createTextTarget
void setTextClip(Id target, const Box* clip);        // limits text; null: no limit
void drawText(Id target, Id font, int x, int baseline, std::uint32_t colorref, const char* text,
              int count); // Latin-1 glyphs, their origin at (x, baseline), no background

} // namespace draw
} // namespace x11
