// Command-line parsing: the option table's effects and order, the value
// readers with their warnings, and the options that end the process.
#include "driver/options.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace qor {
namespace {

// What one call of parse leaves behind: the verdict and the text of both streams. The option
// values are not in it; they stay in the global options, so a test must look at them before the
// next parse.
struct PARSED {
    CommandLineVerdict verdict;
    std::string out;
    std::string err;
};

// Resets the global options first, so no value leaks from one case into the next, and puts the
// program name in front, because parsing expects it as argument 0. The vector is taken by value,
// so that insertion does not touch the caller's table row.
PARSED parse(std::vector<const char*> arguments) {
    options = OPTIONS{};
    arguments.insert(arguments.begin(), "qor");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    PARSED parsed;
    parsed.verdict = parseCommandLine(static_cast<int>(arguments.size()), arguments.data());
    // The capture works on the file descriptor. Text still in the buffer of std::cout would be
    // missing here and could turn up in a later capture, so it is flushed before the capture is
    // read.
    std::cout.flush();
    parsed.err = testing::internal::GetCapturedStderr();
    parsed.out = testing::internal::GetCapturedStdout();
    return parsed;
}

// One table row: the arguments are handed over together in one run, in this order, so a row can
// show how a later option acts on an earlier one.
struct CASE {
    std::vector<const char*> arguments;
    // Reads the global options, so it has a meaning only after parse has run on this row's
    // arguments.
    std::function<bool()> holds; // the option fields the arguments must leave
    std::string err;             // expected standard error
};

// The entry that a `_` in -costbound leaves: `_,5` gives {NO, 5}.
const uint32_t NO = NO_COST_BOUND;
using LIST = std::vector<unsigned>;
using BOUNDS = std::vector<uint32_t>;
// Printed once for each refused argument. The row with five -N options expects it three times, for
// 1000000000, -1 and the empty value; 5 and +7 are accepted, and the last accepted one stays.
const std::string BAD_MAX_INT = "Argument to -N=<n> must be an integer between 0 and 999999999 "
                                "(inclusive) - ignored.\n";

TEST(CommandLine, OptionEffectsAndWarnings) {
    const CASE cases[] = {
        {{"-n=all"}, [] { return options.maxModels == 0; }, ""},
        {{"-n=7"}, [] { return options.maxModels == 7; }, ""},
        {{"-n=3", "-n=abc"}, [] { return options.maxModels == 0; }, ""},
        {{"-n=12x"}, [] { return options.maxModels == 12; }, ""},
        {{"-n=allx"}, [] { return options.maxModels == 0; }, ""},
        {{"-N=25"}, [] { return options.maxInt == 25 && options.maxModels == 0; }, ""},
        {{"-N=12x"}, [] { return options.maxInt == -1; }, BAD_MAX_INT},
        {{"-N=5", "-N=1000000000", "-N=-1", "-N=", "-N=+7"},
         [] { return options.maxInt == 7; },
         BAD_MAX_INT + BAD_MAX_INT + BAD_MAX_INT},
        {{"-plancache=7", "-planlength=x"},
         [] { return options.planCache == 7 && options.planLength == -1; },
         "Argument to -planlength=<n> must be an integer between 0 and 999999999 (inclusive) - "
         "ignored.\n"},
        {{"-costbound=_,5"},
         [] {
             // `_` keeps its place in the list, so 5 remains the second entry. costBoundGiven
             // tells only that the option was seen: the rows with an empty or bad list below
             // expect it set while costBound is empty.
             return options.costBound == BOUNDS{NO, 5} && options.costBoundGiven;
         },
         ""},
        {{"-costbound=3,"},
         [] { return options.costBound == BOUNDS{3}; },
         "Warning: costbound specification terminated by comma.\n"},
        {{"-costbound="},
         [] { return options.costBound.empty() && options.costBoundGiven; },
         "Warning: Empty costbound specification. Using default costbound.\n"},
        {{"-costbound=x1"},
         [] { return options.costBound.empty() && options.costBoundGiven; },
         "Warning: costbound specification is bad: 'x1'\n"
         "Warning: Empty costbound specification. Using default costbound.\n"},
        {{"-costbound=2;4"},
         [] { return options.costBound == BOUNDS{2}; },
         "Warning: Heuristic specification contains a bad delimiter: ';'\n"},
        {{"-costbound=1,_x"},
         [] {
             // The delimiter is checked after `_` as after a number. What was read before the bad
             // one is kept, here 1 and the missing bound.
             return options.costBound == BOUNDS{1, NO};
         },
         "Warning: Heuristic specification contains a bad delimiter: 'x'\n"},
        {{"--heuristic=3,1", "--heuristic=2"},
         [] {
             // A repeated list option appends to the list, unlike -N, where a later valid value
             // replaces the earlier one.
             return options.heuristic == LIST{3, 1, 2};
         },
         ""},
        {{"--cheuristic=4,,5"},
         [] { return options.cheuristic == LIST{4}; },
         "Warning: Heuristic specification is bad: ',5'\n"},
        {{"--combineheuristic=1,"},
         [] { return options.combineHeuristic == LIST{1}; },
         "Warning: Heuristic specification terminated by comma.\n"},
        {{"--heuristic=1.5"},
         [] { return options.heuristic == LIST{1}; },
         "Warning: Heuristic specification contains a bad delimiter: '.'\n"},
        {{"--heuristic="},
         [] { return options.heuristic.empty(); },
         "Warning: Empty heuristic specification. Using default heuristic.\n"},
        {{"-filter=p,q", "-pfilter=r"},
         [] {
             // The two options fill separate sets, and each comma starts a new name.
             return options.filter == std::set<std::string>{"p", "q"} &&
                    options.pfilter == std::set<std::string>{"r"};
         },
         ""},
        {{"-O0", "-ORdr-"},
         [] {
             // ORdr is off only because -ORdr- comes after -O0: the next row has them the other
             // way round and expects ORdr on. OM is expected on, so -O0 does not reach it.
             return !options.ORdr && !options.ORb && !options.ORp && !options.ODMS &&
                    !options.OODMS && !options.OS && !options.OGp && !options.OGs && !options.OH &&
                    !options.OPf && options.OGo == 0 && options.OM;
         },
         ""},
        {{"-ORdr-", "-O0"}, [] { return options.ORdr; }, ""},
        {{"-OMS", "-OMS-"},
         [] { return options.magicRequested && !options.OODMS && !options.ODMS; },
         ""},
        {{"-ODMS-", "-OODMS"},
         [] { return options.magicRequested && options.OODMS && !options.ODMS; },
         ""},
        {{"-OR-", "-ORp", "-OGo1", "-OM-", "-OMm=3"},
         [] {
             // Options act from left to right: -ORp after -OR- leaves ORp on while ORb stays off.
             // -OMm=3 stores its number although -OM- came before, and does not turn OM on again.
             return !options.ORb && options.ORp && options.OGo == 1 && !options.OM &&
                    options.OMm == 3;
         },
         ""},
        {{"-FDmincost"}, [] { return options.frontEnd == 3 && options.diagnosisVariant == 3; }, ""},
        {{"-FRsingle", "-brave"},
         [] { return options.frontEnd == 1 && options.diagnosisVariant == 2; },
         ""},
        {{"-FPopt", "-FC"}, [] { return options.frontEnd == 2 && options.planningMode == 2; }, ""},
        {{"-FPc"}, [] { return options.frontEnd == 6 && options.planningMode == 0; }, ""},
        {{"-FPcheck=2", "-FPsoundcheck=1"},
         [] {
             // The check fields hold the number given minus one: -FPcheck=2 gives secureCheck 1
             // and -FPsoundcheck=1 gives soundCheck 0. -1 means that no check was chosen, so 0
             // must not be read as "off".
             return options.frontEnd == 7 && options.planningMode == 1 &&
                    options.secureCheck == 1 && options.soundCheck == 0 &&
                    options.completeCheck == -1;
         },
         ""},
        {{"-FS", "-FPcheck=3"},
         [] {
             // 3 is out of range and falls back to check 1, stored as 0. The sound and complete
             // checks in the next row have no such default: a refused value leaves them at -1.
             return options.frontEnd == 7 && options.planningMode == 1 && options.secureCheck == 0;
         },
         "-FPcheck Ignored - Implemented checks are 1 and 2. Check defaults to FPcheck=1.\n"},
        {{"-FPsoundcheck=x", "-FPcompletecheck=0"},
         [] { return options.soundCheck == -1 && options.completeCheck == -1; },
         "-FPsoundcheck Ignored - Implemented checks are 1 and 2.\n"
         "-FPcompletecheck Ignored - Implemented checks are 1 and 2.\n"},
        {{"-stats", "-stats-grounding++", "--print-idb", "--print-gwconstraints"},
         [] {
             // -stats without a number means level 1. Each print option adds its bit to
             // printFlags, and comparing with == also shows that no other bit is set.
             return options.stats == 1 && options.statsGrounding &&
                    options.printFlags == (PRINT_IDB | PRINT_GWCONSTRAINTS);
         },
         ""},
        {{"--pospts", "--ptcache=9", "--nocomplpt", "--combinecomplpt=4", "--cannotchoosecomplpt",
          "--noGUS"},
         [] {
             // --combinecomplpt=4 stores its number without turning complPt on again after
             // --nocomplpt.
             return !options.negPts && options.ptCache == 9 && !options.complPt &&
                    options.combineComplPt == 4 && !options.canChooseComplPt && !options.GUS;
         },
         ""},
        {{"b.dl", "--", "-wf", "a.dl", "-nofacts"},
         [] {
             // File names may stand between options and keep the order given; they are not sorted.
             // "--" asks for standard input and does not end the options: -wf and -nofacts after
             // it still take effect.
             return options.inputFiles == std::vector<std::string>{"b.dl", "a.dl"} &&
                    options.readStdin && options.wellFounded && !options.facts;
         },
         ""},
    };
    for (const CASE& c : cases) {
        // The arguments joined by spaces, to name the failing row in messages. The checks are
        // EXPECT, so the rows after a failing one still run.
        std::string shown;
        for (const char* argument : c.arguments)
            shown += std::string(argument) + " ";
        PARSED parsed = parse(c.arguments);
        // A refused value only gives a warning; no row of this table may end the run.
        EXPECT_FALSE(parsed.verdict.exitStatus) << shown;
        EXPECT_TRUE(c.holds()) << shown;
        // The whole text is compared, so an empty string demands that no warning appears.
        EXPECT_EQ(parsed.err, c.err) << shown;
        EXPECT_EQ(parsed.out, "") << shown;
    }
}

// parseCommandLine reports the exit status in its verdict instead of ending the process, so
// several such options can be tried in one test.
TEST(CommandLine, OptionsThatEndTheProcess) {
    // -h ends at once: the unknown option after it is not looked at.
    PARSED help = parse({"-silent", "-h", "-bogus"});
    ASSERT_EQ(help.verdict.exitStatus, 0);
    EXPECT_EQ(help.err, "");
    // The banner is expected in spite of -silent before -h.
    EXPECT_TRUE(help.out.starts_with("QOR [build "));
    EXPECT_NE(help.out.find("\nusage: qor {FRONTEND} {OPTIONS} [filename [filename [...]]]\n\n"
                            "Frontends:\n\n-FD           Abductive diagnosis\n"),
              std::string::npos);
    EXPECT_TRUE(help.out.ends_with("\nDefault options: -OR -ORdr -OGp -OGo2 -OGs -OH\n\n"));

    // An unknown option before -h ends the run first; a lone "-" is unknown.
    for (const char* unknown : {"-bogus", "-", "-N", "-DET"}) {
        // The reverse of the case above: the unknown option is met first, so -h gives no help.
        // "-N" is unknown because the option needs its "=".
        PARSED bad = parse({"-silent", unknown, "-h"});
        EXPECT_EQ(bad.verdict.exitStatus, 255) << unknown;
        // After an error the usage line goes to standard error, while the banner and the hint stay
        // on standard output. With -h the usage is part of standard output and standard error is
        // empty.
        EXPECT_EQ(bad.err, "usage: qor {FRONTEND} {OPTIONS} [filename [filename [...]]]\n\n");
        EXPECT_TRUE(bad.out.starts_with("QOR [build ")) << unknown;
        EXPECT_TRUE(
            bad.out.ends_with("]\n\nSpecify -help for more detailed usage information.\n\n"))
            << unknown;
    }

    PARSED licence = parse({"-license"});
    EXPECT_EQ(licence.verdict.exitStatus, 0);
    // The licence follows the banner after one empty line.
    EXPECT_NE(licence.out.find("]\n\nQOR - an answer-set engine"), std::string::npos);
    EXPECT_TRUE(licence.out.ends_with("OTHER DEALINGS IN THE\nSOFTWARE.\n"));
}

// Calls printBanner without parsing, so the options are reset by hand and verbose is set directly.
TEST(CommandLine, VerboseBannerShowsThreeLicenceParagraphs) {
    options = OPTIONS{};
    options.verbose = true;
    testing::internal::CaptureStdout();
    printBanner(BANNER_COMMENT_PREFIX);
    std::cout.flush();
    std::string out = testing::internal::GetCapturedStdout();
    // Only the two banner lines carry the "% " prefix; the licence paragraphs checked next begin
    // without it.
    EXPECT_TRUE(out.starts_with("% Instantiation generated by\n% QOR [build "));
    // The paragraphs follow each other without empty lines; the third ends
    // with one line end and the extra line end closes the block.
    EXPECT_NE(out.find("]\n\nQOR - an answer-set engine for disjunctive logic programs\n"
                       "Copyright (c) 2026 the QOR developers\nPermission is hereby granted"),
              std::string::npos);
    // The verbose banner stops after the notice paragraph, whereas -license goes on to the end of
    // the warranty text.
    EXPECT_TRUE(out.ends_with("conditions:\nThe above copyright notice and this permission "
                              "notice shall be included in all\ncopies or substantial portions "
                              "of the Software.\n\n"));
}

} // namespace
} // namespace qor
