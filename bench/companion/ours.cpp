// The program's own runner (see ours.h). The main window is the program's: its class with the
// program's window procedure, built from its template. The frame steps are the program's own
// revolution operations (BindRevolutionOps), so that only the clock differs.
#include "ours.h"

#include "resources.h"
#include "torvane.h"
#include "winsys_testing.h"

namespace bench {
namespace {

constexpr HINSTANCE kInstance = 1;

DWORD microTicks() {
    return DWORD(monotonicNanos() / 1000);
}

} // namespace

std::unique_ptr<OursRunner> OursRunner::open(std::string* error) {
    static bool registered = false;
    if (!registered) {
        SetResourceTable(kInstance, g_Resources, g_nResources);
        WNDCLASS wc; // as WinMain registers it
        FillMainClass(&wc, kInstance);
        registered = RegisterClass(&wc);
        if (!registered) {
            *error = "the window class \"Torvane\" cannot be registered";
            return nullptr;
        }
    }
    std::unique_ptr<OursRunner> r(new OursRunner);
    r->hwndMain_ = CreateDialog(kInstance, "Torvane", 0, nullptr);
    if (!r->hwndMain_ || !hbmFrame) {
        *error = "the main window cannot be made from its template";
        return nullptr;
    }
    BindRevolutionOps(&r->rev_, r->hwndMain_, &r->ops_);
    PlatformCloseOnSignals(r->hwndMain_); // Ctrl+C ends the run through the program's close path
    ShowWindow(r->hwndMain_, SW_SHOWNORMAL);
    return r;
}

OursRunner::~OursRunner() {
    if (IsWindow(hwndMain_))
        DestroyWindow(hwndMain_);
    pumpAll();
}

void OursRunner::pumpMessage() {
    ops_.pfnPumpMessage(ops_.pContext);
}

bool OursRunner::quitting() {
    return ops_.pfnIsQuitting(ops_.pContext) != 0;
}

void OursRunner::openFrame() {
    ops_.pfnOpenFrame(ops_.pContext);
}

void OursRunner::closeFrame() {
    ops_.pfnCloseFrame(ops_.pContext);
}

void OursRunner::drawFrame(std::int16_t phase, std::int16_t i) {
    ops_.pfnDrawFrame(ops_.pContext, phase, i);
}

void OursRunner::copyFrame() {
    ops_.pfnCopyFrame(ops_.pContext);
}

void OursRunner::pumpAll() {
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT)
            continue;
        if (!IsWindow(hwndMain_) || !IsDialogMessage(hwndMain_, &m)) {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    }
}

void OursRunner::measureStep() {
    MeasureStep(hwndMain_);
}

double OursRunner::runRevolutionMicroTicks() {
    PlatformSetTickSource(microTicks);
    double speed = RunRevolution(hwndMain_);
    PlatformSetTickSource(nullptr);
    return speed * 1000.0; // 60000 / microseconds is thousandths of an rpm
}

std::string OursRunner::readout(int id) const {
    char text[32] = "";
    GetWindowText(GetDlgItem(hwndMain_, id), text, int(sizeof text));
    return text;
}

int OursRunner::width() const {
    return cxPicture;
}
int OursRunner::height() const {
    return cyPicture;
}

} // namespace bench
