// MODEL_GENERATOR: the search for the answer sets of the ground program.
// It owns the ASSIGNMENT, the per-atom occurrence lists and support counts,
// the propagation queue, the undo trails, the dependency graph of the ground
// rules and the statistics. It reads the frozen ground program and writes
// only the search's working fields inside the ground records: initialisation
// sets them, every later change goes through a trail, and run() leaves them
// as grounding left them.
#pragma once

#include "analysis/depgraph.hpp"
#include "checking/model_checker.hpp"
#include "driver/timer.hpp"
#include "grounding/ground_program.hpp"
#include "search/assignment.hpp"
#include "search/candidate_cache.hpp"
#include "search/heuristics.hpp"
#include "search/lookahead_values.hpp"
#include "search/occurrence_lists.hpp"
#include "search/propagation_queue.hpp"
#include "search/trail.hpp"

#include <csignal>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace qor {

class MODEL_GENERATOR;

// Called for every accepted answer set with the facts derived true by
// grounding and the model; false stops the search.
using ANSWER_SET_CALLBACK = std::function<bool(
    MODEL_GENERATOR&, const INTERPRETATION& factsDerivedTrue, const ASSIGNMENT& model)>;
// Called for every candidate that passed the model check; false rejects it.
using CANDIDATE_FILTER = ANSWER_SET_CALLBACK;
// Called once with the deterministic consequences or the well-founded model.
using DETERMINISTIC_CALLBACK = std::function<void(const ASSIGNMENT& consequences)>;

// Bits of the flag word handed over by the run driver.
enum ModelGeneratorFlag : unsigned {
    MG_HEAD_CYCLE_FREE = 1, // the program is known to be head-cycle-free
    MG_MODEL_CHECK = 2,     // check candidates for stability (cleared by -OM-)
    MG_GUS = 4,             // unfounded-set propagation (--GUS)
};

enum QueryPruning : int {
    QUERY_PRUNING_OFF = 0,
    QUERY_PRUNING_BRAVE = 1,    // a branch whose open query atoms are all false
    QUERY_PRUNING_CAUTIOUS = 2, // a branch whose open query atoms are all true
};
// The stop request of a search that nothing interrupts.
inline volatile std::sig_atomic_t NO_STOP_REQUEST = 0;

struct MODEL_GENERATOR_CONFIGURATION {
    std::span<GROUND_RULE> rules;
    std::span<GROUND_CONSTRAINT> constraints;
    std::span<GROUND_WEAKCONSTRAINT> weakConstraints;          // with a body
    const INTERPRETATION* factsDerivedTrue = &groundProgram.I; // handed to the callbacks
    int maxModels = 0;                                         // -n=; 0 = all
    std::vector<COST> costBound; // per level, thousandths; COST_UNBOUNDED = no bound
    unsigned flags = MG_MODEL_CHECK | MG_GUS;
    ANSWER_SET_CALLBACK answerSetCallback;
    CANDIDATE_FILTER candidateFilter;
    bool hasAggregates = false;
    std::vector<COST> initialCost; // per level: weak constraints violated everywhere
    bool hasWeakConstraints = false;   // ground or violated weak constraints exist
    bool inputHadWeakConstraints = false;
    bool wctrace = false;
    bool costBoundGiven = false;
    uint32_t levels = 0;                    // the largest weak-constraint level
    bool negPts = true;                     // --negpts: negated literals are choices too
    bool forwardPartialChecks = false;      // -OPf
    int modelCheckMethod = 0;               // -OMm=
    int statsLevel = 0;                     // 2 (-stats++) counts the visits of every level
    bool heuristics = false;                // -OH: choices by look-ahead, else the simple selection
    std::vector<unsigned> heuristic;        // --heuristic= criteria, best first
    std::vector<unsigned> combineHeuristic; // per criterion: how a complement's values combine
    bool complPt = true;                    // --complpt: look ahead complements too
    bool canChooseComplPt = true;           // the values decide which polarity goes first
    int ptCache = 5;                        // --ptcache=: candidates kept per choice point
    // Brave or cautious reasoning over a non-ground query: once an answer set
    // was found, the branches whose answer sets cannot change the answers
    // are pruned (see query_pruning.cpp). `queryAtoms` are the atoms that
    // name the answers.
    QueryPruning queryPruning = QUERY_PRUNING_OFF;
    std::vector<GROUND_ATOM> queryAtoms;
    // Non-zero once the run wants the search to end: read at every choice
    // point, where the search then stops as if a callback had asked it to.
    const volatile std::sig_atomic_t* stopRequest = &NO_STOP_REQUEST;
};

