// SPDX-License-Identifier: MIT
// The display systems a test can start privately, from the one table of recipes that the
// scripts read too (recipes.txt, compiled in): what must be installed, the environment, how
// readiness shows, and the command line, with placeholders filled in by the caller.
#pragma once

#include "private_server.h"

#include <map>
#include <string>
#include <vector>

namespace xserver {

struct Recipe {
    std::string name;
    std::vector<std::string> needs; // programs in PATH, or files given with a slash
    std::vector<std::string> env;
    std::string ready; // "displayfd", "line FILE MARKER" or "none"
    std::vector<std::string> argv;
};

// The recipe of that name; nullptr when the table has none.
const Recipe* recipe(const std::string& name);

// The first of the recipe's needs that is missing, "" when all are there.
std::string missing(const Recipe& recipe);

// Placeholder values, by name without the @ signs: W, H, SCREEN, DIR, HOST, CONF.
using Values = std::map<std::string, std::string>;

// The recipe's command line, environment and log (DIR/<name>.log, none without DIR) with the
// placeholders filled in; more arguments may be added before it is started.
Launch launchOf(const Recipe& recipe, const Values& values);

// Starts the recipe with its output in DIR/<name>.log and waits until it is ready. Returns the
// display it made (":N"), or "" when it makes none of its own or failed; *error says why on
// failure and stays empty otherwise.
std::string startRecipe(Server& server, const std::string& name, const Values& values,
                        std::string* error, double seconds = 20);

} // namespace xserver
