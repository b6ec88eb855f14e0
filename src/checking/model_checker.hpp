// MODEL_CHECKER: decides whether a (partial) assignment of the search has a
// non-empty unfounded set among its true atoms, which rules it out as (the
// beginning of) an answer set. The search owns the assignment, the ground
// rules and their dependency graph; the checker only reads them and keeps
// nothing between checks but three maxima for the statistics and the work
// arrays of its satisfiability engine.
#pragma once

#include "analysis/depgraph.hpp"
#include "checking/sat_engine.hpp"
#include "checking/truth_value.hpp"
#include "grounding/ground_program.hpp"

#include <cstdint>
#include <span>

namespace qor {

// The values the checker keeps for the statistics report (-stats++).
struct MODEL_CHECK_STATISTICS {
    double worstCheckSeconds = 0;      // "Worst single MC time": longest single check
    double worstInnerCheckSeconds = 0; // "Worst single inner MC time": longest satisfiability test
    uint32_t maxInnerAtoms = 0;        // "Max. atoms for inner MC": most atoms handed to one test
};

// The check methods, chosen by -OMm=.
enum ModelCheckMethod : int {
    MODEL_CHECK_GLOBAL = 0,         // founded pre-pass, then one satisfiability test
    MODEL_CHECK_COMPONENTS = 1,     // founded pass and, where needed, a test per component
    MODEL_CHECK_REDUCT = 5,         // pre-pass, then method 1 on the reduced program
    MODEL_CHECK_GLOBAL_NO_PASS = 9, // every non-empty candidate set to the satisfiability test
};

class MODEL_CHECKER {
  public:
    // `method` is the -OMm= value; a value other than the four above ends the
    // run with the internal error "model check" at the first check.
    explicit MODEL_CHECKER(int method = MODEL_CHECK_GLOBAL);

    // True when no unfounded set is found: the assignment passes. Works on
    // total assignments (candidates) and partial ones (UNDEFINED atoms are
    // outside the candidate set, never make a body false, and undefined head
    // atoms are ignored).
    //   values: one truth value per ground atom.
    //   rules: the ground rules; `graph` is the dependency graph built over
    //     exactly this container (flags 0).
    //   programIsHCF: the program is known to be head-cycle-free.
    //   supportedTrueAtoms: one byte per ground atom, set for atoms made true
    //     by a choice or by the resolution of a must-be-true atom.
    bool check(std::span<const TruthValue> values, std::span<const GROUND_RULE> rules,
               bool programIsHCF, const DEPGRAPH& graph,
               std::span<const uint8_t> supportedTrueAtoms);

    const MODEL_CHECK_STATISTICS& statistics() const { return statistics_; }

  private:
    int method_;
    MODEL_CHECK_STATISTICS statistics_;
    SAT_ENGINE satEngine_;
};

// Scheduling of the forward partial check: with F the level of the last
// passed backtracking check and C the level of the last candidate (0 while
// none), the check runs at the single level T = F + (C - F) / 3 (unsigned
// arithmetic), provided F != 0 and F < T.
bool forwardCheckDue(uint32_t level, uint32_t lastPassedBacktrackingCheck, uint32_t lastCandidate);

} // namespace qor
