#include "driver/driver.hpp"

#include "analysis/depgraph.hpp"
#include "analysis/magic_sets.hpp"
#include "analysis/objects.hpp"
#include "analysis/rewriting.hpp"
#include "driver/options.hpp"
#include "driver/output.hpp"
#include "driver/query_answers.hpp"
#include "driver/report.hpp"
#include "driver/statistics.hpp"
#include "driver/safeguards.hpp"
#include "driver/timer.hpp"
#include "frontends/diagnosis/diagnosis.hpp"
#include "frontends/planning/planning.hpp"
#include "frontends/sql/reader.hpp"
#include "frontends/sql/result.hpp"
#include "grounding/ground_program.hpp"
#include "grounding/instantiator.hpp"
#include "grounding/propositional_grounder.hpp"
#include "input/query.hpp"
#include "input/reader.hpp"
#include "program/predicate.hpp"
#include "program/store.hpp"
#include "search/model_generator.hpp"

#include <cstdio>
#include <iostream>
#include <span>
#include <string>
#include <vector>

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

bool planning() {
    return options.frontEnd == FRONTEND_PLANNING_C || options.frontEnd == FRONTEND_PLANNING_K;
}

// The planning front-end's share of the command line, handed over before
// the first ".plan" file is read.
void configurePlanning() {
    planning::PLANNING_CONFIGURATION configuration;
    configuration.languageC = options.frontEnd == FRONTEND_PLANNING_C;
    configuration.planningMode = options.planningMode;
    configuration.secureCheck = options.secureCheck;
    configuration.soundCheck = options.soundCheck;
    configuration.completeCheck = options.completeCheck;
    configuration.planLength = options.planLength;
    configuration.minActions = options.planMinActions;
    configuration.maxActions = options.planMaxActions;
    configuration.planCache = options.planCache;
    configuration.maxInt = options.maxInt;
    configuration.silent = options.silent;
    configuration.finish = [](int status) { finish(status); };
    planning::configurePlanning(configuration);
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
        const bool weightedHypotheses = options.frontEnd == FRONTEND_ABDUCTIVE_DIAGNOSIS &&
                                        options.diagnosisVariant == DIAGNOSIS_MIN_COST;
        readDiagnosisInput(file, name.ends_with(".hyp") ? DIAGNOSIS_HYPOTHESES : DIAGNOSIS_OBSERVATIONS,
                           weightedHypotheses);
    } else if (name.ends_with(".sql")) {
        if (options.frontEnd != FRONTEND_SQL) refuseAtOnce("SQL frontend not selected.");
        readSqlInput(file, SQL_CONFIGURATION{&std::cout, &std::cerr});
    } else if (name.ends_with(".plan")) {
        if (!planning()) refuseAtOnce("No planning frontend selected.");
        planning::readPlanningInput(file);
    } else {
        readCoreInput(file);
    }
    std::fclose(file);
    if (options.verbose) std::cout << '\n';
}

// Files in command-line order, then standard input wherever "--" stood.
// Readers count their errors; reading goes on after each one.
void readInputs() {
    if (planning()) configurePlanning();
    enterPhase(PHASE_READING);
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
    case FRONTEND_REITER_DIAGNOSIS: {
        DIAGNOSIS_CONFIGURATION configuration;
        configuration.kind = options.frontEnd == FRONTEND_REITER_DIAGNOSIS ? DIAGNOSIS_REITER
                                                                           : DIAGNOSIS_ABDUCTIVE;
        configuration.variant = static_cast<DiagnosisVariant>(options.diagnosisVariant);
        if (!translateDiagnosis(configuration)) finish(1);
        break;
    }
    case FRONTEND_PLANNING_C:
    case FRONTEND_PLANNING_K:
        planning::translatePlanningProblem();
        break;
    default:
        break;
    }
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
    if (options.stats) reportFinalStatistics(nullptr, nullptr);
    finish(0);
}

// The input rewritings, each under its own timer. A constraint that loses its
// whole body is violated everywhere, which ends the run at once.
BasicRewritingResult rewriteProgram() {
    enterPhase(PHASE_REWRITING);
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
    if (magicSetsApplicable(usesAggregates)) magicSetsRewriting(program.queryGround, options.OODMS);
}

