// SPDX-License-Identifier: MIT
// CMDLINE: the start-up code's command line. The display is taken as X programs take it
// (-display NAME) and in the long forms (--display NAME, --display=NAME); so are the window's
// place (-geometry +X+Y) and resources (-xrm 'NAME: VALUE'); the run's options (--clock,
// --print, --revolutions, --seconds) are kept for the start-up code; --help and --version (or
// -help and -version) print and end the program; anything else is a usage error with exit
// code 2.
#include "cmdline.h"

#include "torvane_version.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

static const char szUsage[] =
    "Usage: torvane [-display NAME] [-geometry +X+Y] [-xrm RESOURCE]... [--clock=ms|--clock=us]\n"
    "               [--print] [--revolutions N] [--seconds S] | --help | --version\n"
    "Measures how fast the X display draws and shows a turning two-stroke motor.\n"
    "\n"
    "  -display NAME, --display NAME, --display=NAME\n"
    "                                 the X display to run on (default: $DISPLAY)\n"
    "  -geometry +X+Y                 place the window X pixels from the screen's left edge and\n"
    "                                 Y from its top; -X and -Y count from the right and the\n"
    "                                 bottom edge (the window's size is fixed)\n"
    "  -xrm 'NAME: VALUE'             an X resource over those of the server, as\n"
    "                                 -xrm 'Xft.dpi: 144' (may be given again)\n"
    "  --clock=ms                     time the frames with the millisecond tick counter\n"
    "                                 (the default)\n"
    "  --clock=us                     time them with a microsecond clock instead\n"
    "  --print                        print a record every second and one at the end\n"
    "  --revolutions N, --revolutions=N  close after N completed revolutions (N >= 1)\n"
    "  --seconds S, --seconds=S       close after S seconds (S > 0, decimals allowed)\n"
    "  --help, -help                  print this help and exit\n"
    "  --version, -version            print the version and exit\n"
    "\n"
    "The readouts are revolutions per minute (rpm): Current is the latest revolution, Average\n"
    "the mean of each run of ten, Fastest the best single revolution from the tenth on.\n"
    "With the millisecond clock a revolution can read no more than 60000.0: 60000.0 means at\n"
    "least 60000; on such a display use --clock=us. Fastest on a fast display is one lucky\n"
    "revolution; the pooled speed of --print (all revolutions over all timed time) is the\n"
    "figure to compare. On a local display, whether the program and the X server share one\n"
    "CPU or run on two decides the reading: compare runs placed alike (cpu, server_cpu and\n"
    "shared in the record say where they ran).\n"
    "\n"
    "Each record is one line of space-separated fields: its kind (tick, or end at exit), then\n"
    "elapsed= current= average= fastest= pooled= floor= revolutions= cpu= server_cpu= shared=\n"
    "(floor: the share of revolutions at the clock's cap; '-': not known yet or unknown).\n"
    "\n"
    "Exit, Alt+F4, the window's close button or Ctrl+C in the terminal end it.\n";

static void SetError(CommandLine* pcl, const char* lpszWhat, const char* lpszArg) {
    pcl->nAction = CMD_BAD;
    std::snprintf(pcl->szError, sizeof pcl->szError, "%s '%s'", lpszWhat, lpszArg);
}

// An option that takes the display name: the next argument, or what follows "=" in the long
// form. Returns how many arguments it used, 0 when lpszArg is not that option.
static int ReadDisplayOption(int nLeft, const char* const* argv, CommandLine* pcl) {
    const char* lpszArg = argv[0];
    int nUsed;
    if (std::strncmp(lpszArg, "--display=", 10) == 0) {
        pcl->lpszDisplay = lpszArg + 10;
        nUsed = 1;
    } else if (std::strcmp(lpszArg, "-display") == 0 || std::strcmp(lpszArg, "--display") == 0) {
        if (nLeft < 2) {
            SetError(pcl, "a display name must follow", lpszArg);
            return 1;
        }
        pcl->lpszDisplay = argv[1];
        nUsed = 2;
    } else {
        return 0;
    }
    if (*pcl->lpszDisplay == '\0')
        SetError(pcl, "the display name is empty in", lpszArg);
    return nUsed;
}

// An offset of -geometry: 0 to 32767 in plain digits, as X coordinates are 16-bit. Returns how
// many characters it read, 0 when no such number starts there.
static int ReadOffset(const char* lpsz, int* pnOffset) {
    std::size_t cchDigits = std::strspn(lpsz, "0123456789");
    if (cchDigits == 0 || cchDigits > 5)
        return 0;
    long lOffset = std::strtol(lpsz, nullptr, 10);
    if (lOffset > 32767)
        return 0;
    *pnOffset = int(lOffset);
    return int(cchDigits);
}

