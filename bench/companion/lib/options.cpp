// SPDX-License-Identifier: MIT
// Command-line parsing (see options.h). Numbers follow the project's one set of rules
// (number_text.h) and must be in range: a typo should stop the run, not turn into a default.
// getopt_long's own messages are off, so that every error reaches the user once, in the benchmark's
// words, with the usage after it.
#include "options.h"

#include "number_text.h"
#include "torvane_version.h"

#include <getopt.h>

#include <cstring>
#include <vector>

namespace bench {
namespace {

constexpr long kMaxRevolutions = 1'000'000;
constexpr double kMaxSeconds = 86'400;

enum Key {
    JSON = 'j',
    HELP = 'h',
    VERSION = 'V',
    REVOLUTIONS = 256,
    SECONDS,
    SAMPLES,
    DISPLAY,
    XVFB,
    SEED,
    CPUS,
    QUIET,
    COMPARE
};

const option kLongOptions[] = {
    {"json", no_argument, nullptr, JSON},
    {"help", no_argument, nullptr, HELP},
    {"version", no_argument, nullptr, VERSION},
    {"revolutions", required_argument, nullptr, REVOLUTIONS},
    {"seconds", required_argument, nullptr, SECONDS},
    {"samples", required_argument, nullptr, SAMPLES},
    {"display", required_argument, nullptr, DISPLAY},
    {"xvfb", no_argument, nullptr, XVFB},
    {"seed", required_argument, nullptr, SEED},
    {"cpus", required_argument, nullptr, CPUS},
    {"quiet", no_argument, nullptr, QUIET},
    {"compare", no_argument, nullptr, COMPARE},
    {nullptr, 0, nullptr, 0},
};

// A whole number from lo to hi, by the project's rules for numbers on a command line.
bool parseWhole(const char* text, std::uint64_t lo, std::uint64_t hi, std::uint64_t* out) {
    std::uint64_t v = 0;
    if (!ReadWholeNumber(text, &v) || v < lo || v > hi)
        return false;
    *out = v;
    return true;
}

bool parseSeconds(const char* text, double* out) {
    double v = 0;
    if (!ReadDecimalNumber(text, &v) || v < kMinSeconds || v > kMaxSeconds)
        return false;
    *out = v;
    return true;
}

// "A,B": two different CPU numbers.
bool parseCpus(const char* text, int* cpus) {
    const char* comma = std::strchr(text, ',');
    if (!comma)
        return false;
    std::string first(text, comma);
    std::uint64_t a = 0, b = 0;
    if (!parseWhole(first.c_str(), 0, 4095, &a) || !parseWhole(comma + 1, 0, 4095, &b) || a == b)
        return false;
    cpus[0] = int(a);
    cpus[1] = int(b);
    return true;
}

// One option and its value into o; the error text, or empty.
std::string apply(int key, const char* value, Options& o) {
    std::uint64_t n = 0;
    switch (key) {
    case JSON: o.json = true; break;
    case HELP: o.help = true; break;
    case VERSION: o.version = true; break;
    case XVFB: o.privateServer = true; break;
    case QUIET: o.quiet = true; break;
    case COMPARE: o.compare.emplace_back(); break; // the files are the arguments that follow
    case REVOLUTIONS:
        if (!parseWhole(value, 1, kMaxRevolutions, &n))
            return "--revolutions needs a whole number from 1 to 1000000";
        o.revolutions = long(n);
        o.revolutionsSet = true;
        break;
    case SECONDS:
        if (!parseSeconds(value, &o.seconds))
            return "--seconds needs a number of seconds from 0.01 to 86400";
        break;
    case SAMPLES:
        if (!*value)
            return "--samples needs a file name";
        o.samplesPath = value;
        break;
    case DISPLAY:
        if (!*value)
            return "--display needs a display name, such as :0";
        o.display = value;
        break;
    case SEED:
        if (!parseWhole(value, 0, UINT64_MAX, &o.seed))
            return "--seed needs a whole number from 0 to 18446744073709551615";
        o.seedSet = true;
        break;
    case CPUS:
        if (!parseCpus(value, o.cpus))
            return "--cpus needs two different CPU numbers, such as 0,1";
        break;
    }
    return {};
}

// A long option (or an abbreviation of one) that takes its value as the next word.
bool takesSeparateValue(const char* word) {
    if (std::strncmp(word, "--", 2) != 0 || std::strchr(word, '=') || !word[2])
        return false;
    for (const option* o = kLongOptions; o->name; ++o)
        if (o->has_arg == required_argument &&
            std::strncmp(o->name, word + 2, std::strlen(word + 2)) == 0)
            return true;
    return false;
}

} // namespace

ParseResult parseOptions(int argc, const char* const* argv) {
    // getopt_long reorders its argument vector: it gets a copy, never the caller's.
    // X programs take their display as -display NAME: the same as --display here, where the
    // word is an option and not the value of the one before it or after "--".
    static char kDisplayOption[] = "--display";
    std::vector<char*> args;
    bool value = false, ended = false;
    for (int n = 0; n < argc; ++n) {
        bool option = n > 0 && !value && !ended;
        args.push_back(option && std::strcmp(argv[n], "-display") == 0
                           ? kDisplayOption
                           : const_cast<char*>(argv[n]));
        ended = ended || (option && std::strcmp(argv[n], "--") == 0);
        value = option && takesSeparateValue(args.back());
    }
    args.push_back(nullptr);
    Options o;
    optind = 0; // 0, not 1: glibc starts a fresh scan, so the parser can run more than once
    opterr = 0;
    for (;;) {
        int key = getopt_long(argc, args.data(), ":hV", kLongOptions, nullptr);
        if (key == -1)
            break;
        const char* given = args[std::size_t(optind - 1)];
        if (key == '?' && optopt != 0) // a short one, perhaps inside a cluster such as -xj
            return {{}, std::string("unknown option '-") + char(optopt) + "'"};
        if (key == '?')
            return {{}, std::string("unknown option '") + given + "'"};
        if (key == ':')
            return {{}, std::string("option '") + given + "' needs a value"};
        std::string error = apply(key, optarg, o);
        if (!error.empty())
            return {{}, error};
    }
    if (!o.compare.empty()) {
        Options plain;
        if (o.json || o.quiet || o.revolutionsSet || o.seconds > 0 || !o.samplesPath.empty() ||
            !o.display.empty() || o.privateServer || o.seedSet || o.cpus[0] >= 0)
            return {{}, "--compare takes the reports alone, no option of a run"};
        o.compare.clear();
        for (int n = optind; n < argc; ++n)
            o.compare.push_back(args[std::size_t(n)]);
        if (o.compare.size() < 2)
            return {{}, "--compare needs two or more JSON reports"};
        return {o, {}};
    }
    if (optind < argc)
        return {{}, std::string("unexpected argument '") + args[std::size_t(optind)] + "'"};
    if (o.json && o.quiet)
        return {{}, "--json and --quiet cannot be given together"};
    if (o.privateServer && !o.display.empty())
        return {{}, "--xvfb and --display cannot be given together"};
    if (o.seconds > 0 && !o.revolutionsSet)
        o.revolutions = kMaxRevolutions;
    return {o, {}};
}

std::string usageText(const char* program) {
    return std::string("usage: ") + program +
           " [--json | --quiet] [--revolutions N] [--seconds S] [--samples FILE]\n"
           "       [--display NAME | --xvfb] [--seed N] [--cpus A,B]\n"
           "       " +
           program +
           " --compare A.json B.json [C.json ...]\n"
           "       " +
           program +
           " --help | --version\n"
           "  --json           print the figures as one JSON object\n"
           "  --quiet          print only the headline lines\n"
           "  --revolutions N  rounds in each CPU placement (default 300)\n"
           "  --seconds S      stop each placement after S seconds, from 0.01 to 86400\n"
           "                   (with --revolutions: whichever comes first)\n"
           "  --samples FILE   write every timed frame to FILE as CSV\n"
           "  --display NAME   measure the X display NAME instead of $DISPLAY (also -display)\n"
           "  --xvfb           measure a private Xvfb started for the run (the default when\n"
           "                   no display is set)\n"
           "  --seed N         draw the order of the runners in each round from seed N\n"
           "  --cpus A,B       the CPUs to pin to (default: the first two this process may use)\n"
           "  --compare        compare the figures of saved --json reports in one table\n"
           "  --help           print this text\n"
           "  --version        print the version\n";
}

std::string versionText() {
    return "torvane-bench " TORVANE_VERSION;
}

} // namespace bench
