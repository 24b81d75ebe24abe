// SPDX-License-Identifier: MIT
// The program-wide flag that the close handling sets and the measurement reads. It lives in a
// file of its own so that the measurement's pure pieces and their tests link without the main
// window's module.
#include "torvane.h"

std::int16_t bQuitting = 0;
