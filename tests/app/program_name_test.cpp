// SPDX-License-Identifier: MIT
// The program's WM_CLASS, also under names other than its own: the built executable and copies
// of it with other names carry the class the desktop entry names (StartupWMClass), by which a
// desktop matches the window to the entry that launched it.
#include <gtest/gtest.h> // before any X header: Xlib defines Bool and Status as macros

#include "display_env.h"
#include "main_window.h"
#include "process.h"
#include "torvane_packaging_paths.h"
#include "xinput.h"

#include <X11/Xutil.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The value of a key of the desktop entry, empty when it has none.
std::string DesktopKey(const std::string& key) {
    std::ifstream entry(TORVANE_DESKTOP_PATH);
    for (std::string line; std::getline(entry, line);)
        if (line.starts_with(key + "="))
            return line.substr(key.size() + 1);
    return "";
}

} // namespace

TEST(ProgramName, TheProgramAndCopiesUnderOtherNamesCarryTheEntrysClass) {
    const std::string wmClass = DesktopKey("StartupWMClass");
    ASSERT_FALSE(wmClass.empty()) << TORVANE_DESKTOP_PATH;
    fs::path dir = fs::temp_directory_path() / ("torvane-name-" + std::to_string(getpid()));
    fs::create_directories(dir);
    for (const char* name : {"", "torvane-bin", "meter", "Torvane.real"}) {
        SCOPED_TRACE(*name ? name : "the built program");
        fs::path copy = *name ? dir / name : fs::path(TORVANE_EXE);
        if (*name)
            fs::copy_file(TORVANE_EXE, copy, fs::copy_options::overwrite_existing);
        testsupport::Process process({copy.string()}, testsupport::displayName());
        testsupport::XClient x;
        Window main = x.waitForWindow(testsupport::kTitle, 10, process.pid());
        ASSERT_NE(main, 0u) << process.errorOutput();
        XClassHint hint{};
        ASSERT_TRUE(XGetClassHint(x.display(), main, &hint));
        EXPECT_STREQ(hint.res_name, "torvane");
        EXPECT_EQ(hint.res_class, wmClass);
        XFree(hint.res_name);
        XFree(hint.res_class);
        x.requestClose(main);
        EXPECT_EQ(process.wait(5), 0);
    }
    fs::remove_all(dir);
}