// Fully ground input without built-ins and aggregates takes the one-pass
// propositional grounder; everything else is instantiated component by
// component along the dependency graph. Ground aggregates go to the
// instantiator too: only it computes their element sets. Returns whether grounding found the program inconsistent;
// a grounding error (its message is printed) ends the run with status 1.
bool groundInput(bool usesBuiltins, bool usesAggregates) {
    enterPhase(PHASE_GROUNDING);
    phaseTimers.instantiation.start();
    bool inconsistent = false;
    if (options.OGp && program.rulesGround && program.constraintsGround &&
        program.weakConstraintsGround && program.queryGround && !usesBuiltins &&
        !usesAggregates) {
        inconsistent = !groundPropositional(options.instantiate);
    } else {
        phaseTimers.depgraph.start();
        const DEPGRAPH depgraph(program.rules, {}, DEPGRAPH_PREDICATES | DEPGRAPH_TAMSEL);
        phaseTimers.depgraph.stop();
        INSTANTIATOR instantiator(depgraph);
        const bool grounded = instantiator.ground();
        inconsistent = instantiator.status() == STATUS_INCONSISTENT;
        if (!grounded && !inconsistent) {
            phaseTimers.instantiation.stop();
            finish(1);
        }
    }
    phaseTimers.instantiation.stop();
    return inconsistent;
}

// Per weak-constraint level (index level - 1), in thousandths: the bound
// from -costbound= and the weights of the weak constraints that the facts
// alone violate.
struct LEVEL_COSTS {
    std::vector<COST> bound;
    std::vector<COST> violated;
    bool anyViolated = false;
};

// Adds the weight of a weak constraint violated in every answer set and
// compares the sums with the bounds from the highest level down: the first
// level that differs decides, and a sum above its bound leaves no answer set
// within the bound.
void addViolatedWeight(LEVEL_COSTS& costs, const GROUND_WEAKCONSTRAINT& weak) {
    costs.anyViolated = true;
    costs.violated[weak.level.integerValue() - 1] += static_cast<COST>(weak.weight.integerValue());
    for (size_t level = costs.violated.size(); level-- > 0;) {
        if (costs.violated[level] == costs.bound[level]) continue;
        if (costs.violated[level] > costs.bound[level]) finish(1);
        break;
    }
}

LEVEL_COSTS checkCostBounds() {
    LEVEL_COSTS costs;
    const size_t levels = groundProgram.maxLevel;
    costs.bound.assign(levels, COST_UNBOUNDED);
    costs.violated.assign(levels, 0);
    for (size_t level = 0; level < levels && level < options.costBound.size(); ++level) {
        if (options.costBound[level] != NO_COST_BOUND)
            costs.bound[level] = COST{options.costBound[level]} * 1000;
    }
    for (const GROUND_WEAKCONSTRAINT& weak : groundProgram.violatedWeakConstraints)
        addViolatedWeight(costs, weak);
    return costs;
}

// Empty heuristic lists get their defaults; with look-ahead of complements
// the combination list must pair up with the heuristic list.
void fillHeuristicDefaults() {
    if (options.heuristic.empty()) parseNumberList("0,2,4,15,37,7,8,9,10,11", options.heuristic);
    if (options.cheuristic.empty()) parseNumberList("6", options.cheuristic);
    if (!options.complPt) return;
    if (options.combineHeuristic.empty()) {
        options.combineHeuristic.assign(options.heuristic.size(),
                                        static_cast<unsigned>(options.combineComplPt));
    } else if (options.combineHeuristic.size() != options.heuristic.size()) {
        refuse("Length of --heuristic does not match length of --combineheuristic.");
    }
}

// Head-cycle-freeness is known only for a ground program more than three
// times the size of the non-ground one, where the non-ground graph answers
// it cheaply (a non-ground program without head cycles has a ground
// instantiation without them); otherwise the model generator's checks
// decide on the ground graph.
bool knownHeadCycleFree() {
    if (3 * program.rules.size() >= groundProgram.rules.size()) return false;
    const DEPGRAPH depgraph(program.rules, {}, DEPGRAPH_PREDICATES);
    return depgraph.isHCF();
}