// Counters of the search, printed by the statistics report.
struct MODEL_GENERATOR_STATISTICS {
    uint32_t highestLevel = 0;         // "Maximum recursion level" prints it minus 1
    std::vector<uint32_t> levelVisits; // -stats++: index level - 1, visits of that level
    uint32_t inconsistentChoices = 0;  // first branches whose propagation failed
    uint32_t choicePoints = 0;         // choice selections that found a choice
    uint32_t lookaheads = 0;           // look-ahead propagations
    uint32_t inconsistentLookaheads = 0;
    uint32_t pruningLookaheads = 0;
    uint32_t choicePointsInternal = 0; // choices whose first branch was consistent
    uint32_t partialChecksForwards = 0;
    uint32_t partialChecksForwardsFailed = 0;
    uint32_t partialChecksBacktracking = 0;
    uint32_t partialChecksBacktrackingQuick = 0; // stays 0
    uint32_t candidates = 0;                     // counted before the pending must-be-true test
    uint32_t totalModelChecks = 0;
    uint32_t answerSetsComputed = 0;
    uint32_t answerSetsPrinted = 0; // counted by the answer-set callback
    bool inconsistent = false;      // initialisation or initial propagation failed
};

// The timers below `depgraph` run once per event (check, choice, callback):
// they are started only when the statistics report (-stats) prints them,
// since reading the clock at every choice is a measurable cost.
struct MODEL_GENERATOR_TIMERS {
    TIMER total;
    TIMER firstAnswerSet; // stopped by the callback at the first printed answer set
    TIMER depgraph;       // the dependency graph of the ground rules
    TIMER totalModelCheck;
    TIMER partialModelCheck;
    TIMER ptComputation; // choice selection
    TIMER frontendCallbacks;
};

// A literal to branch on: the atom, negated or not.
struct CHOICE {
    GROUND_ATOM atom = NO_GROUND_ATOM;
    bool negative = false;
    bool complementFirst = false; // the first branch assumes the complement
};

enum SearchStatus : int {
    SEARCH_CONTINUE = 0,
    SEARCH_STOP = 1,         // a callback, or the stop request, ended the search
    SEARCH_CHECK_FAILED = 2, // a model check failed below; unwind until a partial check passes
};

// The working counters of one ground constraint during a run (see
// MODEL_GENERATOR::constraintCounters()).
// Only 16-bit fields: the array of them is trailed as an array of int16_t.
struct CONSTRAINT_COUNTERS {
    int16_t satisfied = 0; // 1 once a literal is false
    int16_t undefPos = 0;  // positive literals whose atom is UNDEFINED
    int16_t undefNeg = 0;  // negated literals whose atom is UNDEFINED
};
static_assert(sizeof(CONSTRAINT_COUNTERS) == 3 * sizeof(int16_t));

// The working counters of one ground rule during a run (see
// MODEL_GENERATOR::ruleCounters()); the fields mean what the GROUND_RULE
// fields of the same names mean. Eight 16-bit fields: one rule's counters
// never straddle a cache line.
struct RULE_COUNTERS {
    int16_t ruleState = 0; // bit 0: body false; bit 1: head true
    int16_t undefHead = 0;
    int16_t undefPos = 0;
    int16_t undefNeg = 0;
    int16_t mbtHead = 0;
    int16_t mbtPos = 0;
    int16_t supportedHead = 0; // 1-based position of the only true head atom, or 0
    int16_t hcfSafe = 1;       // the record's hcfSafe as this run marked it
};
static_assert(sizeof(RULE_COUNTERS) == 8 * sizeof(int16_t));

class MODEL_GENERATOR {
  public:
    // Builds the dependency graph of the ground rules and queues the cyclic
    // head-cycle-free components for the first unfounded-set check.
    explicit MODEL_GENERATOR(MODEL_GENERATOR_CONFIGURATION configuration);
    MODEL_GENERATOR(const MODEL_GENERATOR&) = delete;
    MODEL_GENERATOR& operator=(const MODEL_GENERATOR&) = delete;
    ~MODEL_GENERATOR();

    // The whole search: every accepted answer set goes to the callback.
    void run();
    // Instead of a search: initialisation and initial propagation only, in
    // well-founded mode when `wellFounded`; `print` receives the assignment
    // unless the program is found inconsistent. Leaves the working fields as
    // run() does.
    void computeDeterministic(bool wellFounded, const DETERMINISTIC_CALLBACK& print);

    const MODEL_GENERATOR_CONFIGURATION& configuration() const { return config_; }
    MODEL_GENERATOR_STATISTICS& statistics() { return statistics_; }
    const MODEL_GENERATOR_STATISTICS& statistics() const { return statistics_; }
    MODEL_GENERATOR_TIMERS& timers() { return timers_; }
    const MODEL_GENERATOR_TIMERS& timers() const { return timers_; }
    const MODEL_CHECKER& modelChecker() const { return modelChecker_; }
    // Whether the answer set being accepted is final: found without
    // optimisation, or of proven optimal cost.
    bool modelIsFinal() const { return !config_.hasWeakConstraints || inclusiveBound_; }
    bool unfoundedSetCheckActive() const { return gusActive_; }
    // Query pruning (query_pruning.cpp), called by the answer-set callback:
    // an answer set was accepted, which turns the pruning on; `atom` can no
    // longer change the answers (it is bravely true, or out of the cautious
    // answers), which takes it out of the pruning's open atoms. Both do
    // nothing without query pruning.
    void answerSetSeen() { queryPruningActive_ = config_.queryPruning != QUERY_PRUNING_OFF; }
    void closeQueryAtom(GROUND_ATOM atom);

