// The search: chronological backtracking over choice points, each trying a
// literal and then its complement, with everything a branch changed taken
// back through the trails. A state without choices is completed to a
// candidate answer set, checked for stability and handed to the callback.
#include "search/model_generator.hpp"

#include "driver/report.hpp"

#include <algorithm>
#include <cassert>

namespace qor {

namespace {

// The literal, or its complement when that goes first: a positive literal
// is TRUE, a negative one FALSE; the complement of a positive literal is
// FALSE, of a negative one MUST_BE_TRUE.
TruthValue firstBranchValue(CHOICE choice) {
    if (choice.negative) return choice.complementFirst ? MUST_BE_TRUE : FALSE;
    return choice.complementFirst ? FALSE : TRUE;
}

// Undo steps of the flat trails: a rule or constraint counter gets its
// previous value back; a rule that had stopped supporting an atom supports
// it again.
auto restoreCounter(int16_t* counters) {
    return
        [counters](uint32_t i, int32_t previous) { counters[i] = static_cast<int16_t>(previous); };
}

auto restoreSupport(int32_t* supportCount, uint32_t* supportXor) {
    return [supportCount, supportXor](GROUND_ATOM atom, int32_t rule) {
        ++supportCount[atom];
        supportXor[atom] ^= static_cast<uint32_t>(rule);
    };
}

} // namespace

void MODEL_GENERATOR::run() {
    timers_.total.start();
    timers_.firstAnswerSet.start();
    lastPassedBacktrackingCheck_ = 0;
    lastCandidateLevel_ = 0;
    // Each run optimises afresh from the configured bound.
    initialCost_ = config_.initialCost;
    inclusiveBound_ = config_.levels == 0;
    bound_.clear();
    savedModel_.reset();
    if (startSearch()) {
        // No answer set costs less than what initial propagation reached.
        initialCost_.assign(assignment_->cost().begin(), assignment_->cost().end());
        level_ = 1;
        // The atoms initial propagation left open: the list every deeper
        // one is filtered from, kept for the whole search.
        openAtoms();
        assignment_->recordChanges(true);
        search();
        assignment_->recordChanges(false);
        if (searchStatus_ != SEARCH_STOP) reportBestModel();
    } else {
        statistics_.inconsistent = true;
    }
    if (statistics_.answerSetsPrinted == 0) timers_.firstAnswerSet.stop();
    timers_.total.stop();
    endSearch();
}

void MODEL_GENERATOR::openChoicePoint() {
    // Undoing the choice point brings back the recorded values as the values
    // propagation has seen: every event before it must have been taken, and
    // every change after it recorded.
    assert(queue_.empty() && assignment_->recordsChanges());
    assignment_->pushMarker();
    ++level_;
}

void MODEL_GENERATOR::closeChoicePoint() {
    assignment_->undoToMarker();
    --level_;
    undoTrails(level_);
    if (!openLists_.empty() && openLists_.back().level > level_) dropClosedOpenLists();
}

void MODEL_GENERATOR::undoTrails(int32_t level) {
    counterTrail_.backtrack(level);
    ruleTrail_.backtrack(level, restoreCounter(ruleCounterBase()));
    constraintTrail_.backtrack(level, restoreCounter(constraintCounterBase()));
    supportTrail_.backtrack(level, restoreSupport(supportCount_.data(), supportXor_.data()));
    aggregateTrail_.backtrack(level);
    selectionTrail_.backtrack(level);
}

// Nothing is pending when a look-ahead starts (see openChoicePoint()).
MODEL_GENERATOR::LOOKAHEAD_MARK MODEL_GENERATOR::openLookahead() {
    assert(queue_.empty() && assignment_->recordsChanges());
    return {assignment_->marker(),   counterTrail_.size(), ruleTrail_.size(),
            constraintTrail_.size(), supportTrail_.size(), aggregateTrail_.size(),
            selectionTrail_.size()};
}

void MODEL_GENERATOR::closeLookahead(const LOOKAHEAD_MARK& mark) {
    assignment_->undoTo(mark.assignment);
    counterTrail_.undoTo(mark.counters);
    ruleTrail_.undoTo(mark.rules, restoreCounter(ruleCounterBase()));
    constraintTrail_.undoTo(mark.constraints, restoreCounter(constraintCounterBase()));
    supportTrail_.undoTo(mark.supports, restoreSupport(supportCount_.data(), supportXor_.data()));
    aggregateTrail_.undoTo(mark.aggregates);
    selectionTrail_.undoTo(mark.selection);
}

void MODEL_GENERATOR::recordLevelVisit() {
    const uint32_t level = static_cast<uint32_t>(level_);
    if (level > statistics_.highestLevel) statistics_.highestLevel = level;
    if (config_.statsLevel < 2) return;
    if (statistics_.levelVisits.size() < level) statistics_.levelVisits.resize(level, 0);
    ++statistics_.levelVisits[level - 1];
}

MODEL_GENERATOR::Selection MODEL_GENERATOR::selectChoice(CHOICE& choice, uint32_t& resumeRule,
                                                         bool newChoicePoint) {
    startEventTimer(timers_.ptComputation);
    Selection selection = NO_CHOICE;
    if (config_.heuristics) {
        selection = selectFromCache(choice, newChoicePoint);
        if (selection == INCONSISTENT) ++statistics_.pruningLookaheads;
    } else if (selectSimple(choice, resumeRule, newChoicePoint)) {
        selection = SELECTED;
        if (newChoicePoint) ++statistics_.choicePoints;
    }
    if (selection == NO_CHOICE && selectMustBeTrue(choice)) {
        selection = SELECTED;
        if (!config_.heuristics && newChoicePoint) ++statistics_.choicePoints;
    }
    stopEventTimer(timers_.ptComputation);
    return selection;
}

// The level's cache gives the choice: its used front entry goes, then every
// entry that is no longer a possibly-true literal; an empty cache is filled
// by a new selection. The candidate's values decide which polarity goes
// first.
MODEL_GENERATOR::Selection MODEL_GENERATOR::selectFromCache(CHOICE& choice, bool newChoicePoint) {
    if (caches_.size() <= static_cast<size_t>(level_)) caches_.resize(level_ + 1);
    CANDIDATE_CACHE& cache = caches_[level_];
    if (newChoicePoint) {
        cache.clear();
    } else if (!cache.empty()) {
        cache.popFront();
    }
    for (;;) {
        while (!cache.empty() && !isPtLiteral({cache.front().atom, cache.front().negative}))
            cache.popFront();
        if (!cache.empty()) break;
        if (!selectByLookahead(cache)) return INCONSISTENT;
        if (cache.empty()) return NO_CHOICE;
    }
    const CANDIDATE& best = cache.front();
    choice = {best.atom, best.negative, false};
    if (config_.canChooseComplPt && best.hasComplement)
        choice.complementFirst = heuristics_.rank(best.values, best.complementValues) < 0;
    return SELECTED;
}

// Runs the model checker on the current (partial) assignment.
bool MODEL_GENERATOR::checkModel(bool partial) {
    TIMER& timer = partial ? timers_.partialModelCheck : timers_.totalModelCheck;
    startEventTimer(timer);
    const bool recording = assignment_->recordsChanges();
    assignment_->recordChanges(false);
    const bool passed = modelChecker_.check(assignment_->values(), config_.rules,
                                            (config_.flags & MG_HEAD_CYCLE_FREE) != 0, *depgraph_,
                                            supportedTrueMarks_);
    assignment_->recordChanges(recording);
    stopEventTimer(timer);
    return passed;
}

// Steps into the current level: the forward partial check, then the first
// choice. True when a choice point was opened; false when the level ended
// at once (a failed check, or a candidate answer set).
bool MODEL_GENERATOR::enterLevel() {
    recordLevelVisit();
    if ((config_.flags & MG_MODEL_CHECK) && config_.forwardPartialChecks &&
        !supportedTrueAtoms_.empty() && !depgraph_->isHCF() &&
        forwardCheckDue(static_cast<uint32_t>(level_), lastPassedBacktrackingCheck_,
                        lastCandidateLevel_)) {
        ++statistics_.partialChecksForwards;
        if (!checkModel(true)) {
            ++statistics_.partialChecksForwardsFailed;
            searchStatus_ = SEARCH_CHECK_FAILED;
            return false;
        }
    }
    CHOICE choice;
    uint32_t resumeRule = 0;
    switch (selectChoice(choice, resumeRule, true)) {
    case SELECTED:
        choicePoints_.push_back({choice, resumeRule, 0, false});
        return true;
    case NO_CHOICE:
        candidate();
        return false;
    case INCONSISTENT:
        break;
    }
    return false;
}

// Back at the top choice point after its first branch: takes the branch
// back, asserts the complement at this level and selects the next choice.
// True when there is a next choice; false when the choice point is done and
// was dropped.
bool MODEL_GENERATOR::nextChoice() {
    CHOICE_POINT& point = choicePoints_.back();
    closeChoicePoint();
    for (size_t i = point.supportedMark; i < supportedTrueAtoms_.size(); ++i)
        supportedTrueMarks_[supportedTrueAtoms_[i]] = 0;
    supportedTrueAtoms_.resize(point.supportedMark);
    bool goOn = true;
    if (searchStatus_ == SEARCH_CHECK_FAILED) {
        // A model check failed below: this level goes on only if its own
        // partial assignment passes.
        if ((config_.flags & MG_MODEL_CHECK) && !supportedTrueAtoms_.empty()) {
            ++statistics_.partialChecksBacktracking;
            goOn = checkModel(true);
            if (goOn) lastPassedBacktrackingCheck_ = static_cast<uint32_t>(level_);
        }
        if (goOn) searchStatus_ = SEARCH_CONTINUE;
    }
    // While optimising, a model as cheap as the bound was found below.
    if (goOn && !inclusiveBound_ &&
        std::equal(bound_.begin(), bound_.end(), assignment_->cost().begin(),
                   assignment_->cost().end()))
        goOn = false;
    const CHOICE choice = point.choice;
    if (goOn) {
        // The second branch asserts the opposite of the first: FALSE after
        // a true or must-be-true assumption (not on an atom left
        // must-be-true, which cannot become false), MUST_BE_TRUE after FALSE.
        if (firstBranchValue(choice) == FALSE) {
            assign(choice.atom, MUST_BE_TRUE);
        } else if (value(choice.atom) == MUST_BE_TRUE) {
            goOn = false;
        } else {
            assign(choice.atom, FALSE);
        }
    }
    goOn = goOn && propagate();
    if (goOn) {
        switch (selectChoice(point.choice, point.resumeRule, false)) {
        case SELECTED:
            return true;
        case NO_CHOICE:
            candidate();
            break;
        case INCONSISTENT:
            break;
        }
    }
    choicePoints_.pop_back();
    return false;
}

// Chronological backtracking over an explicit stack of choice points (the
// depth can reach the number of atoms): each tries its literal in a new
// level, then the complement at its own level, then its next choice.
void MODEL_GENERATOR::search() {
    choicePoints_.clear();
    if (!enterLevel()) return;
    for (;;) {
        if (*config_.stopRequest != 0) {
            searchStatus_ = SEARCH_STOP;
            return;
        }
        const CHOICE choice = choicePoints_.back().choice;
        openChoicePoint();
        choicePoints_.back().supportedMark = supportedTrueAtoms_.size();
        const TruthValue first = firstBranchValue(choice);
        // A must-be-true atom chosen true: its must-be-true event has told
        // the constraints and negated literals already.
        assign(choice.atom,
               first == TRUE && value(choice.atom) == MUST_BE_TRUE ? TRUE_FROM_MBT : first);
        if (first == TRUE) addSupportedTrueAtom(choice.atom);
        if (propagate()) {
            // Counted once per choice point, however many of its choices
            // have a consistent first branch.
            CHOICE_POINT& point = choicePoints_.back();
            statistics_.choicePointsInternal += !point.counted;
            point.counted = true;
            if (enterLevel()) continue;
        } else {
            ++statistics_.inconsistentChoices;
        }
        // A stop leaves everything as it is; run() restores it.
        while (searchStatus_ != SEARCH_STOP && !nextChoice()) {
            if (choicePoints_.empty()) return;
        }
        if (searchStatus_ == SEARCH_STOP) return;
    }
}

void MODEL_GENERATOR::candidate() {
    ++statistics_.candidates;
    lastCandidateLevel_ = static_cast<uint32_t>(level_);
    // A must-be-true atom left here can no longer be supported (with
    // positive choices only, such atoms were chosen true before).
    if (assignment_->pendingMustBeTrue() != 0) return;
    for (GROUND_ATOM atom : innermostOpenAtoms()) {
        if (value(atom) != UNDEFINED) continue;
        assign(atom, FALSE);
        if (!propagate()) return;
    }
    if (assignment_->pendingMustBeTrue() != 0) return;
    if ((config_.flags & MG_MODEL_CHECK) && !supportedTrueAtoms_.empty() &&
        !((config_.flags & MG_GUS) && (config_.flags & MG_HEAD_CYCLE_FREE))) {
        ++statistics_.totalModelChecks;
        if (!checkModel(false)) searchStatus_ = SEARCH_CHECK_FAILED;
    }
    if (config_.candidateFilter && searchStatus_ != SEARCH_CHECK_FAILED) {
        startEventTimer(timers_.frontendCallbacks);
        const bool accepted =
            config_.candidateFilter(*this, *config_.factsDerivedTrue, *assignment_);
        stopEventTimer(timers_.frontendCallbacks);
        if (!accepted) searchStatus_ = SEARCH_CHECK_FAILED;
    }
    if (searchStatus_ != SEARCH_CHECK_FAILED) accept();
}

// Every model reached has a cost within the bound (propagation rejects the
// others). Without weak constraints every model is final. While optimising,
// the bound drops to each accepted model's cost, so only cheaper models can
// follow; a model as cheap as the initial cost is optimal, and from then on
// every model of that cost is enumerated.
void MODEL_GENERATOR::accept() {
    const std::span<const COST> cost = assignment_->cost();
    if (!inclusiveBound_) bound_.assign(cost.begin(), cost.end());
    if (config_.hasWeakConstraints) {
        if (!savedModel_) savedModel_.emplace(0, std::span<const COST>());
        savedModel_->copyModel(*assignment_);
    }
    if (inclusiveBound_) {
        ++statistics_.answerSetsComputed;
    } else if (std::equal(cost.begin(), cost.end(), initialCost_.begin(), initialCost_.end())) {
        inclusiveBound_ = true;
        ++statistics_.answerSetsComputed;
    }
    if (config_.hasWeakConstraints && !inclusiveBound_ && !config_.wctrace &&
        !config_.costBoundGiven)
        return;
    deliver(config_.hasWeakConstraints ? *savedModel_ : *assignment_);
}

void MODEL_GENERATOR::deliver(const ASSIGNMENT& model) {
    if (!config_.answerSetCallback) return;
    startEventTimer(timers_.frontendCallbacks);
    const bool goOn = config_.answerSetCallback(*this, *config_.factsDerivedTrue, model);
    stopEventTimer(timers_.frontendCallbacks);
    if (!goOn) searchStatus_ = SEARCH_STOP;
}

// An optimisation that went through the whole search without reaching the
// initial cost still proved its last model optimal: nothing cheaper was
// left. That model is delivered as final, like one of initial cost.
void MODEL_GENERATOR::reportBestModel() {
    if (inclusiveBound_ || !savedModel_) return;
    inclusiveBound_ = true;
    ++statistics_.answerSetsComputed;
    deliver(*savedModel_);
}

} // namespace qor
