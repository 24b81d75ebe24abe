// Command-line parsing (see options.h). Numbers must be whole and in range: a typo should
// stop the run, not turn into a default.
#include "options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace bench {
namespace {

constexpr long kMaxRevolutions = 1'000'000;
constexpr double kMaxSeconds = 86'400;

bool parseCount(const char* text, long* out) {
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (errno || end == text || *end || v < 1 || v > kMaxRevolutions)
        return false;
    *out = v;
    return true;
}

bool parseSeconds(const char* text, double* out) {
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(text, &end);
    if (errno || end == text || *end || !std::isfinite(v) || v <= 0 || v > kMaxSeconds)
        return false;
    *out = v;
    return true;
}

} // namespace

ParseResult parseOptions(int argc, const char* const* argv) {
    Options o;
    for (int n = 1; n < argc; ++n) {
        std::string_view a = argv[n];
        bool hasValue = n + 1 < argc;
        if (a == "--json") {
            o.json = true;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--revolutions") {
            if (!hasValue || !parseCount(argv[++n], &o.revolutions))
                return {{}, "--revolutions needs a whole number from 1 to 1000000"};
            o.revolutionsSet = true;
        } else if (a == "--seconds") {
            if (!hasValue || !parseSeconds(argv[++n], &o.seconds))
                return {{}, "--seconds needs a number of seconds above 0, at most 86400"};
        } else if (a == "--samples") {
            if (!hasValue || !*argv[n + 1])
                return {{}, "--samples needs a file name"};
            o.samplesPath = argv[++n];
        } else {
            return {{}, "unknown argument '" + std::string(a) + "'"};
        }
    }
    if (o.seconds > 0 && !o.revolutionsSet)
        o.revolutions = kMaxRevolutions;
    return {o, {}};
}

std::string usageText(const char* program) {
    return std::string("usage: ") + program +
           " [--json] [--revolutions N] [--seconds S] [--samples FILE]\n"
           "  --json           print the figures as one JSON object\n"
           "  --revolutions N  revolutions of each runner (default 300)\n"
           "  --seconds S      stop after S seconds (with --revolutions: whichever comes first)\n"
           "  --samples FILE   write every timed frame to FILE as CSV (for plot.sh)\n";
}

} // namespace bench