    // The steps of a run, also used one by one by the unit tests.
    // Creates the assignment, sets up counters, occurrence lists and support
    // counts, marks the rules of non-head-cycle-free components and runs the
    // initial propagation; false when the program is found inconsistent.
    bool startSearch();
    // Takes back every change of the run and frees the per-atom tables.
    void endSearch();
    ASSIGNMENT& assignment() { return *assignment_; }
    const ASSIGNMENT& assignment() const { return *assignment_; }
    int32_t supportCount(GROUND_ATOM atom) const { return supportCount_[atom]; }
    // The counters of constraint `c` during a run. They are kept in one
    // compact array instead of the GROUND_CONSTRAINT records, whose fields
    // keep their start values: a value change visits several constraints,
    // and 6-byte entries stay in the first-level cache where the records do
    // not. A constraint of two literals keeps no counters: its occurrence
    // entries name the other literal, and its counters are derived here from
    // the values propagation has seen. Once a constraint is satisfied only
    // that flag matters: the open counts of a longer one stay as they were
    // then, those of a binary one count its literals not seen yet.
    CONSTRAINT_COUNTERS constraintCounters(uint32_t c) const;
    // The counters of rule `r` during a run, kept like the constraint
    // counters in one compact array; the GROUND_RULE records keep their
    // start values.
    const RULE_COUNTERS& ruleCounters(uint32_t r) const { return ruleCounters_[r]; }
    std::span<const GROUND_ATOM> supportedTrueAtoms() const { return supportedTrueAtoms_; }
    int32_t level() const { return level_; }
    // The single way a value changes: stores it and queues its event.
    void assign(GROUND_ATOM atom, TruthValue value);
    void assignFalseIfUndefined(GROUND_ATOM atom);
    // Processes queued events and unfounded-set checks; false on a conflict,
    // after which the queues are empty and the caller undoes the changes.
    bool propagate();
    // Opens a choice point one level down / takes back everything since the
    // matching openChoicePoint().
    void openChoicePoint();
    void closeChoicePoint();

    // Whether the literal is a possibly-true literal, a candidate for a choice.
    bool isPtLiteral(CHOICE literal) const;
    // The simple selection: the first choice of the first open rule whose
    // positive body is true, scanning the rules from `resumeRule` (from the
    // first rule at a new choice point) and wrapping around once. Updates
    // `resumeRule`; false when there is no choice.
    bool selectSimple(CHOICE& choice, uint32_t& resumeRule, bool newChoicePoint);

    // Look-ahead (lookahead.cpp): assumes the literal, or with `complement`
    // its complement, propagates, keeps what propagation measured in
    // lookaheadValues() and takes every change back. A failure queues the
    // complement of the assumption for the next assertion of deduced
    // literals.
    bool lookahead(CHOICE literal, bool complement);
    const LOOKAHEAD_VALUES& lookaheadValues() const { return lookahead_; }
    // The choice selection by look-ahead (lookahead_selection.cpp): fills
    // `cache` with the best candidates, best first; false when a deduction
    // showed the current branch inconsistent.
    bool selectByLookahead(CANDIDATE_CACHE& cache);
    const HEURISTICS& heuristics() const { return heuristics_; }

  private:
    struct AGGREGATE_GUARDS {
        uint32_t function; // index into sharedAggregateFunctions
        int32_t lower;     // inclusive guards
        int32_t upper;
    };
    struct ELEMENT_OCCURRENCE {
        uint32_t function;
        TERM term;
    };

    // Set-up (model_generator.cpp).
    void describeAtoms();
    void queueCyclicHcfComponents();
    // A fresh assignment (all atoms UNDEFINED, the given cost) at level 0.
    void createAssignment(std::span<const COST> cost);
    bool initialise();
    // The counters of a constraint or weak constraint from the current
    // values, its literals registered under `index` in the two lists.
    void initialiseBodyCounters(const GROUND_BODY& body, int16_t& satisfied, int16_t& undefPos,
                                int16_t& undefNeg, uint32_t index, OCCURRENCE_LISTS& positive,
                                OCCURRENCE_LISTS& negative);
    bool isBinary(const GROUND_BODY& body) const;
    void buildOccurrenceLists();
    void markOccurrences();
    void registerAggregate(GROUND_ATOM atom);
    void buildElementOccurrences();
    void markNonHcfRules();
    bool isAggregate(GROUND_ATOM atom) const { return guardsOf_[atom] != NO_GUARDS; }
    int32_t componentOf(GROUND_ATOM atom) const { return depgraph_->componentOf(atom); }

