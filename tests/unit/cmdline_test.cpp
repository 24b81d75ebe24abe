// SPDX-License-Identifier: MIT
// The start-up code's command line: which display, --help and --version answered on stdout
// with exit code 0, anything else a usage error on stderr with exit code 2.
#include <gtest/gtest.h>

#include "cmdline.h"
#include "torvane_version.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Puts a program name at index 0, as main's argv has, and returns the parsed result by value. The
// vector is gone by then while tests still read strings from the result, so the arguments passed
// in are string literals, which last for the whole run.
CommandLine Parse(std::vector<const char*> args) {
    args.insert(args.begin(), "torvane");
    CommandLine cl;
    // The count includes the program name: {"-display", ":5"} arrives as 3. Unlike main's argv,
    // the array has no null pointer after its last entry, so the parser has to stop by the count.
    ParseCommandLine(int(args.size()), args.data(), &cl);
    return cl;
}

// What one AnswerCommandLine call leaves behind: its return value and the text of each stream,
// held in strings that own their copies.
struct Answer {
    int nExit;
    std::string out, err;
};

// Runs AnswerCommandLine on two memory streams.
Answer AnswerOf(const CommandLine& cl) {
    char *pOut = nullptr, *pErr = nullptr;
    size_t cbOut = 0, cbErr = 0;
    std::FILE* fpOut = open_memstream(&pOut, &cbOut);
    std::FILE* fpErr = open_memstream(&pErr, &cbErr);
    int nExit = AnswerCommandLine(&cl, fpOut, fpErr);
    // A memory stream's pointer and size are only up to date after a flush or close, so both
    // closes come before pOut and pErr are read. A stream nobody wrote to then yields "", which
    // the tests compare against.
    std::fclose(fpOut);
    std::fclose(fpErr);
    // The strings copy the buffers, which open_memstream leaves to the caller to free, so this has
    // to come before the two frees.
    Answer a{nExit, pOut, pErr};
    std::free(pOut);
    std::free(pErr);
    return a;
}

// Command lines that are usage errors: each is refused with its message, and its answer
// exits with status 2.
struct UsageError {
    // Needs at least one entry, because ExpectUsageErrors labels its failures with args[0].
    std::vector<const char*> args;
    // The exact text of szError, without the "torvane: " that stands before it on stderr.
    const char* error;
};
// Checks the parser's verdict and message, then passes the same result through AnswerOf for the
// exit code. The checks are EXPECTs, so one wrong case does not hide those after it.
void ExpectUsageErrors(const std::vector<UsageError>& cases) {
    for (const UsageError& c : cases) {
        CommandLine cl = Parse(c.args);
        EXPECT_EQ(cl.nAction, CMD_BAD) << c.args[0];
        EXPECT_STREQ(cl.szError, c.error);
        EXPECT_EQ(AnswerOf(cl).nExit, 2) << c.args[0];
    }
}

} // namespace

TEST(CommandLine, DisplayInEveryForm) {
    struct Case {
        std::vector<const char*> args;
        const char* display; // nullptr: $DISPLAY
    } cases[] = {
        {{}, nullptr},
        {{"-display", ":5"}, ":5"},
        {{"--display", "host:1.0"}, "host:1.0"},
        {{"--display=:7"}, ":7"},
        {{"-display", ":1", "--display=:2"}, ":2"}, // the last one counts
    };
    for (const Case& c : cases) {
        CommandLine cl = Parse(c.args);
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
        EXPECT_EQ(cl.nAction, CMD_RUN) << cl.szError;
        // With no display option the pointer itself must be null; an empty string would not pass.
        if (c.display)
            EXPECT_STREQ(cl.lpszDisplay, c.display);
        else
            EXPECT_EQ(cl.lpszDisplay, nullptr);
    }
}

TEST(CommandLine, QuestionsEndTheReading) {
    EXPECT_EQ(Parse({"--help"}).nAction, CMD_HELP);
    EXPECT_EQ(Parse({"-help"}).nAction, CMD_HELP);
    EXPECT_EQ(Parse({"--version"}).nAction, CMD_VERSION);
    EXPECT_EQ(Parse({"-version"}).nAction, CMD_VERSION);
    // Arguments are judged from left to right and the first question or error settles the action:
    // --bogus after --version is never complained about, whereas on the next line it comes before
    // --help and wins.
    EXPECT_EQ(Parse({"-display", ":3", "--version", "--bogus"}).nAction, CMD_VERSION);
    EXPECT_EQ(Parse({"--bogus", "--help"}).nAction, CMD_BAD);
}