// An X geometry that gives a place only: [=]{+-}X{+-}Y, each offset from the left or top edge
// after '+', from the right or bottom edge after '-' (so -0-0 is the bottom right corner).
// A size (WIDTHxHEIGHT) is refused: the window's size comes from its layout.
static void ParseGeometry(const char* lpszValue, CommandLine* pcl) {
    const char* pch = lpszValue + (*lpszValue == '=');
    if (std::strchr(pch, 'x') || std::strchr(pch, 'X')) {
        SetError(pcl, "the window's size is fixed: -geometry takes a place +X+Y or -X-Y, not",
                 lpszValue);
        return;
    }
    unsigned fPlace = 0;
    int anOffset[2];
    for (int i = 0; i < 2; ++i) {
        int cch = (*pch == '+' || *pch == '-') ? ReadOffset(pch + 1, &anOffset[i]) : 0;
        if (cch == 0) {
            SetError(pcl, "-geometry takes a place +X+Y or -X-Y (0 to 32767), not", lpszValue);
            return;
        }
        if (*pch == '-')
            fPlace |= i == 0 ? START_RIGHT : START_BOTTOM;
        pch += 1 + cch;
    }
    if (*pch != '\0') {
        SetError(pcl, "-geometry takes a place +X+Y or -X-Y (0 to 32767), not", lpszValue);
        return;
    }
    pcl->bPlaced = true;
    pcl->xPlace = anOffset[0];
    pcl->yPlace = anOffset[1];
    pcl->fPlace = fPlace;
}

// A resource line as X resource files hold them: NAME: VALUE, the name made of components
// (letters, digits, '_' and '-') bound by '.' or '*', on one line.
static bool IsResourceLine(const char* lpsz) {
    const char* pch = lpsz + std::strspn(lpsz, " \t");
    std::size_t cchName = std::strspn(pch, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                           "0123456789_-.*?");
    if (cchName == 0)
        return false;
    pch += cchName;
    pch += std::strspn(pch, " \t");
    return *pch == ':' && !std::strchr(lpsz, '\n');
}

static_assert(MAX_RESOURCES == 32, "the message below names the limit");
static void AddResource(const char* lpszValue, CommandLine* pcl) {
    if (!IsResourceLine(lpszValue))
        SetError(pcl, "-xrm takes a resource as 'NAME: VALUE', not", lpszValue);
    else if (pcl->nResources == MAX_RESOURCES)
        SetError(pcl, "at most 32 resources can be given with -xrm; one too many is", lpszValue);
    else
        pcl->alpszResources[pcl->nResources++] = lpszValue;
}

// The options every X program takes, each followed by its value as the next argument. Returns
// how many arguments it used, 0 when lpszArg is none of them.
static int ReadXOption(int nLeft, const char* const* argv, CommandLine* pcl) {
    const char* lpszArg = argv[0];
    bool bGeometry = std::strcmp(lpszArg, "-geometry") == 0;
    if (!bGeometry && std::strcmp(lpszArg, "-xrm") != 0)
        return 0;
    if (nLeft < 2) {
        SetError(pcl, bGeometry ? "a place +X+Y or -X-Y must follow" : "a resource must follow",
                 lpszArg);
        return 1;
    }
    if (bGeometry)
        ParseGeometry(argv[1], pcl);
    else
        AddResource(argv[1], pcl);
    return 2;
}

// The value of an option NAME that takes one: "NAME VALUE" or "NAME=VALUE". Returns how many
// arguments it used (0 when lpszArg is not that option) and sets *plpszValue, nullptr when the
// value is missing.
static int ReadValueOption(const char* lpszName, int nLeft, const char* const* argv,
                           const char** plpszValue) {
    std::size_t cchName = std::strlen(lpszName);
    const char* lpszArg = argv[0];
    if (std::strncmp(lpszArg, lpszName, cchName) != 0)
        return 0;
    if (lpszArg[cchName] == '=') {
        *plpszValue = lpszArg + cchName + 1;
        return 1;
    }
    if (lpszArg[cchName] != '\0')
        return 0;
    *plpszValue = nLeft >= 2 ? argv[1] : nullptr;
    return nLeft >= 2 ? 2 : 1;
}

// A whole number of revolutions, at least 1, in plain digits.
static bool ParseRevolutions(const char* lpszValue, long* plCount) {
    if (!lpszValue || !*lpszValue || std::strspn(lpszValue, "0123456789") != std::strlen(lpszValue))
        return false;
    errno = 0;
    long lCount = std::strtol(lpszValue, nullptr, 10);
    if (errno == ERANGE || lCount < 1)
        return false;
    *plCount = lCount;
    return true;
}

