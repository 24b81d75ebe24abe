// SPDX-License-Identifier: MIT
// The companion benchmark's pure pieces: the summary statistics (interpolated quantiles, even
// and odd medians, paired ratios that refuse a zero divisor), the JSON writer (nesting, arrays,
// escapes, numbers that read back exactly, no infinities), the command line (both forms of a
// value, good and bad arguments), the seeded round schedule and the server's release number.
#include <gtest/gtest.h>

#include "json.h"
#include "options.h"
#include "placement.h"
#include "schedule.h"
#include "server.h"
#include "stats.h"

#include "torvane_version.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <numeric>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace bench;

// The samples go in unsorted because quantiles are positions in sorted data. For 4, 1, 3, 2 the
// 95% point is at 0.95 * 3 = 2.85, which lies between 3 and 4 and gives 3.85. No samples at all
// give zeros in every field, and a single sample is its own mean, extremes and quantiles.
TEST(BenchStats, SummariesOfKnownSamples) {
    struct Case {
        std::vector<double> samples;
        double mean, median, p25, p75, p95, min, max;
    } cases[] = {
        {{}, 0, 0, 0, 0, 0, 0, 0},
        {{7}, 7, 7, 7, 7, 7, 7, 7},
        // The quantiles interpolate at q (n - 1): 0.5, 1.5 and 1.9 of 1, 2, 3.
        {{3, 1, 2}, 2, 2, 1.5, 2.5, 2.9, 1, 3},
        {{4, 1, 3, 2}, 2.5, 2.5, 1.75, 3.25, 3.85, 1, 4},
        // 20 samples 1..20 in reverse: sorted first; p95 at 18.05 lies between 19 and 20.
        {{20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1},
         10.5,
         10.5,
         5.75,
         15.25,
         19.05,
         1,
         20},
    };
    for (const Case& c : cases) {
        Summary s = summarize(c.samples);
        // The sample count identifies the failing case, since no two cases have the same size.
        SCOPED_TRACE(testing::Message() << c.samples.size() << " samples");
        EXPECT_EQ(s.count, c.samples.size());
        // The comparison allows a few units in the last place, because averaging and interpolating
        // round; values such as 2.9 and 3.85 have no exact binary form.
        EXPECT_DOUBLE_EQ(s.mean, c.mean);
        EXPECT_DOUBLE_EQ(s.median, c.median);
        EXPECT_DOUBLE_EQ(s.p25, c.p25);
        EXPECT_DOUBLE_EQ(s.p75, c.p75);
        EXPECT_DOUBLE_EQ(s.p95, c.p95);
        EXPECT_DOUBLE_EQ(s.min, c.min);
        EXPECT_DOUBLE_EQ(s.max, c.max);
    }
}

// With 1 to 100 the position is 0.95 * 99 = 94.05, counted from zero, so the result lies between
// 95 and 96 at 95.05. The outlier moves the position to 0.95 * 100 = 95, which is exactly the
// value 96, and the outlier's size does not enter the result.
TEST(BenchStats, P95IsUntouchedByTheSlowestSample) {
    std::vector<double> v(100);
    std::iota(v.begin(), v.end(), 1.0);
    EXPECT_DOUBLE_EQ(summarize(v).p95, 95.05);
    v.push_back(1e9); // one outlier more: 101 samples, p95 exactly at the 96th
    EXPECT_DOUBLE_EQ(summarize(v).p95, 96.0);
}

