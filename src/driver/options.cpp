/*
 * Turns the command line into settings in the global `options` and prints the banner, usage and
 * licence texts. parseCommandLine walks the arguments from left to right, looks each dashed word
 * up in OPTION_TABLE and calls the effect of the matching entry, which writes to `options`
 * directly or through a small value parser. Because effects run in argument order, a later option
 * overrides an earlier one that sets the same field, while list options append. A malformed value
 * draws a warning or is read as far as it goes, whereas an unknown option ends the run with status
 * 255.
 */
#include "driver/options.hpp"

#include "driver/licence.hpp"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <iostream>

namespace qor {

// The one shared instance: table effects can capture nothing, so they reach their settings through
// this global. printBanner and printUsage read it too, and see only what has been parsed by the
// time they are called.
OPTIONS options;

namespace {

#if defined(__clang__)
// Clang defines __GNUC__ as well, so it has to be tested first or it would be reported as g++.
// Both version macros are string literals, which lets them join the name before them at compile
// time.
constexpr std::string_view COMPILER = "clang " __clang_version__;
#elif defined(__GNUC__)
constexpr std::string_view COMPILER = "g++ " __VERSION__;
#else
constexpr std::string_view COMPILER = "unknown compiler";
#endif

// The long usage text around the plan-cache line, which shows the default.
constexpr std::string_view LONG_USAGE_BEFORE_PLAN_CACHE[] = {
    "Frontends:",
    "",
    "-FD           Abductive diagnosis",
    "-FDmin        Abductive diagnosis, subset minimal",
    "-FDsingle     Abductive diagnosis, single error",
    "-FDmincost    Abductive diagnosis with Penalization",
    "-FR           Reiter's diagnosis",
    "-FRmin        Reiter's diagnosis, subset minimal",
    "-FRsingle     Reiter's diagnosis, single error",
    "-FP           Planning with \"K\" Action Language",
    "-FPopt        ...find optimistic plans in batch mode",
    "-FPsec        ...find secure plans in batch mode",
    "-FPc          Planning with \"C\" Action Language",
    "-FPcheck=<n>  Secure Check method <n>. Currently implemented: 1,2",
    "-FPsoundcheck=<n>    A sound secure check method.    ",
    "-FPcompletecheck=<n> A complete secure check method. ",
    "-planlength=<N> Maximum plan length for planning frontend",
    "-planminactions=<N> Minimum number of actions per time",
    "-planmaxactions=<N> Maximum number of actions per time",
};
// Kept by hand and separate from OPTION_TABLE, so a new option has to be entered in both places to
// show up in the help. Some table entries, such as --ptcache= and --x-no-query-pruning, are not
// listed here.
constexpr std::string_view LONG_USAGE_AFTER_PLAN_CACHE[] = {
    "-FS           SQL3",
    "",
    "General Options:",
    "",
    "--            Also read input from stdin.",
    "-brave        Perform brave reasoning.",
    "-cautious     Perform cautious reasoning.",
    "-costbound=<N,..,N> Compute the models with cost <= <N,..,N> (N=_ indicates that no bound is "
    "required).",
    "-det          Compute the deterministic consequences.",
    "-wf, --well-founded Compute the well-founded model.",
    "-instantiate  Only ground and print the instantiation.",
    "-n=<n>        Compute at most <n> stable models (-n=0 and -n=all give all).",
    "-N=<N>        Limit integers to [0,<N>].",
    "-wait         Before terminating, wait until Return is pressed.",
    "",
    "Output Options:",
    "",
    "-filter=X[,Y[,...] Output only instances of the specified predicate(s).",
    " -pfilter=X[,Y[,...]",
    "              Output only positive instances of the specified predicate(s).",
    "-facts        Include facts as part of the output.",
    " -nofacts     Don't include facts as part of the output.",
    "-license      Print the license of this program.",
    "-silent       Suppress the startup banner and blank lines.",
    "-stats        Print statistics and timings regarding the computation.",
    "-v            Be a bit more verbose than usual.",
    "-wctrace      Print all (possibly not optimal) models ",
    "              during computation of weak constraints.",
    "",
    "Optimizations:",
    "",
    "-OMS[-]       Magic Sets Rewriting.",
    "-ODMS[-]      Disjunctive Magic Sets Rewriting.",
    "-OODMS[-]     Optimized Disjunctive Magic Sets Rewriting.",
    "-OS[-]        Input subsumption checking.",
    "-O0           Disable all optimizations.",
    "-OR[-]        Input rewriting.",
    "-ORb[-]       Basic input rewriting.",
    "-ORp[-]       Projection rewriting.",
    "-ORdr[-]      Rewriting deletes rules whose body is",
    "              always false.",
    "-OGp[-]       Use special grounder for propositional input.",
    "-OGo(0|1|2)   Grounding performs (no|simple|advanced)",
    "              dynamic body reordering.",
    "-OGs          Grounding employs semi-naive evaluation.",
    "-OH[-]        Heuristics.",
    "-OM-          Special Model Checker mode. Not for general use!",
    "-OPf[-]       Partial model checking ``forwards''.",
    "",
    "Default options: -OR -ORdr -OGp -OGo2 -OGs -OH",
    "",
};

// Reads a decimal integer that must fill `text` entirely (an optional sign,
// then digits). Empty when the text is anything else or out of range.
std::optional<long long> wholeInteger(std::string_view text) {
    // Index of the first digit: 1 after a sign, otherwise 0.
    size_t start = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    // Catches both the empty text and a lone sign. From here on text[0] exists, which the sign
    // test further down relies on.
    if (start == text.size()) return std::nullopt;
    // Checking each character first matters because from_chars stops quietly at the first
    // non-digit and would read "12x" as 12. It also rejects a second sign, as in "+-5".
    for (size_t i = start; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
    }
    // from_chars accepts a leading minus but not a plus, so "+7" has to become "7".
    if (text[0] == '+') text.remove_prefix(1);
    long long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // With the digits already checked, the error left to catch is a number too large for long
    // long. `end` needs no test for the same reason.
    if (error != std::errc{}) return std::nullopt;
    return value;
}

// The leading decimal integer of `text` as the C library's atoi reads it
// (blanks, sign, digits; reading stops at the first other character; no
// number gives 0), clamped to the int range.
int leadingInteger(std::string_view text) {
    // strtol needs a terminated string, which a string_view does not promise, hence the copy. Thus
    // "12abc" gives 12, and "abc" or an empty text gives 0.
    long value = std::strtol(std::string(text).c_str(), nullptr, 10);
    // strtol itself saturates at the limits of long, so a number too big even for long still ends
    // up at the nearest int limit here.
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

// An option with an integer argument: a value that is not entirely an integer
// within [lower, upper] leaves `destination` unchanged and warns.
void readIntegerOption(std::string_view option, std::string_view value, int& destination, int lower,
                       int upper) {
    // The option text comes with its equals sign, so the warning for -N reads "-N=<n>". Both
    // bounds are inclusive: with 0 and 999999999, "0" is stored, while "-1", "5x" and an empty
    // value are ignored and parsing goes on.
    std::optional<long long> number = wholeInteger(value);
    if (!number || *number < lower || *number > upper) {
        std::cerr << "Argument to " << option << "<n> must be an integer between " << lower
                  << " and " << upper << " (inclusive) - ignored.\n";
        return;
    }
    // The cast loses nothing, since the number lies between two int bounds.
    destination = static_cast<int>(*number);
}

// Gives false at or past the end of the text, so loops can use it as their only stop condition.
bool isDigit(std::string_view text, size_t position) {
    return position < text.size() && text[position] >= '0' && text[position] <= '9';
}

// Reads the unsigned decimal number at text[position], moving position past
// it. Values beyond 32 bits saturate at the largest unsigned 32-bit value.
uint32_t readUnsigned(std::string_view text, size_t& position) {
    // Clamping after each digit keeps the value at or below UINT32_MAX, so the next multiplication
    // by ten cannot overflow 64 bits. For "4294967296" the first nine digits give 429496729, the
    // last makes 4294967296, and the result is 4294967295. Further digits are still consumed,
    // leaving position behind the whole number. Without a digit at position the result is 0 and
    // position stays, so callers test isDigit first.
    uint64_t value = 0;
    while (isDigit(text, position)) {
        value = std::min<uint64_t>(value * 10 + (text[position] - '0'), UINT32_MAX);
        ++position;
    }
    return static_cast<uint32_t>(value);
}

// After an item of a comma-separated list: true when another item follows;
// warns about a bad delimiter or a trailing comma.
bool nextItem(std::string_view text, size_t& position, std::string_view trailingCommaWarning) {
    // Reaching the end right after an item is the normal finish and gives no warning. In "3,5" the
    // call after 3 steps over the comma and returns true with position on the 5; in "3," it warns
    // and returns false. A false result ends the list but keeps the items already stored.
    if (position == text.size()) return false;
    if (text[position] != ',') {
        std::cerr << "Warning: Heuristic specification contains a bad delimiter: '"
                  << text[position] << "'\n";
        return false;
    }
    ++position;
    if (position == text.size()) {
        std::cerr << trailingCommaWarning << '\n';
        return false;
    }
    return true;
}

// "-costbound=": items are unsigned numbers or "_" (no bound for that level).
void parseCostBound(std::string_view text) {
    // Values are appended in the order written, so "3,_,7" adds 3, NO_COST_BOUND and 7, and a
    // repeated -costbound= extends the list instead of replacing it.
    size_t position = 0;
    // Counts the items of this call alone. Testing costBound for emptiness would miss an empty
    // specification that follows a good one.
    size_t stored = 0;
    while (position < text.size()) {
        if (text[position] == '_') {
            options.costBound.push_back(NO_COST_BOUND);
            ++position;
        } else if (isDigit(text, position)) {
            options.costBound.push_back(readUnsigned(text, position));
        } else {
            // Reading stops at the first bad item, but those before it stay: "3,x" keeps the 3.
            std::cerr << "Warning: costbound specification is bad: '" << text.substr(position)
                      << "'\n";
            break;
        }
        ++stored;
        if (!nextItem(text, position, "Warning: costbound specification terminated by comma."))
            break;
    }
    if (stored == 0)
        std::cerr << "Warning: Empty costbound specification. Using default costbound.\n";
    // Set even when no item was stored, so this flag does not imply that costBound has entries.
    options.costBoundGiven = true;
}

// "-filter=" and "-pfilter=": every comma-separated piece, as written.
void parseNameList(std::string_view text, std::set<std::string>& names) {
    // Takes the text up to the next comma, then drops that piece and the comma. Empty pieces are
    // kept as names: "a,,b" yields "a", "" and "b", and an empty text yields one empty name. The
    // set removes duplicates, also across repeated options.
    for (;;) {
        size_t comma = text.find(',');
        // Without a comma, find returns npos and substr then takes all the remaining text, which
        // is the last piece.
        names.emplace(text.substr(0, comma));
        if (comma == std::string_view::npos) return;
        text.remove_prefix(comma + 1);
    }
}

// The secure-check options: method n (1 or 2) is stored as n-1; every use,
// valid or not, selects secure planning.
void readCheckMethod(std::string_view value, int& method, std::string_view ignoredMessage) {
    // "1" stores 0 and "2" stores 1. Anything else leaves the method as it was, prints the message
    // and still goes on to the two assignments at the end.
    std::optional<long long> number = wholeInteger(value);
    if (number && (*number == 1 || *number == 2))
        method = static_cast<int>(*number) - 1;
    else
        std::cerr << ignoredMessage << '\n';
    // The same front end and mode that -FPsec selects. A later -FP or -FPopt replaces the mode but
    // leaves the stored method alone.
    options.frontEnd = FRONTEND_PLANNING_K;
    options.planningMode = 1;
}

// Sets both fields together so that no variant is left over from an earlier diagnosis option:
// "-FDmin -FR" ends with variant 0, not 1.
void selectFrontEnd(int frontEnd, int diagnosisVariant) {
    options.frontEnd = frontEnd;
    options.diagnosisVariant = diagnosisVariant;
}

// Front end and mode change together, so the last of several planning options decides both. The
// table passes mode 4 for -FP, 2 for -FPopt, 1 for -FPsec and 0 for -FPc.
void selectPlanning(int frontEnd, unsigned planningMode) {
    options.frontEnd = frontEnd;
    options.planningMode = planningMode;
}

// A -v earlier on the command line makes printBanner add its licence excerpt before the full text;
// a -v after -license is not reached.
void printLicence() {
    printBanner("");
    std::cout << LICENCE_TEXT;
}

// Help that was asked for goes to standard output and ends with status 0, unlike the short usage
// after an unknown option, which ends with 255.
void printHelp() {
    printBanner("");
    printUsage(std::cout, true);
}

// EXACT needs the whole argument to equal the option text. PREFIX needs it only to begin with that
// text, and the rest becomes the value, which may be empty.
enum MATCH { EXACT, PREFIX };

using TEXT = std::string_view;

// One command-line option. The effect gets the option text and, for a prefix
// option, the rest of the argument. An option with an exit status ends the
// process after its effect; the arguments after it are not looked at.
struct OPTION_ENTRY {
    // For a PREFIX entry this includes the equals sign, since whatever follows the text is handed
    // over as the value.
    TEXT text;
    MATCH match;
    // A plain function pointer, so the table's lambdas must not capture anything. For EXACT
    // entries the value is empty.
    void (*effect)(TEXT option, TEXT value);
    // Negative means that parsing continues after the effect. Zero or more ends it with that
    // status, as for -license, -h and -help.
    int exitStatus = -1;
};

// Every option in the order arguments are tested against them: the first
// match decides, so "-n=all" must precede "-n=".
const OPTION_ENTRY OPTION_TABLE[] = {
    {"-n=all", EXACT, [](TEXT, TEXT) { options.maxModels = 0; }},
    {"-n=", PREFIX, [](TEXT, TEXT v) { options.maxModels = leadingInteger(v); }},
    {"-N=", PREFIX, [](TEXT o, TEXT v) { readIntegerOption(o, v, options.maxInt, 0, 999999999); }},
    {"-costbound=", PREFIX, [](TEXT, TEXT v) { parseCostBound(v); }},
    {"-det", EXACT, [](TEXT, TEXT) { options.det = true; }},
    {"-wf", EXACT, [](TEXT, TEXT) { options.wellFounded = true; }},
    {"--well-founded", EXACT, [](TEXT, TEXT) { options.wellFounded = true; }},
    {"-instantiate", EXACT, [](TEXT, TEXT) { options.instantiate = true; }},
    {"-filter=", PREFIX, [](TEXT, TEXT v) { parseNameList(v, options.filter); }},
    {"-pfilter=", PREFIX, [](TEXT, TEXT v) { parseNameList(v, options.pfilter); }},
    {"-facts", EXACT, [](TEXT, TEXT) { options.facts = true; }},
    {"-nofacts", EXACT, [](TEXT, TEXT) { options.facts = false; }},
    {"-satlike", EXACT, [](TEXT, TEXT) { options.satlike = true; }},
    {"-wctrace", EXACT, [](TEXT, TEXT) { options.wctrace = true; }},
    {"-silent", EXACT, [](TEXT, TEXT) { options.silent = true; }},
    {"-v", EXACT, [](TEXT, TEXT) { options.verbose = true; }},
    {"--depgraph", EXACT, [](TEXT, TEXT) { options.depgraph = true; }},
    {"--negpts", EXACT, [](TEXT, TEXT) { options.negPts = true; }},
    {"--pospts", EXACT, [](TEXT, TEXT) { options.negPts = false; }},
    {"--ptcache=", PREFIX, [](TEXT, TEXT v) { options.ptCache = leadingInteger(v); }},
    {"--complpt", EXACT, [](TEXT, TEXT) { options.complPt = true; }},
    {"--nocomplpt", EXACT, [](TEXT, TEXT) { options.complPt = false; }},
    {"--combinecomplpt=", PREFIX, [](TEXT, TEXT v) { options.combineComplPt = leadingInteger(v); }},
    {"--canchoosecomplpt", EXACT, [](TEXT, TEXT) { options.canChooseComplPt = true; }},
    {"--cannotchoosecomplpt", EXACT, [](TEXT, TEXT) { options.canChooseComplPt = false; }},
    {"--GUS", EXACT, [](TEXT, TEXT) { options.GUS = true; }},
    {"--noGUS", EXACT, [](TEXT, TEXT) { options.GUS = false; }},
    {"--heuristic=", PREFIX, [](TEXT, TEXT v) { parseNumberList(v, options.heuristic); }},
    {"--cheuristic=", PREFIX, [](TEXT, TEXT v) { parseNumberList(v, options.cheuristic); }},
    {"--combineheuristic=", PREFIX,
     [](TEXT, TEXT v) { parseNumberList(v, options.combineHeuristic); }},
    {"-stats", EXACT, [](TEXT, TEXT) { options.stats = 1; }},
    {"-stats++", EXACT, [](TEXT, TEXT) { options.stats = 2; }},
    {"-stats-grounding++", EXACT, [](TEXT, TEXT) { options.statsGrounding = true; }},
    {"--print-edb", EXACT, [](TEXT, TEXT) { options.printFlags |= PRINT_EDB; }},
    {"--print-idb", EXACT, [](TEXT, TEXT) { options.printFlags |= PRINT_IDB; }},
    {"--print-gidb", EXACT, [](TEXT, TEXT) { options.printFlags |= PRINT_GIDB; }},
    {"--print-constraints", EXACT, [](TEXT, TEXT) { options.printFlags |= PRINT_CONSTRAINTS; }},
    {"--print-gconstraints", EXACT, [](TEXT, TEXT) { options.printFlags |= PRINT_GCONSTRAINTS; }},
    {"--print-wconstraints", EXACT, [](TEXT, TEXT) { options.printFlags |= PRINT_WCONSTRAINTS; }},
    {"--print-gwconstraints", EXACT, [](TEXT, TEXT) { options.printFlags |= PRINT_GWCONSTRAINTS; }},
    {"--print-interpret", EXACT, [](TEXT, TEXT) { options.printFlags |= PRINT_INTERPRET; }},
    // -O0 leaves -ORdr alone: it is not one of the optimisations it disables.
    {"-O0", EXACT,
     [](TEXT, TEXT) {
         // Acts only on the fields as they are now: "-O0 -OS" leaves OS on, while "-OS -O0" leaves
         // it off. magicRequested, OM and OMm are not touched.
         options.ODMS = options.OODMS = options.OS = false;
         options.ORb = options.ORp = options.OGp = options.OGs = options.OH = options.OPf = false;
         // OGo is a level from 0 to 2 and not a switch; 0 is what -OGo0 sets.
         options.OGo = 0;
         // This assigns true, so an -ORdr- given before -O0 is undone, whereas one given after it
         // takes effect.
         options.ORdr = true;
     }},
    {"-OMS", EXACT, [](TEXT, TEXT) { options.magicRequested = options.OODMS = true; }},
    {"-OMS-", EXACT, [](TEXT, TEXT) { options.OODMS = options.ODMS = false; }},
    {"-ODMS", EXACT, [](TEXT, TEXT) { options.magicRequested = options.ODMS = true; }},
    {"-ODMS-", EXACT, [](TEXT, TEXT) { options.ODMS = false; }},
    {"-OODMS", EXACT, [](TEXT, TEXT) { options.magicRequested = options.OODMS = true; }},
    {"-OODMS-", EXACT, [](TEXT, TEXT) { options.OODMS = false; }},
    {"--x-no-query-pruning", EXACT, [](TEXT, TEXT) { options.queryPruning = false; }},
    {"-OS", EXACT, [](TEXT, TEXT) { options.OS = true; }},
    {"-OS-", EXACT, [](TEXT, TEXT) { options.OS = false; }},
    {"-OR", EXACT, [](TEXT, TEXT) { options.ORb = options.ORp = true; }},
    {"-OR-", EXACT, [](TEXT, TEXT) { options.ORb = options.ORp = false; }},
    {"-ORb", EXACT, [](TEXT, TEXT) { options.ORb = true; }},
    {"-ORb-", EXACT, [](TEXT, TEXT) { options.ORb = false; }},
    {"-ORp", EXACT, [](TEXT, TEXT) { options.ORp = true; }},
    {"-ORp-", EXACT, [](TEXT, TEXT) { options.ORp = false; }},
    {"-ORdr", EXACT, [](TEXT, TEXT) { options.ORdr = true; }},
    {"-ORdr-", EXACT, [](TEXT, TEXT) { options.ORdr = false; }},
    {"-OGp", EXACT, [](TEXT, TEXT) { options.OGp = true; }},
    {"-OGp-", EXACT, [](TEXT, TEXT) { options.OGp = false; }},
    {"-OGs", EXACT, [](TEXT, TEXT) { options.OGs = true; }},
    {"-OGs-", EXACT, [](TEXT, TEXT) { options.OGs = false; }},
    {"-OH", EXACT, [](TEXT, TEXT) { options.OH = true; }},
    {"-OH-", EXACT, [](TEXT, TEXT) { options.OH = false; }},
    {"-OPf", EXACT, [](TEXT, TEXT) { options.OPf = true; }},
    {"-OPf-", EXACT, [](TEXT, TEXT) { options.OPf = false; }},
    {"-OGo0", EXACT, [](TEXT, TEXT) { options.OGo = 0; }},
    {"-OGo1", EXACT, [](TEXT, TEXT) { options.OGo = 1; }},
    {"-OGo2", EXACT, [](TEXT, TEXT) { options.OGo = 2; }},
    {"-OM-", EXACT, [](TEXT, TEXT) { options.OM = false; }},
    {"-OMm=", PREFIX, [](TEXT, TEXT v) { options.OMm = leadingInteger(v); }},
    {"-brave", EXACT, [](TEXT, TEXT) { options.frontEnd = FRONTEND_BRAVE; }},
    {"-FB", EXACT, [](TEXT, TEXT) { options.frontEnd = FRONTEND_BRAVE; }},
    {"-cautious", EXACT, [](TEXT, TEXT) { options.frontEnd = FRONTEND_CAUTIOUS; }},
    {"-FC", EXACT, [](TEXT, TEXT) { options.frontEnd = FRONTEND_CAUTIOUS; }},
    {"-FD", EXACT, [](TEXT, TEXT) { selectFrontEnd(FRONTEND_ABDUCTIVE_DIAGNOSIS, 0); }},
    {"-FDmincost", EXACT, [](TEXT, TEXT) { selectFrontEnd(FRONTEND_ABDUCTIVE_DIAGNOSIS, 3); }},
    {"-FDmin", EXACT, [](TEXT, TEXT) { selectFrontEnd(FRONTEND_ABDUCTIVE_DIAGNOSIS, 1); }},
    {"-FDsingle", EXACT, [](TEXT, TEXT) { selectFrontEnd(FRONTEND_ABDUCTIVE_DIAGNOSIS, 2); }},
    {"-FR", EXACT, [](TEXT, TEXT) { selectFrontEnd(FRONTEND_REITER_DIAGNOSIS, 0); }},
    {"-FRmin", EXACT, [](TEXT, TEXT) { selectFrontEnd(FRONTEND_REITER_DIAGNOSIS, 1); }},
    {"-FRsingle", EXACT, [](TEXT, TEXT) { selectFrontEnd(FRONTEND_REITER_DIAGNOSIS, 2); }},
    {"-FPc", EXACT, [](TEXT, TEXT) { selectPlanning(FRONTEND_PLANNING_C, 0); }},
    {"-FP", EXACT, [](TEXT, TEXT) { selectPlanning(FRONTEND_PLANNING_K, 4); }},
    {"-FPopt", EXACT, [](TEXT, TEXT) { selectPlanning(FRONTEND_PLANNING_K, 2); }},
    {"-FPsec", EXACT, [](TEXT, TEXT) { selectPlanning(FRONTEND_PLANNING_K, 1); }},
    {"-FPcheck=", PREFIX,
     [](TEXT, TEXT v) {
         // For example, -FPcheck=2 sets secureCheck to 1 and selects K planning in mode 1.
         readCheckMethod(v, options.secureCheck,
                         "-FPcheck Ignored - Implemented checks are 1 and 2. Check defaults to "
                         "FPcheck=1.");
     }},
    {"-FPsoundcheck=", PREFIX,
     [](TEXT, TEXT v) {
         // The sound and complete checks have fields of their own, so the three check options can
         // be combined without overwriting one another's method.
         readCheckMethod(v, options.soundCheck,
                         "-FPsoundcheck Ignored - Implemented checks are 1 and 2.");
     }},
    {"-FPcompletecheck=", PREFIX,
     [](TEXT, TEXT v) {
         readCheckMethod(v, options.completeCheck,
                         "-FPcompletecheck Ignored - Implemented checks are 1 and 2.");
     }},
    {"-planlength=", PREFIX,
     [](TEXT o, TEXT v) { readIntegerOption(o, v, options.planLength, 0, 999999999); }},
    {"-planminactions=", PREFIX,
     [](TEXT o, TEXT v) { readIntegerOption(o, v, options.planMinActions, 0, 999999999); }},
    {"-planmaxactions=", PREFIX,
     [](TEXT o, TEXT v) { readIntegerOption(o, v, options.planMaxActions, 0, 999999999); }},
    {"-plancache=", PREFIX,
     [](TEXT o, TEXT v) { readIntegerOption(o, v, options.planCache, 0, 999999999); }},
    {"-FS", EXACT, [](TEXT, TEXT) { options.frontEnd = FRONTEND_SQL; }},
    {"-wait", EXACT, [](TEXT, TEXT) { options.wait = true; }},
    {"--", EXACT, [](TEXT, TEXT) { options.readStdin = true; }},
    {"-license", EXACT, [](TEXT, TEXT) { printLicence(); }, 0},
    {"-h", EXACT, [](TEXT, TEXT) { printHelp(); }, 0},
    {"-help", EXACT, [](TEXT, TEXT) { printHelp(); }, 0},
};

// Returns a pointer into the static table, which stays valid for the whole run, or null for an
// unknown word. A value option written without its equals sign, such as "-N", matches nothing and
// counts as unknown.
const OPTION_ENTRY* findOption(std::string_view word) {
    for (const OPTION_ENTRY& entry : OPTION_TABLE) {
        // The order of entries matters only where a PREFIX text also begins another option; EXACT
        // entries such as -stats and -stats++ cannot hide each other.
        if (entry.match == EXACT ? word == entry.text : word.starts_with(entry.text)) return &entry;
    }
    return nullptr;
}

} // namespace

// A returned status tells the caller to end the program with it; the verdict at the end of the
// loop carries none. Settings made before an early return stay in `options`.
CommandLineVerdict parseCommandLine(int argc, const char* const* argv) {
    // argv[0] may be read only if argc is above zero. Storing the name before the loop makes it
    // available to the usage text that an option may print.
    if (argc > 0) options.programName = argv[0];
    for (int i = 1; i < argc; ++i) {
        std::string_view word = argv[i];
        // File names may stand anywhere among the options and keep their order. An empty argument
        // also counts as a file name. A name with a leading dash has to be written like "./-x",
        // because "--" only turns on reading from stdin and does not end the options.
        if (!word.starts_with('-')) {
            options.inputFiles.emplace_back(word);
            continue;
        }
        const OPTION_ENTRY* entry = findOption(word);
        // The first unknown word stops parsing, and the arguments after it are not looked at.
        if (!entry) {
            // The banner goes out even under -silent.
            printBanner("");
            printUsage(std::cerr, false);
            return {255};
        }
        // For "-N=50" the matched text "-N=" has three characters, so the value is "50".
        entry->effect(entry->text, entry->match == PREFIX ? word.substr(entry->text.size()) : "");
        // Tested after the effect has run, so -help has printed its text by the time the status is
        // returned.
        if (entry->exitStatus >= 0) return {entry->exitStatus};
    }
    return {};
}

// Does not look at options.silent, so a caller that wants silence has to skip the call. __DATE__
// is the day this source was compiled.
void printBanner(std::string_view prefix) {
    std::cout << prefix << "QOR [build " << QOR_BUILD_TAG << '/' << __DATE__ << "   " << COMPILER
              << "]\n\n";
    // Called during parsing, this sees only a -v that stood earlier on the command line.
    if (!options.verbose) return;
    // The first three paragraphs of the licence, without the empty lines
    // between them: a line end after a line end is dropped, and the third
    // such pair ends the text.
    int emptyLines = 0;
    // Starts as a character other than a line end, so a line end at the very start of the text is
    // not taken for half of a pair.
    char previous = 0;
    for (char c : LICENCE_TEXT) {
        // For "A\n\nB\n\nC\n\nD" this prints A, B and C on a line each and stops at the third
        // pair, before D. A text with fewer than three pairs is printed to its end.
        if (c == '\n' && previous == '\n') {
            if (++emptyLines == 3) break;
        } else {
            std::cout << c;
        }
        // Updated for dropped line ends too, so three line ends in a row count as two pairs.
        previous = c;
    }
    // The excerpt stops just after a printed line end, so this one adds an empty line below it.
    std::cout << '\n';
}

// Reads options.programName, which parseCommandLine sets before it handles any option.
void printUsage(std::ostream& out, bool longForm) {
    out << "usage: " << options.programName
        << " {FRONTEND} {OPTIONS} [filename [filename [...]]]\n\n";
    if (!longForm) {
        std::cout << "Specify -help for more detailed usage information.\n\n";
        return;
    }
    for (std::string_view line : LONG_USAGE_BEFORE_PLAN_CACHE)
        out << line << '\n';
    // Printed between the two arrays because its number comes from DEFAULT_PLAN_CACHE, so the help
    // follows a change of that constant.
    out << "-plancache=<N>  Size of the plan cache (number of plans, defaults to "
        << DEFAULT_PLAN_CACHE << ")\n";
    for (std::string_view line : LONG_USAGE_AFTER_PLAN_CACHE)
        out << line << '\n';
}

// Appends to the list, so "--heuristic=1 --heuristic=2" gives the same entries as
// "--heuristic=1,2".
void parseNumberList(std::string_view text, std::vector<unsigned>& list) {
    size_t position = 0;
    while (position < text.size()) {
        // Also catches an empty item: "1,,2" stores 1, then warns about ",2" and stops.
        if (!isDigit(text, position)) {
            std::cerr << "Warning: Heuristic specification is bad: '" << text.substr(position)
                      << "'\n";
            break;
        }
        list.push_back(readUnsigned(text, position));
        if (!nextItem(text, position, "Warning: Heuristic specification terminated by comma."))
            break;
    }
    // Looks at the whole list and not just at this call, so an empty value after an earlier good
    // one gives no warning and keeps the earlier numbers.
    if (list.empty())
        std::cerr << "Warning: Empty heuristic specification. Using default heuristic.\n";
}

} // namespace qor
