#include "driver/driver.hpp"

#include "analysis/rewriting.hpp"
#include "driver/options.hpp"
#include "driver/output.hpp"
#include "driver/report.hpp"
#include "driver/timer.hpp"
#include "input/query.hpp"
#include "input/reader.hpp"
#include "program/predicate.hpp"
#include "program/store.hpp"

#include <cstdio>
#include <iostream>
#include <string>

namespace qor {

namespace {

// A refusal after the command line: message on standard error, then the
// finishing step with status 1.
[[noreturn]] void refuse(std::string_view message) {
    std::cerr << message << '\n';
    finish(1);
}

// A refusal that skips the finishing step (no -wait).
[[noreturn]] void refuseAtOnce(std::string_view message) {
    std::cerr << message << '\n';
    exitNow(1);
}

// -instantiate output starts with the banner as comment lines, even under -silent.
void printStartBanner() {
    if (options.instantiate) {
        printBanner(BANNER_COMMENT_PREFIX);
    } else if (!options.silent) {
        printBanner("");
    }
}

// Without input, -v makes the banner with its licence paragraphs the whole
// output; otherwise the run is a usage error.
void requireInput() {
    if (!options.inputFiles.empty() || options.readStdin) return;
    if (options.verbose) finish(0);
    printUsage(std::cerr, false);
    finish(255);
}

// Brave and cautious reasoning count as front-ends here.
void refuseOptionConflicts() {
    const bool frontEnd = options.frontEnd != FRONTEND_ANSWER_SETS;
    if (options.det && frontEnd) refuse("Option -det is not applicable for front-ends.");
    if (options.wellFounded && frontEnd)
        refuse("Option -wf (--well-founded) is not applicable for front-ends.");
    if (options.wctrace && options.costBoundGiven)
        refuse("Options -costbound and -wctrace are not applicable together.");
}

// The built-ins take predicate numbers 0 to 9; the default object exists
// before anything is read into it.
void registerBuiltinsAndDefaultObject() {
    predicateTable.registerBuiltins();
    createDefaultObject();
}

// Reads one command-line file with the reader its name ending selects.
void readFile(const std::string& name) {
    inputPosition.inputName = name;
    inputPosition.line = 0;
    std::FILE* file = std::fopen(name.c_str(), "r");
    if (!file) {
        reportInputError("can't open input");
        return;
    }
    if (options.verbose) std::cout << "Reading \"" << name << "\"\n";
    inputPosition.line = 1;
    if (name.ends_with(".hyp") || name.ends_with(".obs")) {
        internalError("diagnosis input not available");
    } else if (name.ends_with(".sql")) {
        if (options.frontEnd != FRONTEND_SQL) refuseAtOnce("SQL frontend not selected.");
        internalError("SQL input not available");
    } else if (name.ends_with(".plan")) {
        if (options.frontEnd != FRONTEND_PLANNING_C && options.frontEnd != FRONTEND_PLANNING_K)
            refuseAtOnce("No planning frontend selected.");
        internalError("planning input not available");
    } else {
        readCoreInput(file);
    }
    std::fclose(file);
    if (options.verbose) std::cout << '\n';
}

// Files in command-line order, then standard input wherever "--" stood.
// Readers count their errors; reading goes on after each one.
void readInputs() {
    inputPosition.internalInvocation = false;
    for (const std::string& name : options.inputFiles)
        readFile(name);
    if (options.readStdin) {
        inputPosition.inputName.clear();
        inputPosition.line = 1;
        readCoreInput(stdin);
    }
    inputPosition.internalInvocation = true;
    if (inputPosition.parserErrors != 0) refuse("Aborting due to parser errors.");
}

// Objects and the front-ends read their input as non-ground programs, which
// keeps them away from the propositional grounder.
void checkObjectUse() {
    const bool objectsInUse = program.objectsInUse();
    if (readerState.strictRulesUsed && !objectsInUse)
        refuse("Error: Strict rules used without objects.");
    if (options.frontEnd > FRONTEND_CAUTIOUS || objectsInUse) {
        program.rulesGround = false;
        program.constraintsGround = false;
        program.weakConstraintsGround = false;
    }
}

// Diagnosis and planning turn their problems into rules before the program
// is prepared further. The answer-set callbacks of plain, brave and cautious
// reasoning are chosen by the search from `frontEnd`; SQL needs none.
void translateFrontEndProblem() {
    switch (options.frontEnd) {
    case FRONTEND_ABDUCTIVE_DIAGNOSIS:
    case FRONTEND_REITER_DIAGNOSIS:
        internalError("diagnosis front-end not available");
    case FRONTEND_PLANNING_C:
    case FRONTEND_PLANNING_K:
        internalError("planning front-end not available");
    default:
        break;
    }
}

void flattenObjects() {
    if (program.objectsInUse()) internalError("object flattening not available");
}

// The grammar accepts import and export statements; this build cannot carry
// them out and says so.
void reportImportsAndExports() {
    const bool imports = !readerState.imports.empty();
    const bool exports = !readerState.exports.empty();
    if (!imports && !exports) return;
    std::cerr << "This build of QOR does not support ODBC.\n";
    if (imports) std::cerr << "Ignoring #import statements.\n";
    if (exports) std::cerr << "Ignoring #export statements.\n";
    if (!options.silent) std::cerr << '\n';
}

// Ends the run as a run without answer sets: nothing is printed in plain
// mode; brave and cautious reasoning still owe their verdicts.
[[noreturn]] void endWithoutAnswerSets() {
    phaseTimers.total.stop();
    if (options.stats) internalError("statistics output not available");
    finish(0);
}

// The input rewritings, each under its own timer. A constraint that loses its
// whole body is violated everywhere, which ends the run at once.
BasicRewritingResult rewriteProgram() {
    phaseTimers.basicRewriting.start();
    const BasicRewritingResult result = basicRewriting(options.wellFounded);
    phaseTimers.basicRewriting.stop();
    if (result.inconsistent) endWithoutAnswerSets();
    if (options.ORp) {
        phaseTimers.projectionRewriting.start();
        projectionRewriting();
        renameInternalPredicates();
        phaseTimers.projectionRewriting.stop();
    }
    if (options.OS) {
        phaseTimers.subsumption.start();
        const bool subsumptionChecked = subsumptionChecking();
        phaseTimers.subsumption.stop();
        if (!subsumptionChecked) finish(1);
    }
    return result;
}

// The magic-sets step warns itself when it was asked for but cannot apply.
void applyMagicSets(bool usesAggregates) {
    if (!options.ODMS && !options.OODMS) return;
    if (magicSetsApplicable(usesAggregates)) internalError("magic-sets rewriting not available");
}

[[noreturn]] void groundProgram() {
    phaseTimers.instantiation.start();
    internalError("grounding not available");
}

} // namespace

int run(int argc, char** argv) {
    setUpStandardStreams();
    if (std::optional<int> status = parseCommandLine(argc, argv).exitStatus) exitNow(*status);
    printStartBanner();
    requireInput();
    refuseOptionConflicts();
    phaseTimers.total.start();
    phaseTimers.parsing.start();
    registerBuiltinsAndDefaultObject();
    readInputs();
    checkObjectUse();
    translateFrontEndProblem();
    // Reports every arity clash between p and -p before the run ends.
    if (!addStrongNegationConstraints()) finish(1);
    if (!prepareQuery()) finish(1);
    flattenObjects();
    phaseTimers.parsing.stop();
    reportImportsAndExports();
    const BasicRewritingResult rewriting = rewriteProgram();
    applyMagicSets(rewriting.usesAggregates);
    printNonGroundDumps(std::cout);
    groundProgram();
}

void finish(int status) {
    if (status == 0 &&
        (options.frontEnd == FRONTEND_BRAVE || options.frontEnd == FRONTEND_CAUTIOUS))
        printOwedQueryVerdicts();
    if (options.wait) {
        std::cout << '\n' << std::flush;
        char line[1025];
        if (!std::fgets(line, sizeof line, stdin)) line[0] = '\0';
    }
    program.query.reset();
    exitNow(status);
}

} // namespace qor
