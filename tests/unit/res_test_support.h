// SPDX-License-Identifier: MIT
// Looking up an entry of the program's resource table the way the window system does: string
// names without regard to case, small-integer names by value.
#pragma once

#include "resources.h"

#include <cstdint>
#include <strings.h>

inline bool IsIntegerName(const char* name) {
    return std::uintptr_t(name) <= 0xFFFF;
}

inline const RESOURCE* FindTableResource(WORD type, const char* name) {
    for (int i = 0; i < g_nResources; ++i) {
        const RESOURCE& r = g_Resources[i];
        if (r.type != type)
            continue;
        if (IsIntegerName(name) || IsIntegerName(r.name)) {
            if (r.name == name)
                return &r;
        } else if (strcasecmp(r.name, name) == 0) {
            return &r;
        }
    }
    return nullptr;
}
