// SPDX-License-Identifier: MIT
// What a test that runs against the private X server can ask of the harness.
#pragma once

#include <string>

namespace testsupport {
class Xvfb;
const std::string& displayName(); // ":N" of the private server
Xvfb& server();
} // namespace testsupport