TEST(CommandLine, BadArgumentsNameWhatIsWrong) {
    // A missing value and an empty one get different messages: '--display' lacks a name,
    // '--display=' has an empty one. '--displayx=:1' shows that an option's name must match in
    // full, not just at its start.
    ExpectUsageErrors({
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"-h"}, "unknown option '-h'"},
        {{"--displayx=:1"}, "unknown option '--displayx=:1'"},
        {{"extra"}, "unexpected argument 'extra'"},
        {{"-display"}, "a display name must follow '-display'"},
        {{"--display"}, "a display name must follow '--display'"},
        {{"--display="}, "the display name is empty in '--display='"},
        {{"-display", ""}, "the display name is empty in '-display'"},
    });
}

TEST(CommandLine, AnswersGoToTheRightStreamWithTheirExitCodes) {
    Answer help = AnswerOf(Parse({"--help"}));
    EXPECT_EQ(help.nExit, 0);
    // rfind with position 0 can match only at the very start, so this is a prefix test: 0 if the
    // text begins this way, npos otherwise.
    EXPECT_EQ(
        help.out.rfind("Usage: torvane [-display NAME] [-geometry +X+Y] [-xrm RESOURCE]... ", 0),
        0u)
        << help.out;
    // Every form of the display option the program takes, and the X options, are listed.
    for (const char* form : {"-display NAME", "--display NAME", "--display=NAME", "-geometry +X+Y",
                             "-xrm 'NAME: VALUE'", "-help", "-version"})
        EXPECT_NE(help.out.find(form), std::string::npos) << form;
    EXPECT_EQ(help.err, "");

    Answer version = AnswerOf(Parse({"--version"}));
    EXPECT_EQ(version.nExit, 0);
    EXPECT_EQ(version.out, "torvane " TORVANE_VERSION "\n");
    EXPECT_EQ(version.err, "");

    Answer bad = AnswerOf(Parse({"--bogus"}));
    EXPECT_EQ(bad.nExit, 2);
    EXPECT_EQ(bad.out, "");
    // A usage error prints its message line and then the same text --help gives, so rewording the
    // help changes both outputs together.
    EXPECT_EQ(bad.err, "torvane: unknown option '--bogus'\n" + help.out);
}

// A full device, and no standard output at all (null: it was closed when the program started).
TEST(CommandLine, AnAnswerThatCannotBeWrittenFails) {
    // Writes to /dev/full fail for lack of space, but stdio buffers them, so the failure may show
    // only when the stream is flushed.
    std::FILE* fpFull = std::fopen("/dev/full", "w");
    ASSERT_NE(fpFull, nullptr);
    // The cast gives both list entries the type FILE*, without which the braced list has no single
    // element type.
    for (std::FILE* fpOut : {fpFull, static_cast<std::FILE*>(nullptr)}) {
        for (const char* question : {"--help", "--version"}) {
            SCOPED_TRACE(std::string(question) + (fpOut ? " to /dev/full" : " to nothing"));
            CommandLine cl = Parse({question});
            char* pErr = nullptr;
            size_t cbErr = 0;
            std::FILE* fpErr = open_memstream(&pErr, &cbErr);
            EXPECT_EQ(AnswerCommandLine(&cl, fpOut, fpErr), 1);
            std::fclose(fpErr);
            EXPECT_STREQ(pErr, "torvane: cannot write the answer\n");
            std::free(pErr);
            // A stream's error flag stays set until cleared, and both questions share fpFull.
            // Without this, --version could fail merely because --help had failed before it.
            std::clearerr(fpFull);
        }
    }
    std::fclose(fpFull);
    // A usage error goes to stderr alone: no standard output is needed for it.
    CommandLine bad = Parse({"--bogus"});
    char* pErr = nullptr;
    size_t cbErr = 0;
    std::FILE* fpErr = open_memstream(&pErr, &cbErr);
    // The same null output that made the questions return 1 leaves a usage error at 2.
    EXPECT_EQ(AnswerCommandLine(&bad, nullptr, fpErr), 2);
    std::fclose(fpErr);
    EXPECT_EQ(std::string(pErr).rfind("torvane: unknown option '--bogus'\n", 0), 0u);
    std::free(pErr);
}