    // Propagation (propagation.cpp).
    bool initialPropagation();
    // The two common events are handled inside the event loop, which saves
    // the call and the register saves of each event.
    [[gnu::always_inline]] bool processEvent(PROPAGATION_QUEUE::EVENT event);
    [[gnu::always_inline]] bool onFalse(GROUND_ATOM atom);
    bool onMustBeTrue(GROUND_ATOM atom);
    bool onTrueFromMustBeTrue(GROUND_ATOM atom);
    [[gnu::always_inline]] bool onTrue(GROUND_ATOM atom);
    [[gnu::always_inline]] bool headAtomBecameTrue(uint32_t rule, GROUND_ATOM atom);
    // Sets unsupportedOtherHeads_ when every other head atom of the rule is
    // left without support (and so FALSE).
    bool headBecameTrue(uint32_t rule, GROUND_ATOM atom);
    bool secondHeadAtomBecameTrue(uint32_t rule);
    bool bodyBecameFalse(uint32_t rule);
    bool bodyBecameTrue(uint32_t rule);
    bool positiveBodyAtomBecameTrue(uint32_t rule, bool wasMustBeTrue);
    bool negatedBodyAtomBecameFalse(uint32_t rule);
    [[gnu::always_inline]] bool ruleInference(uint32_t rule);
    [[gnu::noinline]] void makeLastHeadTrue(uint32_t rule);
    bool bodyOrMustBeTrueInference(uint32_t rule);
    bool supportInference(GROUND_ATOM atom);
    // Inlined into the loops over a rule's head atoms.
    [[gnu::always_inline]] bool loseSupport(GROUND_ATOM atom, uint32_t rule,
                                            bool inferFromLastSupport);
    // Inlined into the event handlers' loops; the rarer forcing stays a call.
    // `entry` is an entry of a constraint occurrence list (see
    // BINARY_CONSTRAINT).
    [[gnu::always_inline]] bool constraintStep(uint32_t entry, bool positiveLiteral);
    [[gnu::always_inline]] bool binaryConstraintStep(uint32_t other);
    [[gnu::always_inline]] void satisfyConstraints(std::span<const uint32_t> entries);
    [[gnu::always_inline]] void satisfyBinaryConstraints(GROUND_ATOM atom);
    // Whether the literal (atom * 2 + 1 if negated) is false by the value
    // propagation has seen.
    bool seenFalse(uint32_t literal) const { return assignment_->seenFalse(literal); }
    // The remaining UNDEFINED literal of a constraint or weak constraint
    // body, on the side its counters leave open, becomes false.
    void forceLastLiteral(const GROUND_BODY& body, bool negative);
    [[gnu::noinline]] void forceLastConstraintLiteral(uint32_t constraint, bool negative);
    void clearQueues();

    // Query pruning (query_pruning.cpp).
    void setUpQueryPruning();
    void countQueryEvent(PROPAGATION_QUEUE::EVENT event);
    void forceLastQueryAtom();
    // The current branch cannot change the answers any more.
    bool queryBranchSettled() const {
        return queryPruningActive_ && querySettled_ == queryOpenCount_;
    }

    // Weak constraints (weak_propagation.cpp).
    void initialiseWeakConstraints();
    void resetWeakConstraints();
    void setUpBound();
    bool weakConstraintStep(uint32_t weak, bool positiveLiteral);
    void weakConstraintSatisfied(uint32_t weak);
    void forcingTest(uint32_t weak);
    void pruneWeakConstraints();
    bool costTooHigh(std::span<const COST> cost, uint32_t levelIndex, uint32_t weight) const;
    void setCounter(int16_t& field, int32_t value) {
        counterTrail_.save(&field, level_);
        field = static_cast<int16_t>(value);
    }
    // The rule and constraint counters are 16-bit fields of one array each;
    // their trail entries are (index into that array, previous value).
    int16_t* ruleCounterBase() { return reinterpret_cast<int16_t*>(ruleCounters_.data()); }
    int16_t* constraintCounterBase() {
        return reinterpret_cast<int16_t*>(constraintCounters_.data());
    }
    void setRuleCounter(int16_t& field, int32_t value) {
        ruleTrail_.save(static_cast<uint32_t>(&field - ruleCounterBase()), field, level_);
        field = static_cast<int16_t>(value);
    }
    void setConstraintCounter(int16_t& field, int32_t value) {
        constraintTrail_.save(static_cast<uint32_t>(&field - constraintCounterBase()), field,
                              level_);
        field = static_cast<int16_t>(value);
    }
    // Rule `rule` stops supporting `atom`. The trail entry (atom, rule) says
    // how to take that back.
    void dropSupport(GROUND_ATOM atom, uint32_t rule) {
        supportTrail_.save(atom, static_cast<int32_t>(rule), level_);
        --supportCount_[atom];
        supportXor_[atom] ^= rule;
    }
    // The undo steps of backtracking and of the end of a run.
    void undoTrails(int32_t level);
    // Where a look-ahead started: the assignment's marker and the size of
    // every trail. A look-ahead logs its changes at the current level and
    // takes exactly those back, so it needs no level of its own.
    struct LOOKAHEAD_MARK {
        ASSIGNMENT::MARKER assignment;
        size_t counters, rules, constraints, supports, aggregates, selection;
    };
    LOOKAHEAD_MARK openLookahead();
    void closeLookahead(const LOOKAHEAD_MARK& mark);
    TruthValue value(GROUND_ATOM atom) const { return assignment_->value(atom); }
    void addSupportedTrueAtom(GROUND_ATOM atom);
    // Counts a rule of a non-head-cycle-free component whose head is true
    // once no body literal is undefined any more; always true.
    bool countUnsafeHeadTrue(const RULE_COUNTERS& rule) {
        lookahead_.unsafeHeadsTrue += !rule.hcfSafe && rule.undefPos + rule.undefNeg == 0;
        return true;
    }

