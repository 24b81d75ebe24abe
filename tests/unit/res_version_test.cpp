// SPDX-License-Identifier: MIT
// The version record: its bytes where the layout fixes them, everything read back through the
// reader, the reader's refusal of broken records, and the one version everywhere.
#include <gtest/gtest.h>

#include "res_test_support.h"
#include "torvane_version.h"
#include "version_reader.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::vector<BYTE> RecordBytes() {
    const RESOURCE* r = FindTableResource(RT_VERSION, MAKEINTRESOURCE(1));
    if (r == nullptr)
        return {};
    const BYTE* b = static_cast<const BYTE*>(r->data);
    return std::vector<BYTE>(b, b + r->size);
}

// Whether the record holds these bytes, given as a string literal of known length.
template <std::size_t N> bool Contains(const std::vector<BYTE>& rec, const char (&bytes)[N]) {
    std::string_view hay(reinterpret_cast<const char*>(rec.data()), rec.size());
    return hay.find(std::string_view(bytes, N - 1)) != std::string_view::npos;
}

std::vector<std::string> Keys(const VersionBlock& b) {
    std::vector<std::string> keys;
    for (const VersionBlock& c : b.children)
        keys.emplace_back(c.key);
    return keys;
}

} // namespace

// Hand-laid blocks from the 16-bit layout: the root's header and key with the fixed part's
// signature right after it, one string, and the translation list.
TEST(ResVersion, BytesFollowTheSixteenBitLayout) {
    std::vector<BYTE> rec = RecordBytes();
    ASSERT_GE(rec.size(), 24u);
    EXPECT_EQ(rec[0] | (rec[1] << 8), int(rec.size())) << "root length is the whole record";
    EXPECT_EQ(rec[2] | (rec[3] << 8), 52) << "the fixed part";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec.data() + 4)), "VS_VERSION_INFO");
    EXPECT_EQ(std::vector<BYTE>(rec.begin() + 20, rec.begin() + 24),
              (std::vector<BYTE>{0xBD, 0x04, 0xEF, 0xFE}));

    // "FileVersion\0" is 12 bytes, so the value starts right after it at offset 16.
    EXPECT_TRUE(Contains(rec, "\x14\0\x04\0"
                              "FileVersion\0"
                              "1.1\0"));
    // "CompanyName\0" likewise; an empty value is its NUL alone.
    EXPECT_TRUE(Contains(rec, "\x11\0\x01\0"
                              "CompanyName\0"
                              "\0"));
    // "Translation\0" (12 bytes) then the pair 0x0409, 0x04E4: 20 bytes in all.
    EXPECT_TRUE(Contains(rec, "\x14\0\x04\0"
                              "Translation\0"
                              "\x09\x04\xE4\x04"));
}

TEST(ResVersion, FixedPartReadsBack) {
    std::vector<BYTE> rec = RecordBytes();
    auto root = ParseVersionRecord(rec.data(), rec.size());
    ASSERT_TRUE(root.has_value());
    auto fixed = ReadVersionFixedInfo(*root);
    ASSERT_TRUE(fixed.has_value());
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwStrucVersion, 0x00010000u);
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010001u); // 1.1
    EXPECT_EQ(fixed->dwFileVersionLS, 0u);          // .0.0
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010001u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0u);
    EXPECT_EQ(fixed->dwFileFlagsMask, 0x3Fu);
    EXPECT_EQ(fixed->dwFileFlags, 0u);
    EXPECT_EQ(fixed->dwFileOS, 0x00010001u);
    EXPECT_EQ(fixed->dwFileType, 1u);
    EXPECT_EQ(fixed->dwFileSubtype, 0u);
    EXPECT_EQ(fixed->dwFileDateMS, 0u);
    EXPECT_EQ(fixed->dwFileDateLS, 0u);
}

