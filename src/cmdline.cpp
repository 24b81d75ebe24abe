// SPDX-License-Identifier: MIT
// CMDLINE: the start-up code's command line. The display is taken as X programs take it
// (-display NAME) and in the long forms (--display NAME, --display=NAME); --help and --version
// print and end the program; anything else is a usage error with exit code 2.
#include "cmdline.h"

#include "torvane_version.h"

#include <cstring>

static const char szUsage[] =
    "Usage: torvane [-display NAME] [--help] [--version]\n"
    "Measures how fast the X display draws and shows a turning two-stroke motor.\n"
    "\n"
    "  -display NAME, --display=NAME  the X display to run on (default: $DISPLAY)\n"
    "  --help                         print this help and exit\n"
    "  --version                      print the version and exit\n"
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

void ParseCommandLine(int argc, const char* const* argv, CommandLine* pcl) {
    pcl->nAction = CMD_RUN;
    pcl->lpszDisplay = nullptr;
    pcl->szError[0] = '\0';
    for (int i = 1; i < argc && pcl->nAction == CMD_RUN;) {
        const char* lpszArg = argv[i];
        if (std::strcmp(lpszArg, "--help") == 0) {
            pcl->nAction = CMD_HELP;
        } else if (std::strcmp(lpszArg, "--version") == 0) {
            pcl->nAction = CMD_VERSION;
        } else if (int nUsed = ReadDisplayOption(argc - i, argv + i, pcl)) {
            i += nUsed;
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
