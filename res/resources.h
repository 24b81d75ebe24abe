// SPDX-License-Identifier: MIT
// The program's fixed data as one resource table: the main window's and the About box's dialog
// templates, the icon (a group directory and its one image) and the version record. The program
// hands the table to SetResourceTable before it makes its first window.
#pragma once

#include "winsys_user.h"

#include <array>

// Filled in during static initialisation (MAKEINTRESOURCE names are no constant expressions),
// so complete by the time main runs; the data it points at is constant-initialised.
extern const RESOURCE g_Resources[];
extern const int g_nResources;

// The icon's one image: a 32 x 32, 16-colour device-independent bitmap with its AND mask, as the
// RT_ICON resource stores it, and the RT_GROUP_ICON directory that names it.
inline constexpr int ICON_IMAGE_SIZE = 744;
inline constexpr int ICON_GROUP_SIZE = 20;
extern const std::array<BYTE, ICON_IMAGE_SIZE> g_IconImage;
extern const std::array<BYTE, ICON_GROUP_SIZE> g_IconGroup;

// The version record in the 16-bit VS_VERSIONINFO layout.
const BYTE* VersionRecordBytes();
DWORD VersionRecordSize();
