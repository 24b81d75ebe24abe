// SPDX-License-Identifier: MIT
// Objects and contexts of the drawing half: what SelectObject hands back, stock objects that
// outlive DeleteObject, deletion of a selected object, the depths of compatible bitmaps,
// refused handles, and live counts that come back to zero.
#include <gtest/gtest.h>

#include "gdi_canvas.h"
#include "lifecycle.h"
#include "watch.h"

using testgdi::Canvas;

namespace {

int depthOf(x11::Id drawable) {
    Window root;
    int x, y;
    unsigned w, h, border, depth = 0;
    XGetGeometry(x11::display(), drawable, &root, &x, &y, &w, &h, &border, &depth);
    return int(depth);
}

void expectNothingAlive() {
    for (TestingObjectKind k :
         {TestingObjectKind::Brush, TestingObjectKind::Pen, TestingObjectKind::Bitmap,
          TestingObjectKind::Font, TestingObjectKind::DC})
        EXPECT_EQ(TestingLiveObjects(k), 0) << int(k);
}

TEST(GdiObjects, SelectObjectReturnsWhatItReplaced) {
    HDC dc = CreateCompatibleDC(0);
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    HPEN pen = CreatePen(PS_INSIDEFRAME, 2, RGB(4, 5, 6));
    LOGFONT lf{};
    lf.lfHeight = -11;
    HFONT font = CreateFontIndirect(&lf);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 4, 4);
    ASSERT_TRUE(dc && brush && pen && font && bitmap);

    EXPECT_EQ(SelectObject(dc, brush), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(SelectObject(dc, pen), GetStockObject(BLACK_PEN));
    EXPECT_EQ(SelectObject(dc, font), GetStockObject(SYSTEM_FONT));
    HGDIOBJ defaultBitmap = SelectObject(dc, bitmap);
    EXPECT_NE(defaultBitmap, 0);
    EXPECT_EQ(SelectObject(dc, GetStockObject(NULL_BRUSH)), brush);
    EXPECT_EQ(SelectObject(dc, GetStockObject(NULL_PEN)), pen);
    EXPECT_EQ(SelectObject(dc, GetStockObject(SYSTEM_FONT)), font);
    EXPECT_EQ(SelectObject(dc, defaultBitmap), bitmap);

    for (HGDIOBJ obj : {HGDIOBJ(brush), HGDIOBJ(pen), HGDIOBJ(font), HGDIOBJ(bitmap)})
        EXPECT_TRUE(DeleteObject(obj));
    EXPECT_TRUE(DeleteDC(dc));
    expectNothingAlive();
}

TEST(GdiObjects, StockObjectsExistAndSurviveDeleteObject) {
    const int stock[] = {WHITE_BRUSH, LTGRAY_BRUSH, GRAY_BRUSH, DKGRAY_BRUSH, BLACK_BRUSH,
                         NULL_BRUSH,  WHITE_PEN,    BLACK_PEN,  NULL_PEN,     SYSTEM_FONT};
    for (int index : stock) {
        HGDIOBJ obj = GetStockObject(index);
        ASSERT_NE(obj, 0) << index;
        DeleteObject(obj);
        EXPECT_EQ(GetStockObject(index), obj) << index;
    }
    EXPECT_EQ(GetStockObject(9), 0);
    EXPECT_EQ(GetStockObject(-1), 0);
    EXPECT_EQ(GetStockObject(14), 0); // nothing past the system font, whatever lies behind

    // The deleted white brush still paints white, and stock objects are not counted.
    Canvas c(3, 3, RGB(0, 0, 255));
    RECT r{0, 0, 3, 3};
    FillRect(c.dc(), &r, HBRUSH(GetStockObject(WHITE_BRUSH)));
    EXPECT_EQ(GetPixel(c.dc(), 1, 1), RGB(255, 255, 255));
    EXPECT_EQ(TestingLiveObjects(TestingObjectKind::Brush), 0);
}

TEST(GdiObjects, ZeroStaleAndForeignHandlesAreRefused) {
    Canvas c(4, 4, RGB(0, 0, 255));
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HBRUSH stale = CreateSolidBrush(RGB(0, 255, 0));
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 255, 0));
    DeleteObject(stale);
    SelectObject(c.dc(), red);
    SelectObject(c.dc(), GetStockObject(NULL_PEN));
    const HANDLE window = 0x0001; // the form of a window handle (bit 15 clear)
    const HANDLE badDcs[] = {0, stale, red, pen, window, 0x7FFF, 0xFFFF};
    for (HANDLE bad : badDcs) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(Rectangle(bad, 0, 0, 4, 4));
        EXPECT_FALSE(Ellipse(bad, 0, 0, 4, 4));
        EXPECT_FALSE(LineTo(bad, 3, 3));
        EXPECT_FALSE(BitBlt(bad, 0, 0, 4, 4, c.dc(), 0, 0, SRCCOPY));
        EXPECT_FALSE(BitBlt(c.dc(), 0, 0, 4, 4, bad, 0, 0, SRCCOPY));
        EXPECT_EQ(SelectObject(bad, red), 0);
        EXPECT_EQ(CreateCompatibleBitmap(bad, 2, 2), 0);
        if (bad != 0) { // 0 asks for a context compatible with the screen
            EXPECT_EQ(CreateCompatibleDC(bad), 0);
        }
        EXPECT_FALSE(DeleteDC(bad));
        EXPECT_EQ(GetPixel(bad, 0, 0), 0xFFFFFFFFu);
        EXPECT_FALSE(TextOut(bad, 0, 0, "x", 1));
        EXPECT_EQ(gdi::drawableOf(bad), 0u);
    }
    const HANDLE badObjects[] = {0, stale, c.dc(), window, 0xFFFF};
    for (HANDLE bad : badObjects) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(SelectObject(c.dc(), bad), 0);
        EXPECT_FALSE(DeleteObject(bad));
        RECT r{0, 0, 4, 4};
        EXPECT_EQ(FillRect(c.dc(), &r, bad), 0);
        EXPECT_EQ(gdi::pixmapOf(bad), 0u);
    }
    RECT r{0, 0, 4, 4};
    EXPECT_EQ(FillRect(c.dc(), &r, pen), 0); // a pen where a brush belongs
    EXPECT_EQ(SelectObject(c.dc(), c.dc()), 0);
    // Nothing above touched the canvas, and the context still holds its red brush.
    for (COLORREF px : c.read())
        ASSERT_EQ(px, RGB(0, 0, 255));
    Rectangle(c.dc(), 0, 0, 4, 4);
    EXPECT_EQ(GetPixel(c.dc(), 2, 2), RGB(255, 0, 0));
    SelectObject(c.dc(), GetStockObject(WHITE_BRUSH));
    SelectObject(c.dc(), GetStockObject(BLACK_PEN));
    DeleteObject(red);
    DeleteObject(pen);
}