// SQL prints its table only when the facts alone decide the program, so its
// search runs without a callback.
ANSWER_SET_CALLBACK answerSetCallback() {
    if (options.frontEnd == FRONTEND_ANSWER_SETS) return printPlainAnswerSet;
    if (planning()) return planning::planCallback;
    if (options.frontEnd == FRONTEND_SQL) return nullptr;
    if (options.frontEnd == FRONTEND_ABDUCTIVE_DIAGNOSIS ||
        options.frontEnd == FRONTEND_REITER_DIAGNOSIS)
        return printDiagnosisAnswerSet;
    return queryAnswerCallback(options.frontEnd == FRONTEND_BRAVE);
}

// Hands the ground program to the model generator and lets it enumerate
// the answer sets through the callback of the front-end.
[[noreturn]] void searchAnswerSets(const LEVEL_COSTS& costs, bool usesAggregates) {
    const bool headCycleFree = knownHeadCycleFree();
    fillHeuristicDefaults();
    phaseTimers.total.stop();
    MODEL_GENERATOR_CONFIGURATION configuration;
    configuration.rules = groundProgram.rules;
    configuration.constraints = groundProgram.constraints;
    configuration.weakConstraints = groundProgram.weakConstraints;
    configuration.factsDerivedTrue = &groundProgram.I;
    configuration.maxModels = options.maxModels;
    configuration.costBound = costs.bound;
    configuration.flags = (headCycleFree ? MG_HEAD_CYCLE_FREE : 0u) |
                          (options.OM ? MG_MODEL_CHECK : 0u) | (options.GUS ? MG_GUS : 0u);
    configuration.answerSetCallback = answerSetCallback();
    // The rewriting's flag, or aggregate atoms that grounding produced all the same.
    configuration.hasAggregates = usesAggregates || !sharedAggregateFunctions.empty();
    configuration.initialCost = costs.violated;
    configuration.hasWeakConstraints =
        !groundProgram.weakConstraints.empty() || !groundProgram.violatedWeakConstraints.empty();
    configuration.inputHadWeakConstraints = !program.weakConstraints.empty();
    configuration.wctrace = options.wctrace;
    configuration.costBoundGiven = options.costBoundGiven;
    configuration.levels = groundProgram.maxLevel;
    configuration.negPts = options.negPts;
    configuration.heuristics = options.OH;
    configuration.heuristic = options.heuristic;
    configuration.combineHeuristic = options.combineHeuristic;
    configuration.complPt = options.complPt;
    configuration.canChooseComplPt = options.canChooseComplPt;
    configuration.ptCache = options.ptCache;
    configuration.forwardPartialChecks = options.OPf;
    configuration.modelCheckMethod = options.OMm;
    configuration.statsLevel = options.stats;
    if (planning()) {
        configuration.candidateFilter = planning::planFilter;
        planning::setSearchConfiguration(configuration);
    }
    // A pruned branch could hold a cheaper model, which would change which
    // answer sets count: no pruning under weak constraints.
    if (options.queryPruning && !program.queryGround && !configuration.hasWeakConstraints &&
        (options.frontEnd == FRONTEND_BRAVE || options.frontEnd == FRONTEND_CAUTIOUS)) {
        configuration.queryPruning =
            options.frontEnd == FRONTEND_BRAVE ? QUERY_PRUNING_BRAVE : QUERY_PRUNING_CAUTIOUS;
        configuration.queryAtoms = queryAtoms();
    }
    configuration.stopRequest = &stopRequest;
    enterPhase(PHASE_SEARCH);
    deferInterrupts();
    MODEL_GENERATOR generator(std::move(configuration));
    if (options.det || options.wellFounded) {
        generator.computeDeterministic(options.wellFounded, [](const ASSIGNMENT& consequences) {
            printDeterministicConsequences(std::cout, consequences, options.wellFounded);
        });
    } else {
        generator.run();
    }
    // Only secure planning (language K) reports its secure checks.
    const bool securePlanning = options.frontEnd == FRONTEND_PLANNING_K &&
                                (planning::planningMode() & planning::PLANNING_SECURE) != 0;
    if (options.stats)
        reportFinalStatistics(&generator,
                              securePlanning ? &planning::planningStatistics() : nullptr);
    finish(0);
}

