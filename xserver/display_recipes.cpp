// SPDX-License-Identifier: MIT
// The recipe table (see display_recipes.h and recipes.txt).
#include "display_recipes.h"

#include <sstream>
#include <unistd.h>

namespace xserver {

extern const char* const kRecipeTable; // recipes.txt, compiled in by the build

namespace {

std::string trim(const std::string& s) {
    auto first = s.find_first_not_of(" \t");
    auto last = s.find_last_not_of(" \t");
    return first == std::string::npos ? std::string() : s.substr(first, last - first + 1);
}

// A lone `-` marks an empty field and is dropped, so such a field gives an empty list.
std::vector<std::string> words(const std::string& s) {
    std::stringstream in(s);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        if (w != "-")
            out.push_back(w);
    return out;
}

// A recipe line has five fields: name, needs, environment, readiness and command line. A line with
// any other number of fields gives no recipe.
std::vector<Recipe> parseTable() {
    std::vector<Recipe> recipes;
    std::stringstream in(kRecipeTable);
    for (std::string line; std::getline(in, line);) {
        if (trim(line).empty() || trim(line)[0] == '#')
            continue;
        std::vector<std::string> fields;
        for (std::size_t at = 0;;) {
            auto bar = line.find(" | ", at);
            // The blanks belong to the separator, so a bare `|` does not split a field. With no
            // separator left, `bar` is npos and substr takes the rest of the line.
            fields.push_back(trim(line.substr(at, bar - at)));
            if (bar == std::string::npos)
                break;
            at = bar + 3;
        }
        if (fields.size() == 5)
            recipes.push_back(
                {fields[0], words(fields[1]), words(fields[2]), fields[3], words(fields[4])});
    }
    return recipes;
}

std::string fill(std::string text, const Values& values) {
    for (const auto& [name, value] : values) {
        std::string key = "@" + name + "@";
        // The search goes on behind the inserted value, so a value that contains its own key
        // cannot loop for ever.
        for (auto at = text.find(key); at != std::string::npos;
             at = text.find(key, at + value.size()))
            text.replace(at, key.size(), value);
    }
    return text;
}

} // namespace

const Recipe* recipe(const std::string& name) {
    // Parsed on the first call and kept until the program ends, so the pointers handed out stay
    // valid.
    static const std::vector<Recipe> table = parseTable();
    for (const Recipe& r : table)
        if (r.name == name)
            return &r;
    return nullptr;
}

std::string missing(const Recipe& recipe) {
    // A need with a slash is a path that must exist; one without is a program name. The first that
    // fails is returned.
    for (const std::string& need : recipe.needs) {
        bool there =
            need.find('/') != std::string::npos ? access(need.c_str(), F_OK) == 0 : installed(need);
        if (!there)
            return need;
    }
    return "";
}

Launch launchOf(const Recipe& recipe, const Values& values) {
    Launch launch;
    for (const std::string& a : recipe.argv)
        launch.argv.push_back(fill(a, values));
    for (const std::string& e : recipe.env)
        launch.env.push_back(fill(e, values));
    // Without a DIR among the values the log path stays empty.
    auto dir = values.find("DIR");
    if (dir != values.end())
        launch.log = dir->second + "/" + recipe.name + ".log";
    launch.displayFd = recipe.ready == "displayfd";
    return launch;
}

// An empty result alone does not mean failure, since a recipe with readiness `none` returns it too
// after a good start. `error`, which must not be null, is empty in that case and filled on
// failure.
std::string startRecipe(Server& server, const std::string& name, const Values& values,
                        std::string* error, double seconds) {
    error->clear();
    const Recipe* r = recipe(name);
    if (!r) {
        *error = "no recipe for " + name;
        return "";
    }
    if (std::string what = missing(*r); !what.empty()) {
        *error = what + " is not installed";
        return "";
    }
    Launch launch = launchOf(*r, values);
    launch.seconds = seconds;
    if (!server.start(launch)) {
        *error = server.error();
        return "";
    }
    if (launch.displayFd)
        return server.display();
    // The form is `line FILE MARKER`: the marker is all that follows the file, so it may hold
    // spaces, but the file may not.
    std::stringstream ready(r->ready);
    std::string kind, file, marker;
    ready >> kind >> file;
    std::getline(ready, marker);
    if (kind != "line")
        return "";
    file = fill(file, values);
    marker = trim(marker);
    std::string rest;
    if (waitForLine(file, marker, seconds, &rest)) {
        // Only a first word with a colon and something after it counts as a display: `:5 ready`
        // gives `:5`, a lone `:` gives nothing.
        std::string display = words(rest).empty() ? std::string() : words(rest)[0];
        return display.size() > 1 && display[0] == ':' ? display : "";
    }
    *error = name + " was not ready: no \"" + marker + "\" in " + file + " within " +
             std::to_string(int(seconds)) + " s; " + tail(file) + "; its log: " + tail(launch.log);
    // The server did start, so it is stopped here to keep it from running on after a reported
    // failure.
    server.stop();
    return "";
}

} // namespace xserver
