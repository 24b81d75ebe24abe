// SPDX-License-Identifier: MIT
// The program's WM_CLASS under names other than its own: copies of the built executable with
// other names keep the class the desktop entry names (StartupWMClass=Torvane).
#include <gtest/gtest.h> // before any X header: Xlib defines Bool and Status as macros

#include "display_env.h"
#include "process.h"
#include "xinput.h"

#include <X11/Xutil.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

TEST(ProgramName, CopiesUnderOtherNamesKeepTheClass) {
    fs::path dir = fs::temp_directory_path() / ("torvane-name-" + std::to_string(getpid()));
    fs::create_directories(dir);
    for (const char* name : {"torvane-bin", "meter", "Torvane.real"}) {
        SCOPED_TRACE(name);
        fs::path copy = dir / name;
        fs::copy_file(TORVANE_EXE, copy, fs::copy_options::overwrite_existing);
        testsupport::Process process({copy.string()}, testsupport::displayName());
        testsupport::XClient x;
        Window main = x.waitForWindow("Torvane for Windows", 10, process.pid());
        ASSERT_NE(main, 0u) << process.errorOutput();
        XClassHint hint{};
        ASSERT_TRUE(XGetClassHint(x.display(), main, &hint));
        EXPECT_STREQ(hint.res_name, "torvane");
        EXPECT_STREQ(hint.res_class, "Torvane");
        XFree(hint.res_name);
        XFree(hint.res_class);
        x.requestClose(main);
        EXPECT_EQ(process.wait(5), 0);
    }
    fs::remove_all(dir);
}
