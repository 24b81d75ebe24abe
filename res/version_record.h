// SPDX-License-Identifier: MIT
// Reading a version record in the 16-bit VS_VERSIONINFO layout: the tree of blocks, the fixed
// part, the string values and the translation list. The program itself never reads its record;
// the tests and the packaging check what was built.
//
// Each block is WORD cbBlock (bytes of the block and its children), WORD cbValue, the key as
// NUL-terminated ASCII padded to four bytes, the value padded to four bytes, then the children,
// each starting on a four-byte boundary counted from the start of the record.
#pragma once

#include "winsys_types.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct VersionBlock {
    std::string_view key;
    const BYTE* value; // cbValue bytes, inside the record
    WORD cbValue;
    std::vector<VersionBlock> children;
};

// The record's fixed part, VS_FIXEDFILEINFO.
struct VersionFixedInfo {
    DWORD dwSignature;
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};

inline constexpr DWORD VS_FFI_SIGNATURE = 0xFEEF04BD;
inline constexpr DWORD VS_FFI_STRUCVERSION = 0x00010000;
inline constexpr DWORD VS_FFI_FILEFLAGSMASK = 0x3F;
inline constexpr DWORD VOS_DOS_WINDOWS16 = 0x00010001;
inline constexpr DWORD VFT_APP = 1;

// The whole tree, or nothing when a length, a key or a child does not fit inside its parent.
std::optional<VersionBlock> ParseVersionRecord(const BYTE* data, std::size_t size);

// The fixed part of a parsed record: its root must be "VS_VERSION_INFO" carrying 52 value bytes
// that begin with the signature.
std::optional<VersionFixedInfo> ReadVersionFixedInfo(const VersionBlock& root);

// A string value from the "StringFileInfo" table named by language and code page ("040904E4").
std::optional<std::string> FindVersionString(const VersionBlock& root, std::string_view table,
                                             std::string_view key);

// The (language, code page) pairs of "VarFileInfo" / "Translation".
std::vector<std::pair<WORD, WORD>> ReadVersionTranslations(const VersionBlock& root);