    // Unfounded sets (unfounded_set.cpp).
    // `atom`, not FALSE, lost the support of `rule`: its component waits for
    // a check, and when that rule founded it, the check must found it anew.
    void gusSupportLost(GROUND_ATOM atom, uint32_t rule) {
        const int32_t component = gusComponentOf_[atom];
        if (component < 0) return;
        if (gusSource_[atom] == rule && !gusSeeded_[atom]) {
            gusSeeded_[atom] = 1;
            gusSeeds_[gusSlot_[component]].push_back(atom);
        }
        if (componentQueued_[component]) return;
        componentQueued_[component] = 1;
        componentQueue_.push_back(static_cast<uint32_t>(component));
    }
    void gusWatchSourcesBlockedBy(GROUND_ATOM mustBeTrue);
    // A rule cannot found its head atom in `component` while its body is
    // false or a head atom outside the component is true or must-be-true.
    bool gusSourceBlocked(uint32_t r, int32_t component) const {
        const RULE_COUNTERS& rule = ruleCounters_[r];
        if (rule.ruleState & 1) return true;
        if (!gusRules_[r].otherHeads || (rule.ruleState == 0 && rule.mbtHead == 0)) return false;
        return gusOtherHeadBlocks(r, component);
    }
    bool gusOtherHeadBlocks(uint32_t r, int32_t component) const;
    bool unfoundedSetCheck(uint32_t component);
    void describeGusRules();

    // Aggregates (aggregate_propagation.cpp).
    bool updateElements(GROUND_ATOM atom, bool truth);
    bool evaluateAggregates(uint32_t function);
    bool evaluateAggregate(GROUND_ATOM aggregate);
    void saveBounds(AGGREGATEFUNCTION& function);
    void recomputePossibleExtreme(AGGREGATEFUNCTION& function);
    bool forceMustBeTrueAggregate(GROUND_ATOM aggregate);
    bool forceFalseAggregate(GROUND_ATOM aggregate);
    void forceElements(uint32_t function, TruthValue value);

    // Look-ahead of candidates (lookahead.cpp, lookahead_selection.cpp).
    bool lookaheadCandidate(CHOICE literal, CANDIDATE_CACHE& cache, bool& failed, bool& succeeded);
    bool lookaheadOtherHead(GROUND_ATOM atom, CANDIDATE_CACHE& cache, bool& failed);
    bool assertDeduced();
    uint32_t positiveScore(GROUND_ATOM atom) const;
    uint32_t undefinedBinaryPartners(GROUND_ATOM atom) const;
    uint32_t negativeScore(GROUND_ATOM atom) const;
    bool constraintOpenPair(uint32_t entry) const;

    // The atoms that may still be open (open_atoms.cpp): a list filtered
    // for the current level, or the innermost list as it stands.
    std::span<const GROUND_ATOM> openAtoms();
    std::span<const GROUND_ATOM> innermostOpenAtoms();
    void dropClosedOpenLists();

    // Choice selection (selection.cpp).
    void markSelectable(uint32_t rule);
    void markSelectableRules();
    bool choiceOf(uint32_t rule, CHOICE& choice) const;
    bool selectMustBeTrue(CHOICE& choice) const;

    // Search (search.cpp).
    void search();
    bool enterLevel();
    bool nextChoice();
    void recordLevelVisit();
    // Starts or stops a per-event timer when the statistics are reported.
    void startEventTimer(TIMER& timer) {
        if (config_.statsLevel > 0) timer.start();
    }
    void stopEventTimer(TIMER& timer) {
        if (config_.statsLevel > 0) timer.stop();
    }
    enum Selection { SELECTED, NO_CHOICE, INCONSISTENT };
    Selection selectChoice(CHOICE& choice, uint32_t& resumeRule, bool newChoicePoint);
    Selection selectFromCache(CHOICE& choice, bool newChoicePoint);
    void candidate();
    void accept();
    void deliver(const ASSIGNMENT& model);
    void reportBestModel();
    bool checkModel(bool partial);

    MODEL_GENERATOR_CONFIGURATION config_;
    MODEL_GENERATOR_STATISTICS statistics_;
    MODEL_GENERATOR_TIMERS timers_;
    std::unique_ptr<DEPGRAPH> depgraph_;
    MODEL_CHECKER modelChecker_;
    uint32_t atomCount_ = 0;

