// SPDX-License-Identifier: MIT
// The desktop entry and the AppStream metainfo: the keys a desktop needs, and the release
// version configured from the program's one version.
#include <gtest/gtest.h>

#include "torvane_packaging_paths.h"
#include "torvane_version.h"

#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

std::string ReadAll(const char* path) {
    std::ifstream file(path);
    std::stringstream s;
    s << file.rdbuf();
    return s.str();
}

} // namespace

TEST(ResPackaging, DesktopEntryLaunchesTheProgramWithItsIcon) {
    std::istringstream lines(ReadAll(TORVANE_DESKTOP_PATH));
    std::string line;
    ASSERT_TRUE(std::getline(lines, line)) << TORVANE_DESKTOP_PATH;
    EXPECT_EQ(line, "[Desktop Entry]");
    std::map<std::string, std::string> keys;
    while (std::getline(lines, line)) {
        auto eq = line.find('=');
        ASSERT_NE(eq, std::string::npos) << "a line that is no key: " << line;
        EXPECT_TRUE(keys.emplace(line.substr(0, eq), line.substr(eq + 1)).second)
            << "twice: " << line;
    }
    EXPECT_EQ(keys["Type"], "Application");
    EXPECT_EQ(keys["Name"], "Torvane");
    EXPECT_EQ(keys["Exec"], "torvane");
    EXPECT_EQ(keys["Icon"], TORVANE_APP_ID);
    EXPECT_EQ(keys["Terminal"], "false");
    EXPECT_EQ(keys["StartupNotify"], "false"); // the window does not end a launch sequence
    EXPECT_EQ(keys["StartupWMClass"], "Torvane");
    EXPECT_FALSE(keys["Comment"].empty());
    EXPECT_EQ(keys["Categories"], "System;Monitor;");
}

TEST(ResPackaging, MetainfoCarriesTheReleaseVersion) {
    std::string xml = ReadAll(TORVANE_METAINFO_PATH);
    ASSERT_FALSE(xml.empty()) << TORVANE_METAINFO_PATH;
    EXPECT_EQ(xml.find('@'), std::string::npos) << "a placeholder left unconfigured";
    EXPECT_NE(xml.find("<id>" TORVANE_APP_ID "</id>"), std::string::npos);
    EXPECT_NE(xml.find("<launchable type=\"desktop-id\">" TORVANE_APP_ID ".desktop</launchable>"),
              std::string::npos);
    EXPECT_NE(xml.find("<project_license>MIT</project_license>"), std::string::npos);
    EXPECT_NE(xml.find("<binary>torvane</binary>"), std::string::npos);
    std::string release = "<release version=\"" TORVANE_VERSION "\"";
    EXPECT_NE(xml.find(release), std::string::npos) << release;
    EXPECT_EQ(xml.find("<release ", xml.find(release) + 1), std::string::npos) << "one release";
}