// Without ground rules the facts are the only candidate. A ground constraint
// without positive literal is then violated, as is a ground weak constraint
// without one (the propositional grounder keeps literals over predicates
// that nothing derives).
[[noreturn]] void answerWithFacts(LEVEL_COSTS& costs) {
    for (const GROUND_CONSTRAINT& constraint : groundProgram.constraints) {
        if (constraint.body.firstNegative == 0) endWithoutAnswerSets();
    }
    for (const GROUND_WEAKCONSTRAINT& weak : groundProgram.weakConstraints) {
        if (weak.body.firstNegative == 0) addViolatedWeight(costs, weak);
    }
    phaseTimers.total.stop();
    switch (options.frontEnd) {
    case FRONTEND_ANSWER_SETS:
        printFactsAnswerSet(std::cout, costs.anyViolated ? std::span<const COST>(costs.violated)
                                                         : std::span<const COST>());
        break;
    case FRONTEND_ABDUCTIVE_DIAGNOSIS:
    case FRONTEND_REITER_DIAGNOSIS:
        printFactsDiagnosis(std::cout, costs.anyViolated ? std::span<const COST>(costs.violated)
                                                         : std::span<const COST>());
        break;
    case FRONTEND_SQL:
        printSqlResult(std::cout, groundProgram.I);
        break;
    case FRONTEND_PLANNING_C:
    case FRONTEND_PLANNING_K:
        planning::printFactsPlan(groundProgram.I);
        break;
    default:
        answerQueryWithFacts(options.frontEnd == FRONTEND_BRAVE);
    }
    if (options.stats) reportFinalStatistics(nullptr, nullptr);
    finish(0);
}

// -instantiate prints the ground program; an inconsistent program has no
// answer set; otherwise a search runs unless the facts alone decide.
[[noreturn]] void outputAndSearch(bool inconsistent, LEVEL_COSTS& costs, bool usesAggregates) {
    if (options.instantiate) {
        enterPhase(PHASE_OUTPUT);
        printInstantiation(std::cout);
        phaseTimers.total.stop();
        if (options.stats) reportFinalStatistics(nullptr, nullptr);
        finish(0);
    }
    if (inconsistent) endWithoutAnswerSets();
    if (planning()) planning::planningPreSearchHook();
    if (!groundProgram.rules.empty() || options.wellFounded)
        searchAnswerSets(costs, usesAggregates);
    answerWithFacts(costs);
}

} // namespace

int run(int argc, char** argv) {
    setUpStandardStreams();
    installSafeguards();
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
    if (program.objectsInUse()) flattenObjects(program, std::cerr);
    phaseTimers.parsing.stop();
    reportImportsAndExports();
    const BasicRewritingResult rewriting = rewriteProgram();
    applyMagicSets(rewriting.usesAggregates);
    printNonGroundDumps(std::cout);
    const bool inconsistent = groundInput(rewriting.usesBuiltins, rewriting.usesAggregates);
    printGroundDumps(std::cout);
    LEVEL_COSTS costs = checkCostBounds();
    // No phase after grounding creates a ground atom.
    atomTable.freeze();
    if (options.stats) reportProgramStatistics();
    if (options.depgraph) {
        enterPhase(PHASE_OUTPUT);
        printDependencyGraphs(std::cout);
        exitNow(0);
    }
    outputAndSearch(inconsistent, costs, rewriting.usesAggregates);
}

void finish(int status) {
    // A search stopped early owes no verdicts and waits for nobody.
    if (stopRequest != STOP_NONE) exitNow(status);
    if (status == 0 &&
        (options.frontEnd == FRONTEND_BRAVE || options.frontEnd == FRONTEND_CAUTIOUS))
        printOwedQueryVerdicts(options.frontEnd == FRONTEND_BRAVE);
    if (options.wait) {
        std::cout << '\n' << std::flush;
        char line[1025];
        if (!std::fgets(line, sizeof line, stdin)) line[0] = '\0';
    }
    program.query.reset();
    exitNow(status);
}

} // namespace qor