    // Fixed per atom: aggregate atoms point into guards_.
    static constexpr uint32_t NO_GUARDS = UINT32_MAX;
    std::vector<uint32_t> guardsOf_;
    std::vector<AGGREGATE_GUARDS> guards_;

    // Unfounded-set checking of the cyclic head-cycle-free components.
    bool gusActive_ = false;
    std::vector<uint8_t> gusComponent_; // per component: cyclic and head-cycle-free
    std::vector<uint8_t> componentQueued_;
    std::vector<uint32_t> componentQueue_;
    size_t componentQueueNext_ = 0;
    // Per atom of a checked component, the rule that founded it when a check
    // last did. Invariant between checks: every atom that is not FALSE
    // either has a source whose body is not false, whose other head atoms
    // are neither true nor must-be-true and whose positive body atoms in
    // the component are themselves founded that way (the sources form no
    // cycle), or is listed in its component's seeds or watch list. Sources
    // need no undo: taking back values only keeps rules able to found.
    std::vector<uint32_t> gusSource_;
    // Per rule: how many atoms have it as their source. The search for atoms
    // whose source needs a re-founded atom passes over the rules at 0.
    std::vector<uint32_t> gusSourceCount_;
    // Per atom: its component when that one is checked, else -1.
    std::vector<int32_t> gusComponentOf_;
    // Per checked component (through gusSlot_): whether the next check
    // starts from scratch (the first of a run); the atoms whose source lost
    // its support since the last check; and the atoms whose source has
    // another head atom made must-be-true, which blocks it without a loss of
    // support. A watched atom stays listed while its source stays blocked,
    // so that backtracking over its falsification finds it again.
    std::vector<uint32_t> gusSlot_;
    std::vector<uint8_t> gusFullCheck_;
    std::vector<std::vector<GROUND_ATOM>> gusSeeds_;
    std::vector<std::vector<GROUND_ATOM>> gusWatched_;
    std::vector<uint8_t> gusSeeded_;      // per atom: in its component's seeds
    std::vector<uint8_t> gusWatchMarked_; // per atom: in its component's watch list
    // Scratch of one check: per atom 0 (founded by its source, or outside
    // the check), or the mark below; the atoms the check founds anew.
    std::vector<uint8_t> gusMark_;
    std::vector<GROUND_ATOM> gusAffected_;
    std::vector<GROUND_ATOM> gusFounded_;
    std::vector<uint32_t> gusPendingRules_;
    // What a check reads of a rule, and the one field it writes: `counter`,
    // while a check runs, the positive body atoms in the component still to
    // be founded before the rule founds its head atom (0: not waiting).
    struct GUS_RULE {
        static constexpr uint16_t UNKNOWN = UINT16_MAX;
        GROUND_ATOM head = NO_GROUND_ATOM; // the only head atom in a checked component
        GROUND_ATOM bodyAtom = 0;          // the one when inComponent is 1
        uint32_t counter = 0;
        uint16_t inComponent = UNKNOWN; // UNKNOWN: walk the body
        uint8_t otherHeads = 0;         // more than one head atom
    };
    std::vector<GUS_RULE> gusRules_; // per rule; see describeGusRules()
    // Some rule with a head atom in a checked component has other head atoms.
    bool gusWatching_ = false;