TEST(ResVersion, StringsAndTranslationReadBack) {
    std::vector<BYTE> rec = RecordBytes();
    auto root = ParseVersionRecord(rec.data(), rec.size());
    ASSERT_TRUE(root.has_value());
    EXPECT_EQ(Keys(*root), (std::vector<std::string>{"StringFileInfo", "VarFileInfo"}));
    ASSERT_EQ(root->children.size(), 2u);
    EXPECT_EQ(Keys(root->children[0]), (std::vector<std::string>{"040904E4"}));

    const std::pair<const char*, const char*> strings[] = {
        {"CompanyName", ""},
        {"FileDescription", "Torvane for Windows"},
        {"FileVersion", "1.1"},
        {"InternalName", "Torvane"},
        {"LegalCopyright", ""},
        {"LegalTrademarks", ""},
        {"OriginalFilename", "TORVANE.EXE"},
        {"ProductName", "Torvane for Windows"},
        {"ProductVersion", "1.1"},
    };
    std::vector<std::string> expectedKeys;
    for (const auto& [key, value] : strings) {
        expectedKeys.emplace_back(key);
        EXPECT_EQ(FindVersionString(*root, "040904E4", key), std::optional<std::string>(value))
            << key;
    }
    ASSERT_FALSE(root->children[0].children.empty());
    EXPECT_EQ(Keys(root->children[0].children[0]), expectedKeys) << "no other strings";
    EXPECT_EQ(FindVersionString(*root, "040904E4", "Comments"), std::nullopt);
    EXPECT_EQ(FindVersionString(*root, "040704E4", "FileVersion"), std::nullopt);

    EXPECT_EQ(ReadVersionTranslations(*root),
              (std::vector<std::pair<WORD, WORD>>{{0x0409, 0x04E4}}));
}

// The reader is what vouches for the record, so a record it accepts must be whole: each case
// breaks one thing in a copy of the real record.
TEST(ResVersion, ReaderRefusesBrokenRecords) {
    const std::vector<BYTE> good = RecordBytes();
    ASSERT_TRUE(ParseVersionRecord(good.data(), good.size()).has_value());
    std::size_t stringFileInfo = 4 + 16 + 52; // root header, key, fixed part
    ASSERT_EQ(std::string(reinterpret_cast<const char*>(good.data() + stringFileInfo + 4)),
              "StringFileInfo");

    struct Case {
        const char* what;
        void (*breakIt)(std::vector<BYTE>&, std::size_t child);
    };
    const Case cases[] = {
        {"cut short", [](std::vector<BYTE>& r, std::size_t) { r.resize(r.size() - 6); }},
        {"root longer than the data", [](std::vector<BYTE>& r, std::size_t) { r[0] += 8; }},
        {"child longer than its parent",
         [](std::vector<BYTE>& r, std::size_t c) { r[c + 1] = 0x7F; }},
        {"child shorter than its header",
         [](std::vector<BYTE>& r, std::size_t c) {
             r[c] = 2;
             r[c + 1] = 0;
         }},
        {"key without its NUL",
         [](std::vector<BYTE>& r, std::size_t) { std::fill(r.begin() + 4, r.end(), BYTE('A')); }},
        {"value past the block", [](std::vector<BYTE>& r, std::size_t) { r[3] = 0x7F; }},
        {"bytes after the root", [](std::vector<BYTE>& r, std::size_t) { r.resize(r.size() + 8); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<BYTE> bad = good;
        c.breakIt(bad, stringFileInfo);
        EXPECT_FALSE(ParseVersionRecord(bad.data(), bad.size()).has_value());
    }

    std::vector<BYTE> unsigned_ = good;
    unsigned_[20] = 0; // the fixed part's signature
    auto root = ParseVersionRecord(unsigned_.data(), unsigned_.size());
    ASSERT_TRUE(root.has_value());
    EXPECT_FALSE(ReadVersionFixedInfo(*root).has_value());
}

// The version is written once; the record's texts and numbers both come from it.
TEST(ResVersion, OneVersionEverywhere) {
    EXPECT_STREQ(TORVANE_VERSION, "1.1");
    char joined[16];
    std::snprintf(joined, sizeof joined, "%d.%d", TORVANE_VERSION_MAJOR, TORVANE_VERSION_MINOR);
    EXPECT_STREQ(joined, TORVANE_VERSION);

    std::vector<BYTE> rec = RecordBytes();
    auto root = ParseVersionRecord(rec.data(), rec.size());
    ASSERT_TRUE(root.has_value());
    EXPECT_EQ(FindVersionString(*root, "040904E4", "FileVersion"), TORVANE_VERSION);
    EXPECT_EQ(FindVersionString(*root, "040904E4", "ProductVersion"), TORVANE_VERSION);
    auto fixed = ReadVersionFixedInfo(*root);
    ASSERT_TRUE(fixed.has_value());
    DWORD ms = (DWORD(TORVANE_VERSION_MAJOR) << 16) | DWORD(TORVANE_VERSION_MINOR);
    EXPECT_EQ(fixed->dwFileVersionMS, ms);
    EXPECT_EQ(fixed->dwProductVersionMS, ms);
}