// Seconds above 0 in decimal notation: digits with at most one decimal point.
static bool ParseSeconds(const char* lpszValue, double* pdSeconds) {
    if (!lpszValue || !*lpszValue)
        return false;
    std::size_t cchDigits = std::strspn(lpszValue, "0123456789");
    const char* lpszRest = lpszValue + cchDigits;
    if (*lpszRest == '.')
        lpszRest += 1 + std::strspn(lpszRest + 1, "0123456789");
    if (*lpszRest != '\0' || std::strcmp(lpszValue, ".") == 0)
        return false;
    double dSeconds = std::strtod(lpszValue, nullptr);
    if (!std::isfinite(dSeconds) || dSeconds <= 0.0)
        return false;
    *pdSeconds = dSeconds;
    return true;
}

// The options of a run: the clock, --print and the two limits. Returns how many arguments it
// used, 0 when lpszArg is none of them.
static int ReadRunOption(int nLeft, const char* const* argv, CommandLine* pcl) {
    const char* lpszArg = argv[0];
    const char* lpszValue = nullptr;
    if (std::strcmp(lpszArg, "--clock=ms") == 0 || std::strcmp(lpszArg, "--clock=us") == 0) {
        pcl->nClock = lpszArg[8] == 'u' ? CLOCK_US : CLOCK_MS;
        return 1;
    }
    if (std::strncmp(lpszArg, "--clock", 7) == 0 && (lpszArg[7] == '=' || lpszArg[7] == '\0')) {
        SetError(pcl, "the clock is ms or us in", lpszArg);
        return 1;
    }
    if (std::strcmp(lpszArg, "--print") == 0) {
        pcl->bPrint = true;
        return 1;
    }
    if (int nUsed = ReadValueOption("--revolutions", nLeft, argv, &lpszValue)) {
        if (!ParseRevolutions(lpszValue, &pcl->lRevolutions))
            SetError(pcl, "a whole number of revolutions, at least 1, must follow", lpszArg);
        return nUsed;
    }
    if (int nUsed = ReadValueOption("--seconds", nLeft, argv, &lpszValue)) {
        if (!ParseSeconds(lpszValue, &pcl->dSeconds))
            SetError(pcl, "a number of seconds above 0 must follow", lpszArg);
        return nUsed;
    }
    return 0;
}

void ParseCommandLine(int argc, const char* const* argv, CommandLine* pcl) {
    pcl->nAction = CMD_RUN;
    pcl->lpszDisplay = nullptr;
    pcl->bPlaced = false;
    pcl->xPlace = pcl->yPlace = 0;
    pcl->fPlace = 0;
    pcl->nResources = 0;
    pcl->nClock = CLOCK_MS;
    pcl->bPrint = false;
    pcl->lRevolutions = 0;
    pcl->dSeconds = 0.0;
    pcl->szError[0] = '\0';
    for (int i = 1; i < argc && pcl->nAction == CMD_RUN;) {
        const char* lpszArg = argv[i];
        if (std::strcmp(lpszArg, "--help") == 0 || std::strcmp(lpszArg, "-help") == 0) {
            pcl->nAction = CMD_HELP;
        } else if (std::strcmp(lpszArg, "--version") == 0 ||
                   std::strcmp(lpszArg, "-version") == 0) {
            pcl->nAction = CMD_VERSION;
        } else if (int nUsed = ReadDisplayOption(argc - i, argv + i, pcl)) {
            i += nUsed;
            continue;
        } else if (int nXUsed = ReadXOption(argc - i, argv + i, pcl)) {
            i += nXUsed;
            continue;
        } else if (int nRunUsed = ReadRunOption(argc - i, argv + i, pcl)) {
            i += nRunUsed;
            continue;
        } else if (lpszArg[0] == '-') {
            SetError(pcl, "unknown option", lpszArg);
        } else {
            SetError(pcl, "unexpected argument", lpszArg);
        }
        ++i;
    }
}

// A failed write (a closed pipe, a full disk, no output at all) is reported, not passed over
// as success.
static int Finish(std::FILE* fp, std::FILE* fpErr) {
    if (!fp || std::fflush(fp) != 0 || std::ferror(fp)) {
        std::fputs("torvane: cannot write the answer\n", fpErr);
        return 1;
    }
    return 0;
}

int AnswerCommandLine(const CommandLine* pcl, std::FILE* fpOut, std::FILE* fpErr) {
    switch (pcl->nAction) {
    case CMD_HELP:
        if (fpOut)
            std::fputs(szUsage, fpOut);
        return Finish(fpOut, fpErr);
    case CMD_VERSION:
        if (fpOut)
            std::fputs("torvane " TORVANE_VERSION "\n", fpOut);
        return Finish(fpOut, fpErr);
    case CMD_BAD:
        std::fprintf(fpErr, "torvane: %s\n%s", pcl->szError, szUsage);
        std::fflush(fpErr);
        return 2;
    default: return 0;
    }
}