// The run's options in each of their forms; without them a run keeps the millisecond counter,
// prints nothing and has no limit.
TEST(CommandLine, RunOptionsInEveryForm) {
    struct Case {
        std::vector<const char*> args;
        int nClock;
        bool bPrint;
        // 0 stands for no limit here and in dSeconds. It cannot be mistaken for a given value,
        // since BadRunValuesAreUsageErrors has 0 refused for both options.
        long lRevolutions;
        double dSeconds;
    } cases[] = {
        {{}, CLOCK_MS, false, 0, 0.0},
        {{"--clock=us"}, CLOCK_US, false, 0, 0.0},
        {{"--clock=us", "--clock=ms"}, CLOCK_MS, false, 0, 0.0},
        {{"--print"}, CLOCK_MS, true, 0, 0.0},
        {{"--revolutions", "7"}, CLOCK_MS, false, 7, 0.0},
        {{"--revolutions=1"}, CLOCK_MS, false, 1, 0.0},
        {{"--seconds", "10"}, CLOCK_MS, false, 0, 10.0},
        {{"--seconds=0.25"}, CLOCK_MS, false, 0, 0.25},
        {{"--seconds=.5"}, CLOCK_MS, false, 0, 0.5},
        {{"--clock=us", "--print", "--seconds", "3", "--revolutions=100", "-display", ":4"},
         CLOCK_US,
         true,
         100,
         3.0},
    };
    for (const Case& c : cases) {
        CommandLine cl = Parse(c.args);
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
        ASSERT_EQ(cl.nAction, CMD_RUN) << cl.szError;
        EXPECT_EQ(cl.nClock, c.nClock);
        EXPECT_EQ(cl.bPrint, c.bPrint);
        EXPECT_EQ(cl.lRevolutions, c.lRevolutions);
        // Exact comparison of doubles works because the values used, such as 0.25, 0.5 and 10,
        // have exact binary forms; a value like 0.1 would depend on how the parser rounds.
        EXPECT_EQ(cl.dSeconds, c.dSeconds);
    }
}

TEST(CommandLine, BadRunValuesAreUsageErrors) {
    // A value after '=' is quoted with its option, as in '--revolutions=-3', while a separate one
    // is not: "--revolutions", "0" names only '--revolutions'. A count too large to hold is
    // refused, not clamped, and seconds take plain decimals only, so 1e3 and inf fail though
    // strtod would read them.
    ExpectUsageErrors({
        {{"--clock=ns"}, "the clock is ms or us in '--clock=ns'"},
        {{"--clock"}, "the clock is ms or us in '--clock'"},
        {{"--revolutions"},
         "a whole number of revolutions, at least 1, must follow '--revolutions'"},
        {{"--revolutions", "0"},
         "a whole number of revolutions, at least 1, must follow '--revolutions'"},
        {{"--revolutions=-3"},
         "a whole number of revolutions, at least 1, must follow '--revolutions=-3'"},
        {{"--revolutions=2.5"},
         "a whole number of revolutions, at least 1, must follow '--revolutions=2.5'"},
        {{"--revolutions=99999999999999999999999"},
         "a whole number of revolutions, at least 1, must follow "
         "'--revolutions=99999999999999999999999'"},
        {{"--seconds"}, "a number of seconds above 0 must follow '--seconds'"},
        {{"--seconds", "0"}, "a number of seconds above 0 must follow '--seconds'"},
        {{"--seconds=0.000"}, "a number of seconds above 0 must follow '--seconds=0.000'"},
        {{"--seconds=-1"}, "a number of seconds above 0 must follow '--seconds=-1'"},
        {{"--seconds=1e3"}, "a number of seconds above 0 must follow '--seconds=1e3'"},
        {{"--seconds=inf"}, "a number of seconds above 0 must follow '--seconds=inf'"},
        {{"--seconds=."}, "a number of seconds above 0 must follow '--seconds=.'"},
        {{"--seconds="}, "a number of seconds above 0 must follow '--seconds='"},
        {{"--printer"}, "unknown option '--printer'"},
        {{"--secondsx=1"}, "unknown option '--secondsx=1'"},
    });
}

