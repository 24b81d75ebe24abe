// SPDX-License-Identifier: MIT
// The program's version record, built at compile time from TORVANE_VERSION.
#include "version_record.h"

#include "byte_writer.h"

#include "resources.h"
#include "torvane_version.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace {

// Writes blocks into a buffer large enough for any record this program carries; the exact-sized
// copy below is what the resource table holds.
struct RecordWriter : ByteWriter<1024> {
    constexpr void text(std::string_view s) {
        for (char c : s)
            byte(BYTE(c));
        byte(0);
    }
    constexpr void align() {
        while (size % 4 != 0)
            byte(0);
    }
    // Starts a block and returns its offset; the length is filled in by close().
    constexpr std::size_t open(std::string_view key, std::size_t cbValue) {
        align();
        std::size_t at = size;
        word(0);
        word(unsigned(cbValue));
        text(key);
        align();
        return at;
    }
    constexpr void close(std::size_t at) {
        std::size_t length = size - at;
        bytes[at] = BYTE(length & 0xFF);
        bytes[at + 1] = BYTE(length >> 8);
    }
    constexpr void string(std::string_view key, std::string_view value) {
        std::size_t at = open(key, value.size() + 1); // the value's NUL counts
        text(value);
        close(at);
    }
};

constexpr DWORD kVersionMS = (DWORD(TORVANE_VERSION_MAJOR) << 16) | DWORD(TORVANE_VERSION_MINOR);
constexpr DWORD kVersionLS = (DWORD(TORVANE_VERSION_PATCH) << 16) | DWORD(TORVANE_VERSION_TWEAK);
constexpr WORD kLanguage = 0x0409; // U.S. English
constexpr WORD kCodePage = 0x04E4; // 1252

constexpr RecordWriter WriteRecord() {
    RecordWriter w;
    std::size_t root = w.open("VS_VERSION_INFO", sizeof(VersionFixedInfo));
    w.dword(VS_FFI_SIGNATURE);
    w.dword(VS_FFI_STRUCVERSION);
    w.dword(kVersionMS); // file version
    w.dword(kVersionLS);
    w.dword(kVersionMS); // product version
    w.dword(kVersionLS);
    w.dword(VS_FFI_FILEFLAGSMASK);
    w.dword(0); // no flags: a release build
    w.dword(VOS_DOS_WINDOWS16);
    w.dword(VFT_APP);
    w.dword(0); // subtype
    w.dword(0); // no file date
    w.dword(0);

    std::size_t info = w.open("StringFileInfo", 0);
    std::size_t table = w.open("040904E4", 0);
    w.string("CompanyName", "");
    w.string("FileDescription", "Torvane for Windows");
    w.string("FileVersion", TORVANE_VERSION);
    w.string("InternalName", "Torvane");
    w.string("LegalCopyright", "");
    w.string("LegalTrademarks", "");
    w.string("OriginalFilename", "TORVANE.EXE");
    w.string("ProductName", "Torvane for Windows");
    w.string("ProductVersion", TORVANE_VERSION);
    w.close(table);
    w.close(info);

    std::size_t var = w.open("VarFileInfo", 0);
    std::size_t translation = w.open("Translation", 4);
    w.word(kLanguage);
    w.word(kCodePage);
    w.close(translation);
    w.close(var);

    w.close(root);
    return w;
}

constexpr RecordWriter kWritten = WriteRecord();
static_assert(sizeof(VersionFixedInfo) == 52);

constexpr std::array<BYTE, kWritten.size> ExactRecord() {
    std::array<BYTE, kWritten.size> out{};
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = kWritten.bytes[i];
    return out;
}
constinit const std::array<BYTE, kWritten.size> kRecord = ExactRecord();

} // namespace

const BYTE* VersionRecordBytes() {
    return kRecord.data();
}
DWORD VersionRecordSize() {
    return DWORD(kRecord.size());
}
