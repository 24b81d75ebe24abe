// SPDX-License-Identifier: MIT
// The desktop entry and the AppStream metainfo: what they say of the program agrees with what
// the build installs and with each other, and the release version is the program's one version.
#include <gtest/gtest.h>

#include "torvane_packaging_paths.h"
#include "torvane_version.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string ReadAll(const char* path) {
    std::ifstream file(path);
    std::stringstream s;
    s << file.rdbuf();
    return s.str();
}

// The texts of every <tag>...</tag> of an XML text, in order.
std::vector<std::string> ElementTexts(const std::string& xml, const std::string& tag) {
    std::vector<std::string> texts;
    std::string open = "<" + tag + ">", close = "</" + tag + ">";
    for (auto at = xml.find(open); at != std::string::npos; at = xml.find(open, at + 1)) {
        auto start = at + open.size(), end = xml.find(close, start);
        if (end == std::string::npos)
            break;
        texts.push_back(xml.substr(start, end - start));
    }
    return texts;
}

} // namespace

// The desktop entry's syntax and keys are the validators' (packaging_validators); here it is
// held to what the build makes: it runs the program the build installs, shows the icons the
// build exports, and says what the metainfo says of the program's name and categories.
TEST(ResPackaging, DesktopEntryAgreesWithTheBuildAndTheMetainfo) {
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
    // The installed program by its name alone, found on the PATH, with no file to open.
    EXPECT_EQ(keys["Exec"], TORVANE_PROGRAM_FILE);
    EXPECT_EQ(keys["Icon"], TORVANE_APP_ID);
    for (int size : {TORVANE_ICON_SIZES}) {
        std::string dir = std::to_string(size) + "x" + std::to_string(size);
        std::string icon = TORVANE_ICON_DIR "/" + dir + "/apps/" + keys["Icon"] + ".png";
        EXPECT_TRUE(std::filesystem::is_regular_file(icon)) << icon;
    }

    std::string metainfo = ReadAll(TORVANE_METAINFO_PATH);
    std::vector<std::string> name = ElementTexts(metainfo, "name");
    ASSERT_EQ(name.size(), 1u) << TORVANE_METAINFO_PATH;
    EXPECT_EQ(keys["Name"], name[0]);
    std::string categories;
    for (const std::string& category : ElementTexts(metainfo, "category"))
        categories += category + ";";
    EXPECT_FALSE(categories.empty());
    EXPECT_EQ(keys["Categories"], categories);

    // The program opens a window of its own and does not end a launch sequence: a terminal
    // would be an empty window more, and launch feedback a busy pointer until it timed out.
    EXPECT_EQ(keys["Terminal"], "false");
    EXPECT_EQ(keys["StartupNotify"], "false");
    // The class the program's window carries (StartupWMClass) is compared with the running
    // program's own in the program's tests.
    EXPECT_FALSE(keys["StartupWMClass"].empty());
}

TEST(ResPackaging, MetainfoCarriesTheReleaseVersion) {
    std::string xml = ReadAll(TORVANE_METAINFO_PATH);
    ASSERT_FALSE(xml.empty()) << TORVANE_METAINFO_PATH;
    EXPECT_EQ(xml.find('@'), std::string::npos) << "a placeholder left unconfigured";
    EXPECT_NE(xml.find("<id>" TORVANE_APP_ID "</id>"), std::string::npos);
    EXPECT_NE(xml.find("<launchable type=\"desktop-id\">" TORVANE_APP_ID ".desktop</launchable>"),
              std::string::npos);
    EXPECT_NE(xml.find("<project_license>MIT</project_license>"), std::string::npos);
    EXPECT_NE(xml.find("<binary>" TORVANE_PROGRAM_FILE "</binary>"), std::string::npos);
    std::string release = "<release version=\"" TORVANE_VERSION "\"";
    EXPECT_NE(xml.find(release), std::string::npos) << release;
    EXPECT_EQ(xml.find("<release ", xml.find(release) + 1), std::string::npos) << "one release";
}
