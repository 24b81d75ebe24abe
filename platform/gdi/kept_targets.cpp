// SPDX-License-Identifier: MIT
// What the drawing half keeps per drawable instead of making it for each paint: the Xft target
// of every drawable that text has been drawn on (on a server with RENDER, a picture made and
// freed with it), and the off-screen copy of each window that paints in one step. Both live
// until their window is destroyed or their bitmap deleted.
#include "gdi/gdi_internal.h"
#include "gdi/state.h"

#include <map>

namespace gdi {
namespace {

// A kept text target and the clip it holds, so that a clip is sent only when it changes.
struct TextTarget {
    x11::Id target = 0;
    bool clipped = false;
    x11::Box clip{};
};
std::map<x11::Id, TextTarget> g_textTargets;

struct PaintBuffer {
    x11::Id pixmap = 0;
    int width = 0, height = 0;
};
std::map<x11::Id, PaintBuffer> g_paintBuffers;

bool sameBox(const x11::Box& a, const x11::Box& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

} // namespace

x11::Id textTargetOf(Dc& dc) {
    if (!dc.drawable)
        return 0;
    TextTarget& t = g_textTargets[dc.drawable];
    if (!t.target) {
        t = TextTarget{};
        t.target = x11::draw::createTextTarget(dc.drawable, dc.depth);
        if (!t.target) {
            g_textTargets.erase(dc.drawable);
            return 0;
        }
    }
    if (t.clipped != dc.clipped || (dc.clipped && !sameBox(t.clip, dc.clip))) {
        x11::draw::setTextClip(t.target, dc.clipped ? &dc.clip : nullptr);
        t.clipped = dc.clipped;
        t.clip = dc.clip;
    }
    return t.target;
}

void forgetTextTarget(x11::Id drawable) {
    auto it = g_textTargets.find(drawable);
    if (it == g_textTargets.end())
        return;
    x11::draw::freeTextTarget(it->second.target);
    g_textTargets.erase(it);
}

x11::Id paintBufferOf(x11::Id window, int width, int height) {
    PaintBuffer& b = g_paintBuffers[window];
    if (b.pixmap && b.width == width && b.height == height)
        return b.pixmap;
    if (b.pixmap) {
        forgetTextTarget(b.pixmap);
        x11::draw::freePixmap(b.pixmap);
    }
    b = PaintBuffer{x11::draw::createPixmap(width, height, x11::draw::screenDepth()), width,
                    height};
    if (!b.pixmap)
        g_paintBuffers.erase(window);
    return b.pixmap;
}

void forgetPaintBuffer(x11::Id window) {
    auto it = g_paintBuffers.find(window);
    if (it == g_paintBuffers.end())
        return;
    forgetTextTarget(it->second.pixmap);
    x11::draw::freePixmap(it->second.pixmap);
    g_paintBuffers.erase(it);
}

void forgetAllKept() {
    while (!g_paintBuffers.empty())
        forgetPaintBuffer(g_paintBuffers.begin()->first);
    while (!g_textTargets.empty())
        forgetTextTarget(g_textTargets.begin()->first);
}

} // namespace gdi
