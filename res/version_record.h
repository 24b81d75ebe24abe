// SPDX-License-Identifier: MIT
// The version record in the 16-bit VS_VERSIONINFO layout: its fixed part and the constants the
// program's record is written with. The program itself never reads its record; the tests read
// it back (tests/unit/version_reader.h).
//
// Each block is WORD cbBlock (bytes of the block and its children), WORD cbValue, the key as
// NUL-terminated ASCII padded to four bytes, the value padded to four bytes, then the children,
// each starting on a four-byte boundary counted from the start of the record.
#pragma once

#include "winsys_types.h"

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