// The divisor itself has to be checked, not just the quotient: 3 divided by infinity is a plain 0
// in floating point and would pass as a finite ratio. The last line covers the other side, a NaN
// on top of a good divisor.
TEST(BenchStats, AZeroOrNonFiniteDivisorIsNoRatio) {
    EXPECT_EQ(ratio(3, 2), 1.5);
    EXPECT_FALSE(ratio(3, 0));
    EXPECT_FALSE(ratio(0, 0));
    EXPECT_FALSE(ratio(3, std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(ratio(std::nan(""), 2));
}

TEST(BenchStats, PairedRatiosAreTheRatiosOfEachRound) {
    // Round by round 2, 0.5, 1, 3, 1.5: the median is 1.5, though the ratio of the medians of
    // the two columns (4 / 2) is 2.
    std::string error;
    // The rounds are divided first and summarized afterwards. Sorted, the ratios are 0.5, 1, 1.5,
    // 2, 3, so the quartiles fall exactly on positions 1 and 3 and need no interpolation.
    std::optional<Summary> s = pairedRatios({4, 1, 5, 9, 3}, {2, 2, 5, 3, 2}, &error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->count, 5u);
    EXPECT_DOUBLE_EQ(s->median, 1.5);
    EXPECT_DOUBLE_EQ(s->p25, 1.0);
    EXPECT_DOUBLE_EQ(s->p75, 2.0);

    // One zero divisor refuses the whole series instead of dropping that round; columns of unequal
    // length and empty columns are refused too.
    struct Bad {
        std::vector<double> a, b;
    } bad[] = {{{1, 2}, {1, 0}}, {{1, 2}, {1}}, {{}, {}}};
    for (const Bad& c : bad) {
        // Cleared for each case, so that a message left by the case before cannot satisfy the
        // check below.
        error.clear();
        EXPECT_FALSE(pairedRatios(c.a, c.b, &error)) << c.a.size() << " against " << c.b.size();
        EXPECT_FALSE(error.empty());
    }
}

// The member after the empty object checks the separators: closing an object must return to the
// state of the enclosing one, so that "last" still gets its comma although nothing was written
// inside "empty". Members come out in the order of the calls.
TEST(BenchJson, NestedObjectsInOrder) {
    JsonWriter j;
    j.beginObject()
        .string("name", "ours")
        .integer("n", -3)
        .beginObject("frame")
        .number("mean", 1.5)
        .boolean("ok", true)
        .endObject()
        .beginObject("empty")
        .endObject()
        .boolean("last", false)
        .endObject();
    EXPECT_EQ(j.str(), R"({"name":"ours","n":-3,"frame":{"mean":1.5,"ok":true},"empty":{},)"
                       R"("last":false})");
}

// Inside an array a key has no place in JSON, so the one passed to beginObject is dropped:
// "ignored" does not appear in the text. Both forms of the call give the same kind of element, and
// an empty array still closes properly.
TEST(BenchJson, ArraysHoldObjectsWithoutKeys) {
    JsonWriter j;
    j.beginObject()
        .integer("schema", 1)
        .beginArray("placements")
        .beginObject("ignored")
        .string("placement", "same-cpu")
        .endObject()
        .beginObject()
        .string("placement", "two-cpus")
        .endObject()
        .endArray()
        .beginArray("none")
        .endArray()
        .endObject();
    EXPECT_EQ(j.str(), R"({"schema":1,"placements":[{"placement":"same-cpu"},)"
                       R"({"placement":"two-cpus"}],"none":[]})");
}

TEST(BenchJson, StringsAreEscaped) {
    EXPECT_EQ(jsonQuote("a\"b\\c\nd\te\x01"), R"("a\"b\\c\nd\te\u0001")");
    EXPECT_EQ(jsonQuote(":0.0 \xc3\xa9"), "\":0.0 \xc3\xa9\""); // UTF-8 passes unchanged
    // A byte that is no UTF-8 (a Latin-1 vendor string, a file name) would make no JSON.
    EXPECT_EQ(jsonQuote("caf\xe9 \xc3"), R"("caf\ufffd \ufffd")");
}

TEST(BenchJson, NumbersReadBackExactlyAndNonFiniteIsNull) {
    for (double v : {0.1, 1.0 / 3.0, 123456.789, 1e-300, -2.5e17}) {
        JsonWriter j;
        j.beginObject().number("v", v).endObject();
        std::string text = j.str();
        // The prefix up to the colon is 5 characters and the closing brace is one more, hence the
        // 6. For {"v":0.1}, 9 characters long, this leaves the 3 of 0.1.
        std::string digits = text.substr(5, text.size() - 6); // {"v": ... }
        // Plain equality, not the tolerant comparison: the digits written must be enough to give
        // back the very same double.
        EXPECT_EQ(std::strtod(digits.c_str(), nullptr), v) << text;
    }
    // JSON has no spelling for infinity or NaN. The member stays, with null as its value, so a
    // reader still finds the key.
    JsonWriter j;
    j.beginObject()
        .number("inf", std::numeric_limits<double>::infinity())
        .number("nan", std::nan(""))
        .endObject();
    EXPECT_EQ(j.str(), R"({"inf":null,"nan":null})");
}

// Puts a program name in front, because parseOptions takes its arguments as main does, with the
// first one not an option. A result carries options on success and an error text on refusal.
ParseResult parse(std::vector<const char*> args) {
    args.insert(args.begin(), "torvane-bench");
    return parseOptions(int(args.size()), args.data());
}

TEST(BenchOptions, GoodArguments) {
    ParseResult none = parse({});
    ASSERT_TRUE(none.options);
    EXPECT_FALSE(none.options->json);
    EXPECT_EQ(none.options->revolutions, 300);
    EXPECT_EQ(none.options->seconds, 0);
    EXPECT_FALSE(none.options->seedSet);
    EXPECT_FALSE(none.options->privateServer);
    // -1 stands for a CPU the user did not choose; chooseCpus takes a pair of them as a request
    // for the first two allowed.
    EXPECT_EQ(none.options->cpus[0], -1);

    ParseResult all =
        parse({"--json", "--revolutions", "12", "--seconds", "2.5", "--samples", "s.csv",
               "--display", ":7", "--seed", "18446744073709551615", "--cpus", "3,1"});
    ASSERT_TRUE(all.options) << all.error;
    EXPECT_TRUE(all.options->json);
    EXPECT_EQ(all.options->revolutions, 12);
    EXPECT_DOUBLE_EQ(all.options->seconds, 2.5);
    EXPECT_EQ(all.options->samplesPath, "s.csv");
    EXPECT_EQ(all.options->display, ":7");
    EXPECT_TRUE(all.options->seedSet);
    // The largest value of 64 bits, so the seed must be read as an unsigned integer; a double
    // would round it.
    EXPECT_EQ(all.options->seed, 18446744073709551615ull);
    EXPECT_EQ(all.options->cpus[0], 3);
    EXPECT_EQ(all.options->cpus[1], 1);

    // The same with every value after '=', and a unique abbreviation.
    ParseResult joined = parse({"--revolutions=12", "--seconds=2.5", "--samples=s.csv",
                                "--display=:7", "--seed=0", "--rev=13"});
    ASSERT_TRUE(joined.options) << joined.error;
    EXPECT_EQ(joined.options->revolutions, 13); // the later one counts
    EXPECT_EQ(joined.options->display, ":7");
    // A seed of 0 is a real choice, so seedSet and not the value tells whether one was given.
    EXPECT_TRUE(joined.options->seedSet);
    EXPECT_EQ(joined.options->seed, 0u);

    // A time bound alone lifts the default revolution count.
    ParseResult timed = parse({"--seconds", "1"});
    ASSERT_TRUE(timed.options);
    // The count is still finite, so whichever bound is reached first ends the run. One more than
    // this is refused as an argument in the test below.
    EXPECT_EQ(timed.options->revolutions, 1'000'000);

    EXPECT_TRUE(parse({"-h"}).options->help);
    EXPECT_TRUE(parse({"--help"}).options->help);
    EXPECT_TRUE(parse({"--version"}).options->version);
    EXPECT_EQ(versionText(), std::string("torvane-bench ") + TORVANE_VERSION);
}

TEST(BenchOptions, BadArgumentsAreRefusedWithAReason) {
    // Beside malformed numbers the list holds values just outside a limit (a seed of 2 to the
    // 64th, 0.009 seconds), missing or empty values, a value given to a plain switch, the same CPU
    // twice, and options that exclude each other, such as --json with --quiet or --compare with
    // --seed. --compare with a single file is refused as well.
    const std::vector<std::vector<const char*>> bad = {
        {"--revolutions"},
        {"--revolutions", "0"},
        {"--revolutions=-5"},
        {"--revolutions", "12x"},
        {"--revolutions="},
        {"--revolutions", "1000001"},
        {"--revolutions", "1e3"},
        // The project's one set of rules for numbers (number_text.h), as torvane reads them.
        {"--seconds=1e3"},
        {"--seconds", "0x10"},
        {"--revolutions", " 5"},
        {"--revolutions", "+5"},
        {"--seed", " 1"},
        {"--cpus", " 1,2"},
        {"--cpus", "1, 2"},
        {"--seconds"},
        {"--seconds", "0"},
        {"--seconds", "-1"},
        {"--seconds", "nan"},
        {"--seconds=inf"},
        {"--seconds", "1s"},
        {"--samples"},
        {"--samples", ""},
        {"--display="},
        {"--seed", "-1"},
        {"--seed", "18446744073709551616"},
        {"--seed", "7a"},
        {"--cpus", "1"},
        {"--cpus", "1,1"},
        {"--cpus", "1,x"},
        {"--cpus", "-1,2"},
        {"--xvfb", "--display", ":3"},
        {"--frobnicate"},
        {"--json=yes"},
        {"-x"},
        {"json"},
        {"--seconds", "1e-9"},
        {"--seconds", "0.009"},
        {"--json", "--quiet"},
        {"--compare"},
        {"--compare", "a.json"},
        {"--compare", "--seed", "1", "a.json", "b.json"},
        {"-display"},
    };
    for (const auto& args : bad) {
        ParseResult r = parse(args);
        // Joins the arguments for the failure message, since the cases have no names.
        std::string shown;
        for (const char* a : args)
            shown += std::string(a) + " ";
        EXPECT_FALSE(r.options) << shown;
        EXPECT_FALSE(r.error.empty()) << shown;
    }
    // The reason must name the offending argument, not just be present.
    EXPECT_NE(parse({"--frobnicate"}).error.find("--frobnicate"), std::string::npos);
    EXPECT_NE(parse({"json"}).error.find("'json'"), std::string::npos);
    EXPECT_NE(parse({"--seconds"}).error.find("--seconds"), std::string::npos);
    // A short option is named as itself, also inside a cluster, never as the program.
    EXPECT_EQ(parse({"-x"}).error, "unknown option '-x'");
    // The valid -h before it does not rescue the cluster: the error names the letter that failed.
    // In the next line -dis is read as a cluster starting with d, not as a shortened -display.
    EXPECT_EQ(parse({"-hx"}).error, "unknown option '-x'");
    EXPECT_EQ(parse({"-dis"}).error, "unknown option '-d'");
}

TEST(BenchOptions, XStyleDisplayQuietAndCompare) {
    ParseResult x = parse({"-display", ":4", "--quiet", "--seconds", "0.01"});
    ASSERT_TRUE(x.options) << x.error;
    EXPECT_EQ(x.options->display, ":4");
    EXPECT_TRUE(x.options->quiet);
    // Exactly the minimum is accepted, while 0.009 is refused above.
    EXPECT_DOUBLE_EQ(x.options->seconds, kMinSeconds);

    ParseResult c = parse({"--compare", "a.json", "b.json", "c.json"});
    ASSERT_TRUE(c.options) << c.error;
    // The files keep their order on the command line. An empty list, as in the next check, means
    // that no comparison was asked for.
    EXPECT_EQ(c.options->compare, (std::vector<std::string>{"a.json", "b.json", "c.json"}));
    EXPECT_TRUE(parse({}).options->compare.empty());
    // -display only as a whole word: as a value it stays what it is.
    ParseResult v = parse({"--samples", "-display"});
    ASSERT_TRUE(v.options) << v.error;
    EXPECT_EQ(v.options->samplesPath, "-display");
}

// Collects rounds until the empty one that marks the end. The clock is held at 0, so only the
// round bound can stop the loop. The schedule is taken by value, so the caller's own copy is not
// advanced.
std::vector<std::vector<std::size_t>> roundsOf(Schedule s) {
    std::vector<std::vector<std::size_t>> rounds;
    for (auto r = s.nextRound(0); !r.empty(); r = s.nextRound(0))
        rounds.push_back(r);
    return rounds;
}

TEST(BenchSchedule, EachRoundIsAnOrderOfAllRunnersDrawnFromTheSeed) {
    // Five runners, 40 rounds, no time bound (0) and the seed 42.
    std::vector<std::vector<std::size_t>> rounds = roundsOf(Schedule(5, 40, 0, 42));
    ASSERT_EQ(rounds.size(), 40u);
    std::set<std::vector<std::size_t>> distinct;
    for (const auto& r : rounds) {
        // Compared as sets, because the order within a round is random and only the runners
        // present matter here.
        EXPECT_EQ(std::set<std::size_t>(r.begin(), r.end()),
                  (std::set<std::size_t>{0, 1, 2, 3, 4}));
        distinct.insert(r);
    }
    EXPECT_GT(distinct.size(), 20u);                     // not a fixed rotation (which has 5)
    EXPECT_EQ(roundsOf(Schedule(5, 40, 0, 42)), rounds); // the seed repeats the run
    EXPECT_NE(roundsOf(Schedule(5, 40, 0, 43)), rounds);
}

TEST(BenchSchedule, EveryRunnerFollowsEveryOtherAboutEqually) {
    // Over the whole run read as one sequence: 5 runners, 20 ordered pairs of neighbours.
    constexpr int kRounds = 4000;
    std::map<std::pair<std::size_t, std::size_t>, int> follows;
    // 99 is no runner's index and marks the start, where nobody has gone before. It is not reset
    // between rounds, so the last runner of one round and the first of the next count as
    // neighbours too.
    std::size_t last = 99;
    for (const auto& r : roundsOf(Schedule(5, kRounds, 0, 1))) {
        for (std::size_t n : r) {
            // A runner that ends one round and begins the next follows itself; such pairs are left
            // out, which leaves 5 * 4 = 20 keys instead of 25.
            if (last != 99 && last != n)
                ++follows[{last, n}];
            last = n;
        }
    }
    ASSERT_EQ(follows.size(), 20u);
    // Inside a round each of the 4 neighbour pairs is any of the 20 ordered pairs alike; across
    // two rounds any of the 25, the runner itself included.
    double expected = kRounds * 4 / 20.0 + (kRounds - 1) / 25.0;
    // Expected are 4000 * 4 / 20 = 800 from inside the rounds and 3999 / 25, about 160, from the
    // seams, so about 960 give or take 96. The fixed seed makes the counts the same on every run.
    for (const auto& [pair, count] : follows)
        EXPECT_NEAR(count, expected, expected * 0.1) << pair.first << " then " << pair.second;
}

TEST(BenchSchedule, TheTimeBoundEndsTheRunBeforeTheRoundBound) {
    Schedule s(2, 100, 1.5, 0);
    EXPECT_FALSE(s.nextRound(0.0).empty());
    EXPECT_FALSE(s.nextRound(1.4).empty());
    // Reaching the bound exactly already ends the run. The refused call is not counted, so
    // roundsDone stays at 2.
    EXPECT_TRUE(s.nextRound(1.5).empty());
    EXPECT_EQ(s.roundsDone(), 2);
    // Without runners the first round is empty, which callers read as the end, so their loop stops
    // at once.
    EXPECT_TRUE(Schedule(0, 5, 0, 0).nextRound(0).empty()); // nothing to run
}

TEST(BenchPlacement, TheTwoCpusAreTheWantedOnesOrTheFirstTwoAllowed) {
    // CPUs are given by number, not by position in the allowed list: 4, 9, 12 yields 4 and 9. A
    // wanted pair keeps its order, and a wanted CPU that is not allowed fails the choice rather
    // than being replaced.
    struct Case {
        std::vector<int> allowed;
        int wanted[2];
        bool ok;
        int chosen[2];
    } cases[] = {
        {{0, 1, 2, 3}, {-1, -1}, true, {0, 1}},
        {{4, 9, 12}, {-1, -1}, true, {4, 9}},
        {{0, 1, 2, 3}, {3, 1}, true, {3, 1}},
        {{0, 1, 2, 3}, {3, 7}, false, {}},
        {{5}, {-1, -1}, false, {}},
        {{}, {-1, -1}, false, {}},
    };
    for (const Case& c : cases) {
        int chosen[2] = {-1, -1};
        std::string error;
        bool ok = chooseCpus(c.allowed, c.wanted, chosen, &error);
        SCOPED_TRACE(testing::Message() << c.allowed.size() << " allowed, wanted " << c.wanted[0]);
        EXPECT_EQ(ok, c.ok) << error;
        // A message is present exactly when the choice failed.
        EXPECT_EQ(error.empty(), c.ok);
        // On failure the expected pair is only a filler of zeros, so it is not compared.
        if (ok) {
            EXPECT_EQ(chosen[0], c.chosen[0]);
            EXPECT_EQ(chosen[1], c.chosen[1]);
        }
    }
    EXPECT_STREQ(placementName(Placement::SameCpu), "same-cpu");
    EXPECT_STREQ(placementName(Placement::TwoCpus), "two-cpus");
    EXPECT_STREQ(placementName(Placement::Unknown), "unknown");
}

TEST(BenchServer, ReleaseNumbersAsTheirVendorWritesThem) {
    struct Case {
        const char* vendor;
        long release;
        const char* text;
    } cases[] = {
        {"The X.Org Foundation", 12101007, "21.1.7"},
        {"The X.Org Foundation", 12300000, "23.0.0"},
        {"The X.Org Foundation", 12011000, "1.20.11"},
        {"The X.Org Foundation", 11903000, "1.19.3"},
        {"The X.Org Foundation", 11904001, "1.19.4.1"},
        {"Some Other Vendor", 12101007, "12101007"},
        {"The X.Org Foundation", 4000, "4000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(releaseText(c.vendor, c.release), c.text) << c.vendor << " " << c.release;
}

} // namespace
