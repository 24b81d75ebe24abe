// SPDX-License-Identifier: MIT
// Reading a version record back, for the tests: the tree of blocks, the fixed part, the string
// values and the translation list.
#pragma once

#include "little_endian.h"
#include "version_record.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct VersionBlock {
    std::string_view key;
    const BYTE* value; // cbValue bytes, inside the record
    WORD cbValue;
    std::vector<VersionBlock> children;
};

namespace version_reader {

inline std::size_t Align4(std::size_t n) {
    return (n + 3) & ~std::size_t(3);
}

// Parses the block at offset `at` of the record, which must end by `limit`.
inline std::optional<VersionBlock> ParseBlock(const BYTE* data, std::size_t at, std::size_t limit) {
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

inline const VersionBlock* Child(const VersionBlock& parent, std::string_view key) {
    for (const VersionBlock& child : parent.children)
        if (child.key == key)
            return &child;
    return nullptr;
}

} // namespace version_reader

// The whole tree, or nothing when a length, a key or a child does not fit inside its parent.
inline std::optional<VersionBlock> ParseVersionRecord(const BYTE* data, std::size_t size) {
    std::optional<VersionBlock> root = version_reader::ParseBlock(data, 0, size);
    if (root && le::word(data) != size && version_reader::Align4(le::word(data)) != size)
        return std::nullopt; // bytes left over after the root block
    return root;
}

// The fixed part of a parsed record: its root must be "VS_VERSION_INFO" carrying 52 value bytes
// that begin with the signature.
inline std::optional<VersionFixedInfo> ReadVersionFixedInfo(const VersionBlock& root) {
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

// A string value from the "StringFileInfo" table named by language and code page ("040904E4").
inline std::optional<std::string> FindVersionString(const VersionBlock& root,
                                                    std::string_view table, std::string_view key) {
    const VersionBlock* info = version_reader::Child(root, "StringFileInfo");
    const VersionBlock* strings = info ? version_reader::Child(*info, table) : nullptr;
    const VersionBlock* entry = strings ? version_reader::Child(*strings, key) : nullptr;
    if (!entry || entry->cbValue == 0 || entry->value[entry->cbValue - 1] != 0)
        return std::nullopt; // absent, or a value that is not a NUL-terminated string
    return std::string(reinterpret_cast<const char*>(entry->value), entry->cbValue - 1);
}

// The (language, code page) pairs of "VarFileInfo" / "Translation".
inline std::vector<std::pair<WORD, WORD>> ReadVersionTranslations(const VersionBlock& root) {
    std::vector<std::pair<WORD, WORD>> pairs;
    const VersionBlock* var = version_reader::Child(root, "VarFileInfo");
    const VersionBlock* list = var ? version_reader::Child(*var, "Translation") : nullptr;
    if (list)
        for (std::size_t i = 0; i + 4 <= list->cbValue; i += 4)
            pairs.emplace_back(le::word(list->value + i), le::word(list->value + i + 2));
    return pairs;
}
