// Entry points of the planning front-end for the run driver: the ".plan"
// reader, the translation into core-language rules, and the hooks and
// callbacks of the plan search. The driver fills PLANNING_CONFIGURATION from
// the command line before the first ".plan" file is read; the front-end never
// reads the options record. All state of the front-end lives until the
// process ends.
#pragma once

#include "search/model_generator.hpp"

#include <cstdint>
#include <cstdio>

namespace qor::planning {

// Bits of PLANNING_CONFIGURATION::planningMode.
enum PlanningMode : unsigned {
    PLANNING_SECURE = 1,     // only secure plans are accepted
    PLANNING_OPTIMISTIC = 2, // batch mode without security checks
    PLANNING_INTERACTIVE = 4 // plain -FP: questions on standard input
};

struct PLANNING_CONFIGURATION {
    bool languageC = false;      // -FPc (action language C), else K
    unsigned planningMode = 0;   // PlanningMode bits; 0 for -FPc
    int secureCheck = 0;         // check method 0 or 1
    int soundCheck = -1;         // a sound method, -1 = none
    int completeCheck = -1;      // a complete method, -1 = none
    int planLength = -1;         // -planlength=, -1 = not given
    int minActions = 0;          // -planminactions=, 0 = no bound
    int maxActions = 0;          // -planmaxactions=, 0 = no bound
    int planCache = 10000;       // capacity of each plan cache, in plans
    int maxInt = -1;             // -N, -1 = not given
    bool silent = false;         // no empty line between plans
    // Ends the run with a status after an error of the translation (the
    // driver's finishing step).
    void (*finish)(int) = nullptr;
};

// Counters printed by the statistics report.
struct PLANNING_STATISTICS {
    uint32_t securityChecks = 0; // calls of the security check
    uint32_t cacheHits = 0;      // checks answered from a plan cache
};

// Takes the configuration; called once before any ".plan" file is read.
void configurePlanning(const PLANNING_CONFIGURATION& configuration);
// The planning mode after reading (a securePlan statement adds the secure bit).
unsigned planningMode();
const PLANNING_STATISTICS& planningStatistics();

// Reads one ".plan" input to its end; errors are reported and counted in the
// parser-error counter. The driver has set the input name and line 1.
void readPlanningInput(std::FILE* input);

// Checks the background knowledge and hands the translated rules to the core
// reader. Errors end the run with status 1 after their message.
void translatePlanningProblem();

// After the atom table is frozen, before the model generator is built:
// classifies the atoms, forbids "$abs" and tests for mux-stratification.
void planningPreSearchHook();

// The configuration the main model generator is built with; the security
// check builds its own generators from it.
void setSearchConfiguration(const MODEL_GENERATOR_CONFIGURATION& configuration);

// The candidate filter of secure planning and the answer-set callback.
bool planFilter(MODEL_GENERATOR& generator, const INTERPRETATION& factsDerivedTrue,
                const ASSIGNMENT& model);
bool planCallback(MODEL_GENERATOR& generator, const INTERPRETATION& factsDerivedTrue,
                  const ASSIGNMENT& model);
// The one plan of a program without ground rules: the facts alone.
void printFactsPlan(const INTERPRETATION& factsDerivedTrue);

} // namespace qor::planning