// The window's place as X geometry strings give it: from the left and top edge after '+', from
// the right and bottom edge after '-'.
TEST(CommandLine, GeometryGivesThePlace) {
    struct Case {
        const char* geometry;
        int x, y;
        // The offsets stay positive distances whichever edge they count from: "-10+20" gives x =
        // 10 with START_RIGHT, not x = -10. "+0+0" and "-0-0" differ in these flags alone, so
        // xPlace and yPlace mean nothing without them.
        unsigned fPlace;
    } cases[] = {
        {"+0+0", 0, 0, 0},
        {"+100+50", 100, 50, 0},
        {"-0-0", 0, 0, START_RIGHT | START_BOTTOM},
        {"-10+20", 10, 20, START_RIGHT},
        {"+5-7", 5, 7, START_BOTTOM},
        {"=+32767+32767", 32767, 32767, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.geometry);
        CommandLine cl = Parse({"-geometry", c.geometry});
        ASSERT_EQ(cl.nAction, CMD_RUN) << cl.szError;
        EXPECT_TRUE(cl.bPlaced);
        EXPECT_EQ(cl.xPlace, c.x);
        EXPECT_EQ(cl.yPlace, c.y);
        EXPECT_EQ(cl.fPlace, c.fPlace);
    }
    // bPlaced is what tells a run without -geometry from one placed at +0+0.
    EXPECT_FALSE(Parse({}).bPlaced);
}

TEST(CommandLine, ResourcesAreKeptInOrder) {
    CommandLine cl = Parse({"-xrm", "Xft.dpi: 144", "-display", ":1", "-xrm", "*background:red"});
    ASSERT_EQ(cl.nAction, CMD_RUN) << cl.szError;
    // An ASSERT, since the lines below index the first two entries.
    ASSERT_EQ(cl.nResources, 2);
    EXPECT_STREQ(cl.alpszResources[0], "Xft.dpi: 144");
    EXPECT_STREQ(cl.alpszResources[1], "*background:red");
    EXPECT_EQ(Parse({}).nResources, 0);

    std::vector<const char*> many;
    // The <= makes one pair more than fits: at the limit of 32 named in the message, 33 pairs or
    // 66 arguments. The message below spells the number out, so changing MAX_RESOURCES means
    // changing that text too.
    for (int i = 0; i <= MAX_RESOURCES; ++i) {
        many.push_back("-xrm");
        many.push_back("a.b: c");
    }
    CommandLine tooMany = Parse(many);
    EXPECT_EQ(tooMany.nAction, CMD_BAD);
    EXPECT_STREQ(tooMany.szError,
                 "at most 32 resources can be given with -xrm; one too many is 'a.b: c'");
}

TEST(CommandLine, BadXOptionsAreUsageErrors) {
    // A value that starts with a size gets its own message, apart from the one for malformed
    // places. A resource needs a name without blanks, a colon and a single line. -geometry has no
    // two-dash form, unlike the display option.
    ExpectUsageErrors({
        {{"-geometry"}, "a place +X+Y or -X-Y must follow '-geometry'"},
        {{"-geometry", "200x100+0+0"},
         "the window's size is fixed: -geometry takes a place +X+Y or -X-Y, not '200x100+0+0'"},
        {{"-geometry", "200x100"},
         "the window's size is fixed: -geometry takes a place +X+Y or -X-Y, not '200x100'"},
        {{"-xrm"}, "a resource must follow '-xrm'"},
        {{"-xrm", ""}, "-xrm takes a resource as 'NAME: VALUE', not ''"},
        {{"-xrm", "Xft.dpi 144"}, "-xrm takes a resource as 'NAME: VALUE', not 'Xft.dpi 144'"},
        {{"-xrm", ": 144"}, "-xrm takes a resource as 'NAME: VALUE', not ': 144'"},
        {{"-xrm", "a b: c"}, "-xrm takes a resource as 'NAME: VALUE', not 'a b: c'"},
        {{"-xrm", "a: b\nc: d"}, "-xrm takes a resource as 'NAME: VALUE', not 'a: b\nc: d'"},
        {{"--geometry", "+1+2"}, "unknown option '--geometry'"},
    });
    // Places that are no place: both offsets are needed, each a sign and 0 to 32767 in digits.
    for (const char* value : {"", "+1", "1+2", "+1+", "++1+2", "+1+2+3", "+1+99999", "+32768+0",
                              "+99999999999999999999+0", "+1+2 ", " +1+2", "+-1+0", "+000001+0"}) {
        SCOPED_TRACE(value);
        // 32768 is refused where GeometryGivesThePlace accepts 32767, which fixes the upper bound.
        // "+000001+0" is refused although its value is 1, so the number of digits matters as well
        // as the range.
        CommandLine cl = Parse({"-geometry", value});
        EXPECT_EQ(cl.nAction, CMD_BAD);
        EXPECT_EQ(std::string(cl.szError),
                  std::string("-geometry takes a place +X+Y or -X-Y (0 to 32767), not '") + value +
                      "'");
    }
}