TEST(GdiObjects, DeletingASelectedObjectIsDeferredUntilItIsDeselected) {
    Canvas c(2, 2);
    HBRUSH brush = CreateSolidBrush(RGB(9, 9, 9));
    HGDIOBJ old = SelectObject(c.dc(), brush);
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_EQ(TestingLiveObjects(TestingObjectKind::Brush), 1); // still in use by the context
    EXPECT_FALSE(DeleteObject(brush));                          // but its handle is dead already
    EXPECT_EQ(SelectObject(c.dc(), brush), 0);
    Rectangle(c.dc(), 0, 0, 2, 2); // draws with it safely
    EXPECT_EQ(SelectObject(c.dc(), old), brush);
    EXPECT_EQ(TestingLiveObjects(TestingObjectKind::Brush), 0);

    // A bitmap deleted while selected lives until its context is deleted.
    HDC dc = CreateCompatibleDC(c.dc());
    HBITMAP bm = CreateCompatibleBitmap(c.dc(), 5, 5);
    SelectObject(dc, bm);
    x11::Id pixmap = gdi::pixmapOf(bm);
    EXPECT_TRUE(DeleteObject(bm));
    EXPECT_EQ(gdi::drawableOf(dc), pixmap);
    EXPECT_EQ(testgdi::xErrorsDuring([&] { Rectangle(dc, 0, 0, 5, 5); }), 0);
    EXPECT_EQ(TestingLiveObjects(TestingObjectKind::Bitmap), 2); // the canvas's and this one
    DeleteDC(dc);
    EXPECT_EQ(TestingLiveObjects(TestingObjectKind::Bitmap), 1);
}

