/*
 * Sets up the state a model search runs on and takes it down again. The constructor builds the
 * dependency graph from the rules and describes the aggregate atoms. startSearch then creates the
 * assignment, lets initialise turn rules and constraints into counters, flat literal arrays and
 * occurrence lists, marks the rules of cyclic components that are not hcf, and runs the first
 * propagation. endSearch undoes the trails and empties these structures, so that another
 * startSearch can follow. Counters and lists are derived from the same values, so they agree with
 * the assignment only if built in this order.
 */
#include "search/model_generator.hpp"

#include "driver/report.hpp"

#include <algorithm>
#include <utility>

namespace qor {

namespace {

// The working counters are 16-bit fields of the ground records.
constexpr size_t COUNTER_LIMIT = 32767;

// Must run before a rule or constraint is counted, since the counts are then narrowed to int16_t.
// A size of 32767 passes and 32768 stops. The bound on heads also keeps supportedHead in range,
// because it holds position + 1.
void checkCounterRange(size_t head, size_t positive, size_t negative) {
    if (head > COUNTER_LIMIT || positive > COUNTER_LIMIT || negative > COUNTER_LIMIT)
        internalError("more than 32767 literals of one kind in a ground rule or constraint");
}

// Must-be-true already makes a "not" literal false, while a positive literal is false only when
// its atom is FALSE. A positive literal on a must-be-true atom is therefore not false.
bool literalIsFalse(GROUND_LITERAL literal, TruthValue value) {
    return literal.negative ? isTrueOrMustBeTrue(value) : value == FALSE;
}

} // namespace

// modelChecker_ is initialised from config_, so config_ has to be declared before it. atomCount_
// is fixed here and sizes the per-atom vectors, so an atom added to atomTable later would have no
// entry in them.
MODEL_GENERATOR::MODEL_GENERATOR(MODEL_GENERATOR_CONFIGURATION configuration)
    : config_(std::move(configuration)),
      modelChecker_(config_.modelCheckMethod, config_.statsLevel >= 2),
      atomCount_(atomTable.size()) {
    timers_.depgraph.start();
    depgraph_ = std::make_unique<DEPGRAPH>(std::span<const GROUND_RULE>(config_.rules),
                                           std::span<const GROUND_CONSTRAINT>(), 0u);
    timers_.depgraph.stop();
    describeAtoms();
    // Only components that are both cyclic and hcf take part in the unfounded-set check. Without
    // at least one of them gusActive_ is not set here, and buildOccurrenceLists then skips the
    // component tests and passes false for every entry.
    if (config_.flags & MG_GUS) {
        const uint32_t components = depgraph_->componentCount();
        gusComponent_.assign(components, 0);
        for (uint32_t c = 0; c < components; ++c) {
            if (depgraph_->cyclic(c) && depgraph_->hcf(c)) {
                gusComponent_[c] = 1;
                gusActive_ = true;
            }
        }
        if (gusActive_) componentQueued_.assign(components, 0);
    }
    queueCyclicHcfComponents();
    initialCost_ = config_.initialCost;
    inclusiveBound_ = config_.levels == 0;
    lookahead_.reset(config_.levels);
    heuristics_ = HEURISTICS(config_.heuristic, config_.combineHeuristic, config_.complPt);
}

MODEL_GENERATOR::~MODEL_GENERATOR() = default;

// Aggregate atoms keep their function and inclusive guards at hand; every
// other atom is marked as ordinary.
void MODEL_GENERATOR::describeAtoms() {
    guardsOf_.assign(atomCount_, NO_GUARDS);
    for (GROUND_ATOM atom = 0; atom < atomCount_; ++atom) {
        const ATOM& stored = atomTable.atomOf(atom);
        if (!stored.isAggregate()) continue;
        const AGGREGATE_ATOM& aggregate = stored.aggregate();
        const int32_t lower = aggregate.lowerGuard.integerValue();
        const int32_t upper = aggregate.upperGuard.integerValue();
        guardsOf_[atom] = static_cast<uint32_t>(guards_.size());
        // Strict guards are turned into inclusive integer ones: 3 < f < 10 is stored as 4 and 9,
        // so later comparisons need not know which kind the guard was.
        guards_.push_back({aggregate.functionIndex, aggregate.lowerInclusive ? lower : lower + 1,
                           aggregate.upperInclusive ? upper : upper - 1});
    }
}

// Replaces any earlier assignment and returns to level 0. The list of supported true atoms and its
// marks are reset together, because a mark must be set exactly for the atoms in the list.
void MODEL_GENERATOR::createAssignment(std::span<const COST> cost) {
    assignment_.emplace(atomCount_, cost);
    supportedTrueAtoms_.clear();
    supportedTrueMarks_.assign(atomCount_, 0);
    openAtoms_.clear();
    openLists_.clear();
    selectionTouched_.clear();
    level_ = 0;
    searchStatus_ = SEARCH_CONTINUE;
}

// The order matters: initialise reads atom values, so the assignment must exist, and
// markNonHcfRules needs the head occurrences and rule counters that initialise fills. False means
// that an inconsistency was found before any choice was made.
bool MODEL_GENERATOR::startSearch() {
    createAssignment(initialCost_);
    setUpQueryPruning();
    // These vectors serve only the selection by look-ahead, which expects them to be zero for
    // atoms it has not touched yet.
    if (config_.heuristics) {
        lookedAhead_.assign(atomCount_, 0);
        positiveScores_.assign(atomCount_, 0);
        negativeScores_.assign(atomCount_, 0);
    }
    if (!initialise()) return false;
    markNonHcfRules();
    if (!initialPropagation()) return false;
    markSelectableRules();
    return true;
}

void MODEL_GENERATOR::endSearch() {
    // The trails are undone first, while the assignment and the counters they refer to still
    // exist.
    undoTrails(-1);
    selectable_ = {};
    // nonHcfRules_ holds just the rules whose flag markNonHcfRules changed from 1 to 0, so setting
    // them to 1 restores the configuration's rules without touching those that were 0 from the
    // start.
    for (uint32_t rule : nonHcfRules_)
        config_.rules[rule].hcfSafe = 1;
    nonHcfRules_.clear();
    resetWeakConstraints();
    headOccurrences_.clear();
    posBodyOccurrences_.clear();
    negBodyOccurrences_.clear();
    constraintPosOccurrences_.clear();
    constraintNegOccurrences_.clear();
    occursIn_ = {};
    binaryPartnerStart_ = {};
    binaryPartners_ = {};
    supportCount_ = {};
    supportXor_ = {};
    constraintCounters_ = {};
    binaryConstraint_ = {};
    constraintStart_ = {};
    constraintLiterals_ = {};
    ruleCounters_ = {};
    ruleHeadStart_ = {};
    ruleHeads_ = {};
    ruleBodyStart_ = {};
    ruleBody_ = {};
    elementStart_ = {};
    elementOccurrences_ = {};
    aggregateAtoms_ = {};
    elementsDecided_ = {};
    registeredFunctions_ = {};
    functionRegistered_ = {};
    supportedTrueAtoms_ = {};
    supportedTrueMarks_ = {};
    lookedAhead_ = {};
    positiveScores_ = {};
    negativeScores_ = {};
    nonHcfCyclicAtom_ = {};
    caches_ = {};
    deduced_.clear();
    // Emptying the queues comes before queueing the cyclic hcf components again; the other way
    // round would lose them. This leaves them queued as the constructor does, ready for the next
    // startSearch.
    clearQueues();
    queueCyclicHcfComponents();
    assignment_.reset();
    level_ = 0;
}

// Occurrence lists are split by component only for the unfounded-set check:
// a head entry goes first when the rule has another head atom in the atom's
// component, a positive body entry when the rule has a head atom there.
namespace {

// A negative component number means that the atom belongs to none, so nothing can share it.
// otherHeadAtomsOnly skips the atom itself, which would otherwise match its own component whenever
// it is in the head.
bool sharesComponent(const DEPGRAPH& graph, const GROUND_RULE& rule, GROUND_ATOM atom,
                     bool otherHeadAtomsOnly) {
    const int32_t component = graph.componentOf(atom);
    if (component < 0) return false;
    for (GROUND_ATOM head : rule.head) {
        if (otherHeadAtomsOnly && head == atom) continue;
        if (graph.componentOf(head) == component) return true;
    }
    return false;
}

} // namespace

// First of two passes: entries are counted per atom here and added later during initialisation.
// Each count needs a matching add with the same atom and the same split flag, or the space
// reserved for an atom would not fit its entries. A change to the conditions here must be repeated
// where the entries are added.
void MODEL_GENERATOR::buildOccurrenceLists() {
    OCCURRENCE_LISTS* lists[] = {&headOccurrences_,          &posBodyOccurrences_,
                                 &negBodyOccurrences_,       &constraintPosOccurrences_,
                                 &constraintNegOccurrences_, &weakPosOccurrences_,
                                 &weakNegOccurrences_};
    for (OCCURRENCE_LISTS* list : lists)
        list->startCounting(atomCount_);
    for (const GROUND_RULE& rule : config_.rules) {
        for (GROUND_ATOM atom : rule.head)
            headOccurrences_.count(atom,
                                   gusActive_ && sharesComponent(*depgraph_, rule, atom, true));
        if (!rule.body) continue;
        for (GROUND_LITERAL literal : rule.body->literals) {
            if (literal.negative) {
                negBodyOccurrences_.count(literal.atom, false);
            } else {
                posBodyOccurrences_.count(
                    literal.atom,
                    gusActive_ && sharesComponent(*depgraph_, rule, literal.atom, false));
            }
        }
    }
    for (const GROUND_CONSTRAINT& constraint : config_.constraints) {
        for (GROUND_LITERAL literal : constraint.body.literals)
            (literal.negative ? constraintNegOccurrences_ : constraintPosOccurrences_)
                .count(literal.atom, false);
    }
    for (const GROUND_WEAKCONSTRAINT& weak : config_.weakConstraints) {
        for (GROUND_LITERAL literal : weak.body.literals)
            (literal.negative ? weakNegOccurrences_ : weakPosOccurrences_)
                .count(literal.atom, false);
    }
    for (OCCURRENCE_LISTS* list : lists)
        list->startFilling();
}

// An aggregate atom met in a body: its function's elements become element
// occurrences (once per function) and the atom joins the function's list.
void MODEL_GENERATOR::registerAggregate(GROUND_ATOM atom) {
    // The atom must be an aggregate, since guardsOf_ of an ordinary atom is NO_GUARDS and no index
    // into guards_.
    const uint32_t function = guards_[guardsOf_[atom]].function;
    if (!functionRegistered_[function]) {
        functionRegistered_[function] = 1;
        registeredFunctions_.push_back(function);
    }
    std::vector<GROUND_ATOM>& atoms = aggregateAtoms_[function];
    // An atom can occur in many bodies, so the search keeps it from being listed twice for its
    // function.
    if (std::find(atoms.begin(), atoms.end(), atom) == atoms.end()) atoms.push_back(atom);
}

// Lays out the occurrences of all atoms in one array by counting, summing and filling. If atom 0
// has two elements, atom 1 none and atom 2 one, the counts 0, 2, 0, 1 become the starts 0, 2, 2,
// 3, and atom a owns the range from start a up to start a + 1. It runs after the bodies have been
// read, because registeredFunctions_ must be complete.
void MODEL_GENERATOR::buildElementOccurrences() {
    elementStart_.assign(atomCount_ + 1, 0);
    for (uint32_t function : registeredFunctions_) {
        if (const AGGREGATE_SET* elements = sharedAggregateFunctions[function]->groundSet()) {
            for (const AGGREGATE_ELEMENT& element : *elements)
                ++elementStart_[element.atom + 1];
        }
    }
    for (uint32_t atom = 0; atom < atomCount_; ++atom)
        elementStart_[atom + 1] += elementStart_[atom];
    elementOccurrences_.resize(elementStart_[atomCount_]);
    // A moving copy of the starts gives the next free slot per atom, leaving elementStart_ itself
    // unchanged.
    std::vector<uint32_t> next(elementStart_.begin(), elementStart_.end() - 1);
    for (uint32_t function : registeredFunctions_) {
        if (const AGGREGATE_SET* elements = sharedAggregateFunctions[function]->groundSet()) {
            for (const AGGREGATE_ELEMENT& element : *elements)
                elementOccurrences_[next[element.atom]++] = {function, element.term};
        }
    }
}

// Fills the counters of one body from the current values and enters its literals in the occurrence
// lists. A literal that is true, or positive with a must-be-true atom, changes no counter. So zero
// undefined literals with satisfied still 0 means that the whole body holds, which is also the
// result for an empty body.
void MODEL_GENERATOR::initialiseBodyCounters(const GROUND_BODY& body, int16_t& satisfied,
                                             int16_t& undefPos, int16_t& undefNeg, uint32_t index,
                                             OCCURRENCE_LISTS& positive,
                                             OCCURRENCE_LISTS& negative) {
    satisfied = undefPos = undefNeg = 0;
    for (GROUND_LITERAL literal : body.literals) {
        (literal.negative ? negative : positive).add(literal.atom, index, false);
        if (isAggregate(literal.atom)) registerAggregate(literal.atom);
        const TruthValue v = value(literal.atom);
        if (v == UNDEFINED) {
            ++(literal.negative ? undefNeg : undefPos);
        } else if (literalIsFalse(literal, v)) {
            satisfied = 1;
        }
    }
}

// A constraint of two literals over two distinct atoms, both still
// UNDEFINED, whose atoms fit beside the BINARY_CONSTRAINT bit.
bool MODEL_GENERATOR::isBinary(const GROUND_BODY& body) const {
    // A literal is coded as atom * 2 plus 1 if negative. With atomCount_ below half of
    // BINARY_CONSTRAINT, even the largest code stays under that bit and can share an entry with
    // it.
    if (body.literals.size() != 2 || atomCount_ >= BINARY_CONSTRAINT / 2) return false;
    const GROUND_ATOM a = body.literals[0].atom;
    const GROUND_ATOM b = body.literals[1].atom;
    return a != b && value(a) == UNDEFINED && value(b) == UNDEFINED;
}

// A binary constraint's entries name the partner literal instead of the constraint, so its
// counters are worked out on demand. The copy starts with both literals undefined and takes off
// those whose value has been seen. For "a, not b" with b seen true, undefNeg goes from 1 to 0 and
// satisfied becomes 1, leaving undefPos at 1.
CONSTRAINT_COUNTERS MODEL_GENERATOR::constraintCounters(uint32_t c) const {
    CONSTRAINT_COUNTERS counters = constraintCounters_[c];
    if (!binaryConstraint_[c]) return counters;
    for (uint32_t i = constraintStart_[c]; i < constraintStart_[c + 1]; ++i) {
        const uint32_t literal = constraintLiterals_[i];
        if (assignment_->seenUndefined(literal >> 1)) continue;
        counters.satisfied |= static_cast<int16_t>(seenFalse(literal));
        --((literal & 1) ? counters.undefNeg : counters.undefPos);
    }
    return counters;
}

bool MODEL_GENERATOR::initialise() {
    const size_t functions = sharedAggregateFunctions.size();
    supportCount_.assign(atomCount_, 0);
    supportXor_.assign(atomCount_, 0);
    nonHcfCyclicAtom_.assign(atomCount_, 0);
    // One bit per rule, rounded up to words of 32: 33 rules need two words.
    selectable_.assign((config_.rules.size() + 31) / 32, 0);
    aggregateAtoms_.assign(functions, {});
    elementsDecided_.assign(functions, 0);
    functionRegistered_.assign(functions, 0);
    registeredFunctions_.clear();
    buildOccurrenceLists();
    initialiseWeakConstraints();

    // A conflict is only noted here and the loops go on, so the lists and counters are complete
    // even when false is returned.
    bool consistent = true;
    constraintCounters_.assign(config_.constraints.size(), {});
    binaryConstraint_.assign(config_.constraints.size(), 0);
    constraintStart_.assign(1, 0);
    constraintLiterals_.clear();
    for (uint32_t c = 0; c < config_.constraints.size(); ++c) {
        const GROUND_BODY& body = config_.constraints[c].body;
        const size_t negated = std::count_if(body.literals.begin(), body.literals.end(),
                                             [](GROUND_LITERAL l) { return l.negative; });
        checkCounterRange(0, body.literals.size() - negated, negated);
        CONSTRAINT_COUNTERS& counters = constraintCounters_[c];
        // Both atoms are UNDEFINED in this branch, so the constraint cannot be violated yet and
        // needs no consistency check.
        if (isBinary(body)) {
            binaryConstraint_[c] = 1;
            counters.undefPos = static_cast<int16_t>(2 - negated);
            counters.undefNeg = static_cast<int16_t>(negated);
            for (size_t i = 0; i < 2; ++i) {
                // Each literal's entry holds the other literal, so the partner can be tested
                // without loading the constraint. For atom 3 and "not" atom 5, atom 3 gets code 11
                // in its positive list and atom 5 gets code 6 in its negative list, both with the
                // BINARY_CONSTRAINT bit.
                const GROUND_LITERAL literal = body.literals[i];
                const GROUND_LITERAL other = body.literals[1 - i];
                if (isAggregate(literal.atom)) registerAggregate(literal.atom);
                (literal.negative ? constraintNegOccurrences_ : constraintPosOccurrences_)
                    .add(literal.atom,
                         BINARY_CONSTRAINT | (other.atom * 2 + (other.negative ? 1 : 0)), false);
            }
        } else {
            initialiseBodyCounters(body, counters.satisfied, counters.undefPos, counters.undefNeg,
                                   c, constraintPosOccurrences_, constraintNegOccurrences_);
            // No undefined literal and no false one: the constraint's body holds, so it is
            // violated.
            if (counters.undefPos + counters.undefNeg == 0 && !counters.satisfied)
                consistent = false;
        }
        for (GROUND_LITERAL literal : body.literals)
            constraintLiterals_.push_back(literal.atom * 2 + (literal.negative ? 1 : 0));
        // The literals of constraint c lie between constraintStart_ c and c + 1; the leading 0 and
        // one end per constraint make this work for empty bodies too. The rule heads and bodies
        // below use the same layout.
        constraintStart_.push_back(static_cast<uint32_t>(constraintLiterals_.size()));
    }

    ruleCounters_.assign(config_.rules.size(), {});
    ruleHeadStart_.assign(1, 0);
    ruleHeads_.clear();
    ruleBodyStart_.assign(1, 0);
    ruleBody_.clear();
    for (uint32_t r = 0; r < config_.rules.size(); ++r) {
        const GROUND_RULE& source = config_.rules[r];
        RULE_COUNTERS& rule = ruleCounters_[r];
        rule.hcfSafe = source.hcfSafe;
        ruleHeads_.insert(ruleHeads_.end(), source.head.begin(), source.head.end());
        ruleHeadStart_.push_back(static_cast<uint32_t>(ruleHeads_.size()));
        if (source.body) {
            for (GROUND_LITERAL literal : source.body->literals)
                ruleBody_.push_back(literal.atom * 2 + (literal.negative ? 1 : 0));
        }
        ruleBodyStart_.push_back(static_cast<uint32_t>(ruleBody_.size()));
        size_t negated = 0;
        if (source.body) {
            negated = std::count_if(source.body->literals.begin(), source.body->literals.end(),
                                    [](GROUND_LITERAL l) { return l.negative; });
        }
        checkCounterRange(source.head.size(),
                          source.body ? source.body->literals.size() - negated : 0, negated);
        // Stays true for an empty head, so a rule without head atoms conflicts as soon as its body
        // is true.
        bool headFalse = true;
        for (uint32_t position = 0; position < source.head.size(); ++position) {
            const GROUND_ATOM atom = source.head[position];
            headOccurrences_.add(atom, r,
                                 gusActive_ && sharesComponent(*depgraph_, source, atom, true));
            const TruthValue v = value(atom);
            if (v != FALSE) headFalse = false;
            // Must-be-true head atoms count as undefined as well, and mbtHead tells how many of
            // undefHead they are.
            if (v == UNDEFINED || v == MUST_BE_TRUE) {
                ++rule.undefHead;
                if (v == MUST_BE_TRUE) ++rule.mbtHead;
            } else if (isTrue(v)) {
                // Bit 2 of ruleState records a true head atom. The first one is remembered by
                // position + 1, as 0 means none; a second one resets it to 0, because with two
                // true head atoms the rule supports neither.
                if (rule.ruleState == 0) {
                    rule.ruleState = 2;
                    rule.supportedHead = static_cast<int16_t>(position + 1);
                } else {
                    rule.supportedHead = 0;
                }
            }
        }
        bool bodyTrue = true;
        if (source.body) {
            for (GROUND_LITERAL literal : source.body->literals) {
                const TruthValue v = value(literal.atom);
                if (literal.negative) {
                    negBodyOccurrences_.add(literal.atom, r, false);
                } else {
                    posBodyOccurrences_.add(
                        literal.atom, r,
                        gusActive_ && sharesComponent(*depgraph_, source, literal.atom, false));
                }
                if (isAggregate(literal.atom)) registerAggregate(literal.atom);
                // Unlike in constraints, a positive must-be-true literal still counts as undefined
                // here and keeps the body from being true. mbtPos counts these, so that
                // openLiterals can subtract them again.
                if (v == UNDEFINED || (v == MUST_BE_TRUE && !literal.negative)) {
                    bodyTrue = false;
                    ++(literal.negative ? rule.undefNeg : rule.undefPos);
                    if (v == MUST_BE_TRUE) ++rule.mbtPos;
                } else if (literalIsFalse(literal, v)) {
                    bodyTrue = false;
                    // Bit 1 marks a false body, which ends any support from the rule: with a true
                    // head atom as well, ruleState is 3 and supportedHead 0.
                    rule.ruleState |= 1;
                    rule.supportedHead = 0;
                }
            }
        }
        // A rule with one true head atom and no false body literal supports that atom alone, and a
        // rule with ruleState 0 supports all its head atoms. supportXor_ combines the indices of
        // the supporting rules, so once a single one is left it is that rule's index. With rules 5
        // and 9 it holds 12, and taking out 9 gives 12 ^ 9 = 5.
        if (rule.supportedHead != 0) {
            const GROUND_ATOM supported = source.head[rule.supportedHead - 1];
            ++supportCount_[supported];
            supportXor_[supported] ^= r;
        } else if (rule.ruleState == 0) {
            for (GROUND_ATOM atom : source.head) {
                ++supportCount_[atom];
                supportXor_[atom] ^= r;
            }
        }
        if (headFalse && bodyTrue) consistent = false;
    }
    buildElementOccurrences();
    markOccurrences();
    return consistent;
}

// Summarises the finished occurrence lists as bits per atom and gathers the partners of atoms
// whose positive constraint entries are all binary. It must run after the last entry has been
// added.
void MODEL_GENERATOR::markOccurrences() {
    const std::pair<const OCCURRENCE_LISTS*, OccurrenceBit> lists[] = {
        {&headOccurrences_, IN_HEAD},
        {&posBodyOccurrences_, IN_POS_BODY},
        {&negBodyOccurrences_, IN_NEG_BODY},
        {&constraintPosOccurrences_, IN_CONSTRAINT_POS},
        {&constraintNegOccurrences_, IN_CONSTRAINT_NEG},
        {&weakPosOccurrences_, IN_WEAK_POS},
        {&weakNegOccurrences_, IN_WEAK_NEG}};
    occursIn_.assign(atomCount_, 0);
    binaryPartnerStart_.assign(atomCount_ + 1, 0);
    binaryPartners_.clear();
    for (GROUND_ATOM atom = 0; atom < atomCount_; ++atom) {
        // Written before the test below can skip the atom, so atoms without partners get an empty
        // range.
        binaryPartnerStart_[atom] = static_cast<uint32_t>(binaryPartners_.size());
        for (const auto& [list, bit] : lists) {
            if (!list->of(atom).empty()) occursIn_[atom] |= bit;
        }
        const std::span<const uint32_t> positive = constraintPosOccurrences_.of(atom);
        // all_of is true for an empty list, hence the separate test. An atom with
        // ONLY_BINARY_CONSTRAINT_POS therefore has at least one partner, which
        // undefinedBinaryPartners relies on, since it reads a block before it checks for the end.
        if (positive.empty() || !std::all_of(positive.begin(), positive.end(), [](uint32_t entry) {
                return (entry & BINARY_CONSTRAINT) != 0;
            }))
            continue;
        occursIn_[atom] |= ONLY_BINARY_CONSTRAINT_POS;
        for (uint32_t entry : positive)
            binaryPartners_.push_back(entry & ~BINARY_CONSTRAINT);
        // Padding every list to whole blocks also makes the next one start on a block boundary, so
        // the total size can be tested instead of the list's own. The padding literals add nothing
        // to a count of undefined partners.
        while (binaryPartners_.size() % BINARY_PARTNER_BLOCK != 0)
            binaryPartners_.push_back(ASSIGNMENT::alwaysSeenFalse(atomCount_));
    }
    binaryPartnerStart_[atomCount_] = static_cast<uint32_t>(binaryPartners_.size());
}

void MODEL_GENERATOR::markNonHcfRules() {
    for (uint32_t c = 0; c < depgraph_->componentCount(); ++c) {
        if (!depgraph_->cyclic(c) || depgraph_->hcf(c)) continue;
        for (GROUND_ATOM atom : depgraph_->members(c)) {
            nonHcfCyclicAtom_[atom] = 1;
            for (uint32_t r : headOccurrences_.of(atom)) {
                // Clearing the flag also prevents duplicates: a rule reached through several head
                // atoms is recorded only once, and one that was 0 already is left out, so
                // endSearch will not set it to 1.
                if (!config_.rules[r].hcfSafe) continue;
                config_.rules[r].hcfSafe = 0;
                ruleCounters_[r].hcfSafe = 0;
                nonHcfRules_.push_back(r);
            }
        }
    }
}

// The mark keeps each atom in the list once. lookahead cuts the list back to its old length and
// clears the marks of the atoms it removes, so an atom listed twice could lose its mark while
// still in the list.
void MODEL_GENERATOR::addSupportedTrueAtom(GROUND_ATOM atom) {
    if (supportedTrueMarks_[atom]) return;
    supportedTrueMarks_[atom] = 1;
    supportedTrueAtoms_.push_back(atom);
}

} // namespace qor