    // The per-run state.
    std::optional<ASSIGNMENT> assignment_;
    OCCURRENCE_LISTS headOccurrences_;
    OCCURRENCE_LISTS posBodyOccurrences_;
    OCCURRENCE_LISTS negBodyOccurrences_;
    OCCURRENCE_LISTS constraintPosOccurrences_;
    OCCURRENCE_LISTS constraintNegOccurrences_;
    OCCURRENCE_LISTS weakPosOccurrences_;
    OCCURRENCE_LISTS weakNegOccurrences_;
    // Per atom: one bit per occurrence list above that is not empty, so that
    // an event handler passes over the empty lists without reading bounds.
    enum OccurrenceBit : uint8_t {
        IN_HEAD = 1,
        IN_POS_BODY = 2,
        IN_NEG_BODY = 4,
        IN_CONSTRAINT_POS = 8,
        IN_CONSTRAINT_NEG = 16,
        IN_WEAK_POS = 32,
        IN_WEAK_NEG = 64,
        // The atom is a positive literal of constraints, every one of two
        // literals: counting the ones it satisfies reads no counters, only
        // its partner list below.
        ONLY_BINARY_CONSTRAINT_POS = 128,
    };
    std::vector<uint8_t> occursIn_;
    // Per atom flagged ONLY_BINARY_CONSTRAINT_POS: the literals (atom * 2 +
    // 1 if negated) of its constraints' other literals, padded to a multiple
    // of BINARY_PARTNER_BLOCK with the literal that is always seen false, so
    // that counting the satisfied ones walks whole blocks without masking.
    // Other atoms have empty ranges.
    static constexpr size_t BINARY_PARTNER_BLOCK = 8;
    std::vector<uint32_t> binaryPartnerStart_; // atom -> first; [atomCount_] = end
    std::vector<uint32_t> binaryPartners_;
    // The padded partner list of an atom flagged ONLY_BINARY_CONSTRAINT_POS:
    // at least one whole block.
    std::span<const uint32_t> paddedPartnersOf(GROUND_ATOM atom) const {
        return {binaryPartners_.data() + binaryPartnerStart_[atom],
                binaryPartners_.data() + binaryPartnerStart_[atom + 1]};
    }
    std::vector<int32_t> supportCount_;
    // Per atom: the XOR of the numbers of the rules counted in
    // supportCount_, so that with one support left that rule is at hand.
    std::vector<uint32_t> supportXor_;
    // Rule number + 1 of the last rule whose head became true with every
    // other head atom left FALSE, 0 for none: onTrue() clears it, and when
    // that rule is the true atom's last support and has an empty body, the
    // support inference would find nothing to do.
    uint32_t unsupportedOtherHeads_ = 0;
    // An entry of a constraint occurrence list is a constraint number or,
    // with this bit set, the other literal (atom * 2 + 1 if negated) of a
    // constraint of two literals. Such a constraint is satisfied once
    // propagation has seen one literal false, and has one open literal once
    // it has seen the other true: its state follows from the two atoms'
    // values propagation has seen, without counters or trail entries.
    static constexpr uint32_t BINARY_CONSTRAINT = 1u << 31;
    std::vector<CONSTRAINT_COUNTERS> constraintCounters_; // start values for binary ones
    std::vector<uint8_t> binaryConstraint_;
    std::vector<RULE_COUNTERS> ruleCounters_;
    // The head atoms of every rule, flat, in head order: rule r owns
    // [ruleHeadStart_[r], ruleHeadStart_[r + 1]). Likewise its body literals,
    // each stored as atom * 2 + 1 if negated, + 0 if positive.
    std::vector<uint32_t> ruleHeadStart_;
    std::vector<GROUND_ATOM> ruleHeads_;
    std::vector<uint32_t> ruleBodyStart_;
    std::vector<uint32_t> ruleBody_;
    std::span<const GROUND_ATOM> headOf(uint32_t r) const {
        return {ruleHeads_.data() + ruleHeadStart_[r], ruleHeadStart_[r + 1] - ruleHeadStart_[r]};
    }
    std::span<const uint32_t> bodyLiteralsOf(uint32_t r) const {
        return {ruleBody_.data() + ruleBodyStart_[r], ruleBodyStart_[r + 1] - ruleBodyStart_[r]};
    }
    // The literals of every constraint, flat, in body order: constraint c
    // owns [constraintStart_[c], constraintStart_[c + 1]), each literal
    // stored as atom * 2 + 1 if negated, + 0 if positive.
    std::vector<uint32_t> constraintStart_;
    std::vector<uint32_t> constraintLiterals_;
    std::vector<uint32_t> elementStart_; // atom -> first entry of elementOccurrences_
    std::vector<ELEMENT_OCCURRENCE> elementOccurrences_;
    std::vector<std::vector<GROUND_ATOM>> aggregateAtoms_; // per function
    // Per function: 1 once a forcing has decided every element atom on the
    // current branch (trailed). The forcings that follow each of those
    // decisions then skip the scan of the elements, which would otherwise
    // make forcing n elements cost n * n.
    std::vector<int32_t> elementsDecided_;
    std::vector<uint32_t> registeredFunctions_;            // in order of registration
    std::vector<uint8_t> functionRegistered_;
    PROPAGATION_QUEUE queue_;
    TRAIL<int16_t> counterTrail_; // weak constraint counters
    FLAT_TRAIL ruleTrail_;
    FLAT_TRAIL constraintTrail_;
    FLAT_TRAIL supportTrail_;
    TRAIL<int32_t> aggregateTrail_; // also logs querySettled_
    // One bit per rule, set for every open rule whose positive body is true
    // (and possibly for others): the rules the simple selection visits.
    std::vector<uint32_t> selectable_;
    TRAIL<uint32_t> selectionTrail_;
    std::vector<GROUND_ATOM> supportedTrueAtoms_;
    std::vector<uint8_t> supportedTrueMarks_;
    std::vector<uint32_t> nonHcfRules_; // rules whose hcfSafe the run cleared