TEST(GdiObjects, CompatibleBitmapsTakeTheDepthOfTheirContext) {
    Window w = XCreateSimpleWindow(x11::display(), x11::rootWindow(), 0, 0, 8, 8, 0, 0, 0);
    HDC wdc = gdi::createWindowContext(x11::Id(w));
    ASSERT_TRUE(gdi::isWindowContext(wdc));
    HDC mem = CreateCompatibleDC(wdc);
    EXPECT_FALSE(gdi::isWindowContext(mem));
    HBITMAP screenDepth = CreateCompatibleBitmap(wdc, 3, 3);
    HBITMAP mono = CreateCompatibleBitmap(mem, 3, 3); // the 1x1 monochrome default is selected
    EXPECT_EQ(depthOf(gdi::drawableOf(mem)), 1);
    EXPECT_EQ(depthOf(gdi::pixmapOf(screenDepth)), x11::depth());
    EXPECT_EQ(depthOf(gdi::pixmapOf(mono)), 1);
    HGDIOBJ old = SelectObject(mem, screenDepth);
    HBITMAP again = CreateCompatibleBitmap(mem, 2, 2);
    EXPECT_EQ(depthOf(gdi::pixmapOf(again)), x11::depth());
    // One bitmap is selected into one memory context at a time, and never into a window's.
    HDC other = CreateCompatibleDC(0);
    EXPECT_EQ(SelectObject(other, screenDepth), 0);
    EXPECT_EQ(SelectObject(wdc, again), 0);
    EXPECT_EQ(CreateCompatibleBitmap(wdc, 0, 5), 0);
    EXPECT_EQ(CreateCompatibleBitmap(wdc, 5, -1), 0);
    EXPECT_EQ(CreateCompatibleBitmap(wdc, 40000, 5), 0);
    EXPECT_FALSE(DeleteDC(wdc)); // a window's context goes back through the window half
    SelectObject(mem, old);
    DeleteDC(other);
    DeleteDC(mem);
    gdi::releaseWindowContext(wdc);
    EXPECT_FALSE(gdi::isWindowContext(wdc));
    for (HBITMAP b : {screenDepth, mono, again})
        DeleteObject(b);
    XDestroyWindow(x11::display(), w);
    expectNothingAlive();
}

// Resources of one type (an atom name such as "GC" or "PIXMAP") the server holds for us.
int serverResources(const char* type) {
    static Window ours =
        XCreateSimpleWindow(x11::display(), x11::rootWindow(), 0, 0, 1, 1, 0, 0, 0);
    std::map<std::string, int> held = testsupport::clientResources(x11::display(), ours);
    auto found = held.find(type);
    return found == held.end() ? 0 : found->second;
}

TEST(GdiObjects, ContextsMadeEveryFrameLeaveNoGcsBehind) {
    // The meter makes its contexts anew for every frame; GCs must not pile up on the server.
    Canvas frame(16, 16);
    HBRUSH brushes[12];
    for (int i = 0; i < 12; ++i)
        brushes[i] = CreateSolidBrush(RGB(20 * i, 0, 255 - 20 * i));
    auto drawFrame = [&] {
        HDC dc = CreateCompatibleDC(0);
        HGDIOBJ old = SelectObject(dc, frame.bitmap());
        for (int i = 0; i < 12; ++i) {
            RECT r{std::int16_t(i), 0, std::int16_t(i + 1), 16};
            FillRect(dc, &r, brushes[i]);
        }
        BitBlt(frame.dc(), 0, 0, 8, 8, dc, 8, 8, SRCCOPY);
        SelectObject(dc, old);
        DeleteDC(dc);
    };
    drawFrame();
    int gcs = serverResources("GC");
    for (int n = 0; n < 50; ++n)
        drawFrame();
    EXPECT_EQ(serverResources("GC"), gcs);
    for (HBRUSH b : brushes)
        DeleteObject(b);
}

TEST(GdiObjects, ShutdownFreesEveryObjectStillAlive) {
    auto pixmapsOnServer = [] { return serverResources("PIXMAP"); };
    XSync(x11::display(), False);
    int before = pixmapsOnServer();
    HDC dc = CreateCompatibleDC(0);
    HDC wdc = CreateCompatibleDC(0);
    HBITMAP a = CreateCompatibleBitmap(dc, 10, 10);
    CreateCompatibleBitmap(dc, 10, 10);
    SelectObject(dc, a);
    DeleteObject(a); // deferred: only the context holds it now
    CreateSolidBrush(0);
    CreatePen(PS_SOLID, 1, 0);
    LOGFONT lf{};
    CreateFontIndirect(&lf);
    XSync(x11::display(), False);
    EXPECT_EQ(pixmapsOnServer(), before + 2);
    EXPECT_EQ(TestingLiveObjects(TestingObjectKind::DC), 2);

    int gcsBefore = serverResources("GC");
    gdi::shutdown();
    expectNothingAlive();
    XSync(x11::display(), False);
    EXPECT_LT(pixmapsOnServer(), before);        // the two and the stock monochrome bitmap
    EXPECT_LT(serverResources("GC"), gcsBefore); // and the shared GCs
    EXPECT_FALSE(Rectangle(dc, 0, 0, 1, 1));
    EXPECT_FALSE(DeleteDC(wdc));
    gdi::startup();
    EXPECT_NE(GetStockObject(WHITE_BRUSH), 0);
    EXPECT_FALSE(DeleteDC(dc)); // handles from before stay dead after the new start
}

} // namespace
