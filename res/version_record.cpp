// SPDX-License-Identifier: MIT
// The program's version record, built at compile time from TORVANE_VERSION, and the reader the
// tests use to check it.
#include "version_record.h"

#include "byte_writer.h"
#include "little_endian.h"

#include "resources.h"
#include "torvane_version.h"

#include <array>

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

std::size_t Align4(std::size_t n) {
    return (n + 3) & ~std::size_t(3);
}

// Parses the block at offset `at` of the record, which must end by `limit`.
std::optional<VersionBlock> ParseBlock(const BYTE* data, std::size_t at, std::size_t limit) {
    if (limit < at || limit - at < 4)
        return std::nullopt;
    std::size_t cbBlock = le::word(data + at);
    WORD cbValue = le::word(data + at + 2);
    if (cbBlock < 4 || cbBlock > limit - at)
        return std::nullopt;
    std::size_t end = at + cbBlock;
    std::size_t keyStart = at + 4;
    std::size_t keyEnd = keyStart;
    while (keyEnd < end && data[keyEnd] != 0)
        ++keyEnd;
    if (keyEnd == end)
        return std::nullopt; // the key has no terminating NUL inside the block
    std::size_t valueStart = Align4(keyEnd + 1);
    if (valueStart > end || cbValue > end - valueStart)
        return std::nullopt;

    VersionBlock block{
        std::string_view(reinterpret_cast<const char*>(data + keyStart), keyEnd - keyStart),
        data + valueStart,
        cbValue,
        {}};
    for (std::size_t child = Align4(valueStart + cbValue); child < end;) {
        std::optional<VersionBlock> parsed = ParseBlock(data, child, end);
        if (!parsed)
            return std::nullopt;
        child = Align4(child + le::word(data + child));
        block.children.push_back(std::move(*parsed));
    }
    return block;
}

const VersionBlock* Child(const VersionBlock& parent, std::string_view key) {
    for (const VersionBlock& child : parent.children)
        if (child.key == key)
            return &child;
    return nullptr;
}

} // namespace

const BYTE* VersionRecordBytes() {
    return kRecord.data();
}
DWORD VersionRecordSize() {
    return DWORD(kRecord.size());
}

std::optional<VersionBlock> ParseVersionRecord(const BYTE* data, std::size_t size) {
    std::optional<VersionBlock> root = ParseBlock(data, 0, size);
    if (root && le::word(data) != size && Align4(le::word(data)) != size)
        return std::nullopt; // bytes left over after the root block
    return root;
}

std::optional<VersionFixedInfo> ReadVersionFixedInfo(const VersionBlock& root) {
    if (root.key != "VS_VERSION_INFO" || root.cbValue != sizeof(VersionFixedInfo))
        return std::nullopt;
    DWORD fields[13];
    for (int i = 0; i < 13; ++i)
        fields[i] = le::dword(root.value + 4 * i);
    if (fields[0] != VS_FFI_SIGNATURE)
        return std::nullopt;
    return VersionFixedInfo{fields[0],  fields[1],  fields[2], fields[3], fields[4],
                            fields[5],  fields[6],  fields[7], fields[8], fields[9],
                            fields[10], fields[11], fields[12]};
}

std::optional<std::string> FindVersionString(const VersionBlock& root, std::string_view table,
                                             std::string_view key) {
    const VersionBlock* info = Child(root, "StringFileInfo");
    const VersionBlock* strings = info ? Child(*info, table) : nullptr;
    const VersionBlock* entry = strings ? Child(*strings, key) : nullptr;
    if (!entry || entry->cbValue == 0 || entry->value[entry->cbValue - 1] != 0)
        return std::nullopt; // absent, or a value that is not a NUL-terminated string
    return std::string(reinterpret_cast<const char*>(entry->value), entry->cbValue - 1);
}

std::vector<std::pair<WORD, WORD>> ReadVersionTranslations(const VersionBlock& root) {
    std::vector<std::pair<WORD, WORD>> pairs;
    const VersionBlock* var = Child(root, "VarFileInfo");
    const VersionBlock* list = var ? Child(*var, "Translation") : nullptr;
    if (list)
        for (std::size_t i = 0; i + 4 <= list->cbValue; i += 4)
            pairs.emplace_back(le::word(list->value + i), le::word(list->value + i + 2));
    return pairs;
}