    // Search bookkeeping.
    struct CHOICE_POINT {
        CHOICE choice;
        uint32_t resumeRule;  // where the simple selection goes on
        size_t supportedMark; // supportedTrueAtoms_ before the first branch
        bool counted;         // a first branch was consistent ("Choice Points (internal)")
    };
    std::vector<CHOICE_POINT> choicePoints_; // one per open first branch, the innermost last
    int32_t level_ = 0;
    SearchStatus searchStatus_ = SEARCH_CONTINUE;
    // Well-founded mode: propagation draws only the inferences that the
    // well-founded semantics licenses (no forcing of body literals,
    // constraint literals, must-be-true heads, aggregate elements or weak
    // constraints against the bound).
    bool wfMode_ = false;
    uint32_t lastPassedBacktrackingCheck_ = 0; // F: level of the last passed backtracking check
    uint32_t lastCandidateLevel_ = 0;          // C: level of the last candidate
    std::vector<COST> initialCost_;
    std::vector<COST> bound_;
    bool inclusiveBound_ = false;
    // Set when a weak constraint became violated: propagation then runs the
    // pruning pass once its queues are empty.
    bool weakConstraintsChanged_ = false;
    // Query pruning: per atom, 1 for a query atom that may still change the
    // answers; their number; how many of them propagation has seen with the
    // value that settles them (FALSE under brave reasoning, MUST_BE_TRUE or
    // TRUE under cautious reasoning), logged on aggregateTrail_. An atom is
    // closed only while it has the other value, which it also had at every
    // enclosing level, so closing it leaves every logged count right.
    std::vector<uint8_t> queryOpen_;
    int32_t queryOpenCount_ = 0;
    int32_t querySettled_ = 0;
    bool queryPruningActive_ = false;
    // The last accepted answer set (values and cost).
    std::optional<ASSIGNMENT> savedModel_;

    // Look-ahead: the live record that propagation increments.
    LOOKAHEAD_VALUES lookahead_;
    HEURISTICS heuristics_;
    std::vector<CANDIDATE_CACHE> caches_; // per level: the candidates of its choice point
    CANDIDATE candidate_;                 // the candidate being looked ahead
    // Per atom, for one selection: bit 0 the positive, bit 1 the negative
    // literal was looked ahead; the binary-occurrence scores.
    std::vector<uint8_t> lookedAhead_;
    std::vector<uint32_t> positiveScores_;
    std::vector<uint32_t> negativeScores_;
    bool selectionLookedAhead_ = false; // the current selection counted its choice point
    // The atoms in which the first pass of a selection found a possibly-true
    // literal not looked ahead yet, in atom order; bit 0 marks the positive,
    // bit 1 the negative literal.
    struct PT_ATOM {
        GROUND_ATOM atom;
        uint8_t literals;
    };
    std::vector<PT_ATOM> ptAtoms_;
    // The atoms whose look-ahead marks or scores this selection set, so
    // that the next selection clears those entries only.
    std::vector<GROUND_ATOM> selectionTouched_;
    // Complements of failed look-ahead assumptions, asserted together.
    struct DEDUCED {
        GROUND_ATOM atom;
        TruthValue value; // FALSE or MUST_BE_TRUE
    };
    std::vector<DEDUCED> deduced_;
    // Per atom: 1 for atoms of cyclic components that are not head-cycle-free.
    std::vector<uint8_t> nonHcfCyclicAtom_;

    // Lists of atoms in atom order, each a superset of the atoms UNDEFINED
    // or MUST_BE_TRUE on the current branch at its level: values only get
    // decided further down a branch, so a list made at a level stays a
    // superset there and below. A list lives until its level is closed.
    struct OPEN_LIST {
        int32_t level;
        uint32_t start; // its first entry in openAtoms_; it ends at the next list
    };
    std::vector<GROUND_ATOM> openAtoms_;
    std::vector<OPEN_LIST> openLists_; // the innermost level last
};

// Also counts the change in the look-ahead values; the counts run during
// the whole search, since a look-ahead only resets them before it starts.
// Defined here so that the propagation steps, which call it for every value
// change, inline it.
inline void MODEL_GENERATOR::assign(GROUND_ATOM atom, TruthValue value) {
    assignment_->set(atom, value);
    queue_.push(value, atom);
    ++lookahead_.atomsAssigned;
    if (value == MUST_BE_TRUE) {
        const int32_t supports = supportCount_[atom];
        ++lookahead_.mbtAdded;
        lookahead_.mbtAdded2 += supports == 2;
        lookahead_.mbtAdded3 += supports == 3;
    } else if (isTrue(value)) {
        lookahead_.cyclicAtomsTrue += nonHcfCyclicAtom_[atom];
        if (value == TRUE_FROM_MBT) {
            const int32_t supports = supportCount_[atom];
            ++lookahead_.mbtSupported;
            lookahead_.mbtSupported2 += supports == 2;
            lookahead_.mbtSupported3 += supports == 3;
        }
    }
}

// assign(atom, FALSE) when the atom is UNDEFINED, nothing when it is FALSE
// (the caller has ruled out the other values), without a branch on which:
// where that is as good as random (the partner of a constraint of two
// literals, a head atom left without support), a mispredicted branch costs
// more than the stores.
inline void MODEL_GENERATOR::assignFalseIfUndefined(GROUND_ATOM atom) {
    const bool undefined = assignment_->setFalseIfUndefined(atom);
    queue_.pushIf(undefined, FALSE, atom);
    lookahead_.atomsAssigned += undefined;
}

} // namespace qor
