// The model checker's entry point: method selection, timing, the candidate
// set, and the global check (with or without the founded pre-pass).
#include "checking/model_checker.hpp"

#include "driver/report.hpp"
#include "driver/timer.hpp"

#include <algorithm>

namespace qor {

namespace {

double secondsOf(const TIMER& timer) {
    return static_cast<double>(timer.seconds) + static_cast<double>(timer.microseconds) / 1e6;
}

} // namespace

MODEL_CHECKER::MODEL_CHECKER(int method, bool timed) : method_(method), timed_(timed) {}

bool MODEL_CHECKER::check(std::span<const TruthValue> values, std::span<const GROUND_RULE> rules,
                          bool programIsHCF, const DEPGRAPH& graph,
                          std::span<const uint8_t> supportedTrueAtoms) {
    if (method_ != MODEL_CHECK_GLOBAL && method_ != MODEL_CHECK_COMPONENTS &&
        method_ != MODEL_CHECK_REDUCT && method_ != MODEL_CHECK_GLOBAL_NO_PASS)
        internalError("model check");
    values_ = values;
    programIsHCF_ = programIsHCF;
    graph_ = &graph;
    supportedTrueAtoms_ = supportedTrueAtoms;
    if (inX_.size() < values.size()) inX_.resize(values.size(), 0);
    // The search hands over the same container at every check.
    if (copiedRules_ != rules.data() || checkRules_.size() != rules.size()) {
        copiedRules_ = rules.data();
        checkRules_.clear();
        for (const GROUND_RULE& rule : rules)
            checkRules_.add(rule);
        checkRules_.index();
        aggregateAtom_.clear();
        lastValues_.clear();
    }
    satEngine_.coverAtoms(std::max<size_t>(values.size(), checkRules_.atomBound()));
    // The atom table is frozen, but an atom of the values may be new to a copy.
    while (aggregateAtom_.size() < values.size())
        aggregateAtom_.push_back(
            atomTable.atomOf(static_cast<GROUND_ATOM>(aggregateAtom_.size())).isAggregate());

    TIMER timer;
    if (timed_) timer.start();
    bool passed = false;
    switch (method_) {
    case MODEL_CHECK_GLOBAL:
        passed = checkGlobal(true);
        break;
    case MODEL_CHECK_COMPONENTS:
        passed = checkComponents();
        break;
    case MODEL_CHECK_REDUCT:
        passed = checkReduct();
        break;
    default:
        passed = checkGlobal(false);
        break;
    }
    if (timed_) {
        timer.stop();
        statistics_.worstCheckSeconds = std::max(statistics_.worstCheckSeconds, secondsOf(timer));
    }
    return passed;
}

bool MODEL_CHECKER::checkGlobal(bool withPrePass) {
    foundedPassOverAll(withPrePass);
    bool passed = true;
    bool clausesAsked = false;
    if (xCount_ > 0) {
        // In a head-cycle-free program an atom the pre-pass could not found
        // is unfounded by itself.
        if (withPrePass && (programIsHCF_ || graph_->isHCF())) {
            passed = false;
        } else {
            forgetChangedClauses();
            clausesAsked = true;
            passed = !unfoundedSetExists(checkRules_, true);
        }
    }
    // The kept clauses follow the changes of a check only when it asks for
    // them; otherwise the next check that does starts them anew.
    clausesInStep_ = clausesAsked;
    // X stays marked for the next pass, which updates it where values changed.
    xKept_ = true;
    return passed;
}

void MODEL_CHECKER::clearX() {
    xKept_ = false;
    if (xUnlisted_) {
        std::fill(inX_.begin(), inX_.begin() + static_cast<std::ptrdiff_t>(values_.size()), 0);
        xUnlisted_ = false;
    } else {
        for (GROUND_ATOM atom : xAtoms_)
            inX_[atom] = 0;
    }
    xAtoms_.clear();
    xCount_ = 0;
}

bool MODEL_CHECKER::runSatisfiabilityTest() {
    if (!timed_)
        return satEngine_.satisfiable(ruleClauses_, constraintClauses_, true, storedClauses_);
    TIMER timer;
    timer.start();
    const bool satisfiable =
        satEngine_.satisfiable(ruleClauses_, constraintClauses_, true, storedClauses_);
    timer.stop();
    statistics_.worstInnerCheckSeconds =
        std::max(statistics_.worstInnerCheckSeconds, secondsOf(timer));
    return satisfiable;
}

} // namespace qor
