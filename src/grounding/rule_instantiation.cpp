/*
 * Grounds one statement at a time by a backtracking join over its ordered body. The literals are
 * described first, then given a role (I, Delta or both) and a size, then ordered, and each ordered
 * literal is compiled into a level with argument operations, extension parts and perhaps an index.
 * The join walks the levels depth first, with its bindings in one shared substitution, and calls
 * emit() at a solution. The steps depend on this order, since levels hold positions in literals_
 * and ops_. A status other than STATUS_OK ends the join and the remaining variants.
 */
#include "grounding/rule_instantiation.hpp"

#include "driver/report.hpp"
#include "program/aggregate.hpp"
#include "program/predicate.hpp"

#include <bit>

namespace qor {

namespace {

// Variable sets are 64-bit masks, so a variable number must be below 64; a larger shift is
// undefined. Variable 3 gives 8.
uint64_t bitOf(uint32_t variable) {
    return uint64_t{1} << variable;
}

// The atom inside an aggregate's conjunction (innermost for a nested one).
const ATOM* innerAtom(const ATOM& atom) {
    const ATOM* inner = &atom;
    while (inner->isAggregate()) {
        const BODY& conjunction = inner->aggregate().fn().conjunction;
        // With an empty conjunction there is nothing to descend into, and the aggregate atom
        // itself is returned. Otherwise only the first literal of the conjunction is followed.
        if (conjunction.empty()) break;
        inner = &conjunction.literals().front().atom;
    }
    return inner;
}

// The guard variables and the variables the inner atom shares with the rest
// of the rule (all of its variables that are not aggregated).
uint64_t aggregateVariables(const ATOM& atom, const ATOM& inner) {
    const AGGREGATE_ATOM& record = atom.aggregate();
    uint64_t variables = variablesOf(inner.arguments()) & ~variablesOf(record.fn().variables);
    if (record.lowerGuard.isVariable()) variables |= bitOf(record.lowerGuard.value);
    if (record.upperGuard.isVariable()) variables |= bitOf(record.upperGuard.value);
    return variables;
}

} // namespace

// Fills literals_ in body order and sizes the per-literal results. The descriptions keep pointers
// into the body, so the statement must outlive the call that grounds it. A null body leaves
// literals_ empty, which the join treats as one solution.
void RULE_INSTANTIATION::describe(const BODY* body) {
    literals_.clear();
    if (body) {
        for (const LITERAL& literal : body->literals()) {
            BODY_LITERAL& described = literals_.emplace_back();
            described.literal = &literal;
            described.negative = literal.negative;
            if (literal.atom.isAggregate()) {
                described.kind = LITERAL_AGGREGATE;
                described.atom = innerAtom(literal.atom);
                described.variables = aggregateVariables(literal.atom, *described.atom);
                const AGGREGATE_ATOM& record = literal.atom.aggregate();
                // Only an assignment aggregate with a variable as lower guard can bind that
                // variable; compileLevels() reads it from here.
                if (record.assignment && record.lowerGuard.isVariable()) {
                    described.assignment = static_cast<int32_t>(record.lowerGuard.value);
                }
            } else {
                described.kind = literal.atom.isBuiltin() ? LITERAL_BUILTIN : LITERAL_ORDINARY;
                described.atom = &literal.atom;
                described.variables = variablesOf(literal.atom.arguments());
            }
            described.predicate = described.atom->predicate();
            if (described.kind == LITERAL_BUILTIN) {
                if (isArithmeticBuiltin(described.predicate) && state_.maxInt < 0) {
                    internalError("#maxint undefined");
                }
                // A builtin has no extension, so the EDB and completeness lookups below are
                // skipped for it.
                continue;
            }
            described.edb = GROUNDING_STATE::isEdb(described.predicate);
            // Recursive means that the predicate can still gain atoms in this component. Negated
            // literals and aggregates are not counted, so they never take the Delta role.
            described.recursive = described.kind == LITERAL_ORDINARY && !described.negative &&
                                  !described.edb && !state_.complete[described.predicate];
        }
    }
    const size_t count = literals_.size();
    // Both arrays are indexed by position in the body, not by level, so they stay valid when a
    // later variant reorders the literals.
    matched_.assign(count, EXTENSION::NONE);
    aggregateTruth_.assign(count, AGGREGATE_UNDECIDED);
}

// evaluateAggregate() calls through state_.aggregates without testing it, so this has to run
// before the join.
void RULE_INSTANTIATION::checkAggregates() const {
    for (const BODY_LITERAL& literal : literals_) {
        if (literal.kind == LITERAL_AGGREGATE && !state_.aggregates) {
            internalError("aggregate instantiation not available");
        }
    }
}

// Collects the variables whose values tell two ground instances apart; compileLevels() turns them
// into the last level worth resuming after a solution. For a(X) :- e(X), f(Y) with e and f defined
// by facts, only X is relevant, so one Y per X is enough.
uint64_t RULE_INSTANTIATION::relevantVariables(const std::vector<ATOM>* head,
                                               bool everyVariable) const {
    uint64_t relevant = 0;
    if (head) {
        for (const ATOM& atom : *head)
            relevant |= variablesOf(atom.arguments());
    }
    for (const BODY_LITERAL& literal : literals_) {
        // Only literals that can stay in the ground body tell instances apart.
        const bool undecided =
            literal.kind != LITERAL_BUILTIN && !literal.edb &&
            (!state_.complete[literal.predicate] || !state_.noUndefined[literal.predicate]);
        if (everyVariable || undecided) relevant |= literal.variables;
    }
    return relevant;
}

// Selectivities of predicates that are not complete may rest on a smaller extension than the
// present one, so they are dropped before positions are chosen for this statement.
void RULE_INSTANTIATION::resetGrowingSelectivity() {
    for (const BODY_LITERAL& literal : literals_) {
        if (literal.kind == LITERAL_ORDINARY && !literal.edb &&
            !state_.complete[literal.predicate]) {
            state_.selectivity.reset(literal.predicate);
        }
    }
}

double RULE_INSTANTIATION::sizeOf(const BODY_LITERAL& literal) const {
    switch (literal.kind) {
    case LITERAL_BUILTIN:
        return 1;
    case LITERAL_AGGREGATE:
        return static_cast<double>(UINT32_MAX);
    default:
        break;
    }
    const uint32_t p = literal.predicate;
    if (literal.edb) return state_.countI[p];
    switch (literal.role) {
    case ROLE_DELTA:
        return state_.countDelta[p];
    case ROLE_I_DELTA:
        return static_cast<double>(state_.countI[p]) + state_.countDelta[p];
    default:
        return state_.countI[p];
    }
}

// A positive literal without candidates makes the whole body false, so the join can be skipped. A
// negated literal is left out because an empty extension makes it true.
bool RULE_INSTANTIATION::hasEmptyLiteral() const {
    for (const BODY_LITERAL& literal : literals_) {
        if (literal.kind == LITERAL_ORDINARY && !literal.negative && literal.size == 0) return true;
    }
    return false;
}

void RULE_INSTANTIATION::instantiateRule(const RULE& rule, uint32_t number, bool exitRule,
                                         uint32_t iteration) {
    statement_ = STATEMENT_RULE;
    rule_ = &rule;
    number_ = number;
    describe(rule.body());
    checkAggregates();
    resetGrowingSelectivity();
    relevant_ = relevantVariables(&rule.head(), false);

    bool anyRecursive = false;
    for (const BODY_LITERAL& literal : literals_)
        anyRecursive = anyRecursive || literal.recursive;
    if (exitRule || iteration == 0 || !state_.semiNaive || !anyRecursive) {
        for (BODY_LITERAL& literal : literals_) {
            literal.role = literal.recursive && !exitRule ? ROLE_I_DELTA : ROLE_I;
            literal.size = sizeOf(literal);
        }
        if (!hasEmptyLiteral()) runVariant(true, 0);
        return;
    }
    // Semi-naive variants: recursive literal j takes Delta, the recursive
    // literals before it I, those after it I and Delta; every instance that
    // uses an atom of Delta comes from exactly one variant.
    bool fresh = true;
    for (uint32_t j = 0; j < literals_.size(); ++j) {
        if (!literals_[j].recursive) continue;
        // Without new atoms this literal has no variant of its own. `fresh` is untouched, so the
        // first variant that does run still builds the order from scratch.
        if (state_.countDelta[literals_[j].predicate] == 0) continue;
        for (uint32_t i = 0; i < literals_.size(); ++i) {
            BODY_LITERAL& literal = literals_[i];
            literal.role = !literal.recursive ? ROLE_I
                           : i < j            ? ROLE_I
                           : i == j           ? ROLE_DELTA
                                              : ROLE_I_DELTA;
            literal.size = sizeOf(literal);
        }
        // An empty literal other than the Delta literal empties this and
        // every later variant.
        if (hasEmptyLiteral()) return;
        if (!runVariant(fresh, j)) return;
        fresh = false;
    }
}

void RULE_INSTANTIATION::instantiateConstraint(const CONSTRAINT& constraint, uint32_t number) {
    statement_ = STATEMENT_CONSTRAINT;
    constraint_ = &constraint;
    number_ = number;
    describe(&constraint.body);
    checkAggregates();
    resetGrowingSelectivity();
    relevant_ = relevantVariables(nullptr, false);
    for (BODY_LITERAL& literal : literals_) {
        literal.role = ROLE_I;
        literal.size = sizeOf(literal);
    }
    if (!hasEmptyLiteral()) runVariant(true, 0);
}

void RULE_INSTANTIATION::instantiateWeakConstraint(const WEAKCONSTRAINT& weak) {
    statement_ = STATEMENT_WEAK;
    weak_ = &weak;
    describe(&weak.body);
    checkAggregates();
    resetGrowingSelectivity();
    // Every substitution is an instance of its own: each violation counts.
    relevant_ = relevantVariables(nullptr, true);
    for (BODY_LITERAL& literal : literals_) {
        literal.role = ROLE_I;
        literal.size = sizeOf(literal);
    }
    if (!hasEmptyLiteral()) runVariant(true, 0);
}

// Orders the body, compiles it and runs the join for the roles and sizes set by the caller. Levels
// are compiled again for each variant because both the order and the extension parts depend on the
// roles.
bool RULE_INSTANTIATION::runVariant(bool fresh, uint32_t deltaLiteral) {
    if (fresh) {
        order_.start(literals_, state_.ordering);
    } else {
        order_.reinsert(deltaLiteral, literals_[deltaLiteral].size);
    }
    // No usable order could be completed for this body, so grounding stops with an error instead
    // of joining.
    if (!order_.finish(state_, literals_)) {
        state_.status = STATUS_ERROR;
        return false;
    }
    compileLevels();
    join();
    return state_.status == STATUS_OK;
}

// ---- Compiling the ordered body ----------------------------------------------------

void RULE_INSTANTIATION::compileArguments(LEVEL& level, const ATOM& atom, uint64_t bound) {
    level.opsBegin = static_cast<uint32_t>(ops_.size());
    const auto arguments = atom.arguments();
    for (uint32_t position = 0; position < arguments.size(); ++position) {
        const TERM term = arguments[position];
        if (!term.isVariable()) {
            ops_.push_back({OP_CONSTANT, position, term});
        } else if ((bound >> term.value) & 1) {
            ops_.push_back({OP_VARIABLE, position, term});
        } else {
            // A variable repeated inside the literal is compared from its
            // second occurrence on.
            ops_.push_back({OP_BIND, position, term});
            bound |= bitOf(term.value);
        }
    }
    level.opsEnd = static_cast<uint32_t>(ops_.size());
}

// Sets up the candidate lists of a positive literal: facts for an EDB predicate, otherwise the
// parts its role allows. ROLE_I uses two parts and ROLE_I_DELTA four, which fills the arrays of
// the level.
void RULE_INSTANTIATION::compilePositive(LEVEL& level, const BODY_LITERAL& literal,
                                         uint64_t bound) {
    level.kind = LEVEL_POSITIVE;
    EXTENSION& extension = state_.extension(literal.predicate);
    level.extension = &extension;
    compileArguments(level, *literal.atom, bound);
    level.newVars = literal.variables & ~bound;
    // With nothing left to bind, at most one atom can match, and membership() finds it without a
    // scan. This covers literals without arguments too.
    level.fullyBound = level.newVars == 0;
    level.partCount = 0;
    const auto addPart = [&](ExtensionPart part, uint8_t skip) {
        level.parts[level.partCount] = part;
        level.skip[level.partCount] = skip;
        ++level.partCount;
    };
    // An atom undefined in I and true in Delta is offered once: as a Delta
    // atom to a literal that matches in Delta (or in I and Delta), not at
    // all to one that matches in I only.
    if (literal.edb) {
        addPart(PART_FACTS, 0);
    } else {
        if (literal.role & ROLE_I) {
            addPart(PART_I_POSITIVE, 0);
            addPart(PART_I_UNDEFINED, literal.role == ROLE_I ? STATE_DELTA_POSITIVE : 0);
        }
        if (literal.role & ROLE_DELTA) {
            addPart(PART_DELTA_POSITIVE, literal.role == ROLE_I_DELTA ? STATE_I_UNDEFINED : 0);
            addPart(PART_DELTA_UNDEFINED, 0);
        }
    }
    if (literal.atom->arguments().empty()) return;
    const int32_t position = choosePosition(*literal.atom, bound, state_.selectivity, &extension);
    // A membership test needs no index.
    if (position < 0 || level.fullyBound) return;
    // A complete predicate gains no more atoms, so its index needs no Delta tables; openPart()
    // asks the index before using them.
    const bool usesDelta = !literal.edb && !state_.complete[literal.predicate];
    level.index = &state_.indices.ensureIndex(extension, static_cast<uint32_t>(position),
                                              literal.edb, usesDelta);
    level.indexPosition = position;
}

// Builds one level per ordered literal, carrying the set of bound variables from left to right. A
// variable is thus new at exactly one level, which unbinding and backjumping rely on.
void RULE_INSTANTIATION::compileLevels() {
    const std::span<const uint32_t> order = order_.order();
    levels_.resize(order.size());
    ops_.clear();
    uint64_t bound = 0;
    lastRelevantLevel_ = -1;
    for (uint32_t k = 0; k < order.size(); ++k) {
        LEVEL& level = levels_[k];
        const BODY_LITERAL& literal = literals_[order[k]];
        level.literal = order[k];
        // levels_ is reused between statements, so the fields are reset by hand; a leftover index
        // or newVars would act on the wrong literal.
        level.inputVars = literal.variables & bound;
        level.newVars = 0;
        level.fullyBound = false;
        level.extension = nullptr;
        level.index = nullptr;
        level.indexPosition = -1;
        level.opsBegin = level.opsEnd = static_cast<uint32_t>(ops_.size());
        switch (literal.kind) {
        case LITERAL_ORDINARY:
            if (!literal.negative) {
                compilePositive(level, literal, bound);
            } else {
                level.kind = LEVEL_NEGATIVE;
                level.extension = &state_.extension(literal.predicate);
                compileArguments(level, *literal.atom, bound);
            }
            break;
        case LITERAL_BUILTIN:
            level.kind = LEVEL_BUILTIN;
            level.builtin.prepare(*literal.atom, bound, state_.maxInt);
            level.newVars = literal.variables & ~bound;
            break;
        case LITERAL_AGGREGATE: {
            level.kind = LEVEL_AGGREGATE;
            // A negated aggregate binds nothing, and neither does an assignment whose variable
            // already has a value, which is then only tested.
            if (!literal.negative && literal.assignment >= 0) {
                level.newVars = bitOf(static_cast<uint32_t>(literal.assignment)) & ~bound;
            }
            // The index the aggregate grounding enumerates the inner atom by.
            if (!literal.atom->arguments().empty()) {
                EXTENSION& extension = state_.extension(literal.predicate);
                const int32_t position =
                    choosePosition(*literal.atom, bound, state_.selectivity, &extension);
                if (position >= 0) {
                    state_.indices.ensureIndex(extension, static_cast<uint32_t>(position),
                                               literal.edb,
                                               !literal.edb && !state_.complete[literal.predicate]);
                }
            }
            break;
        }
        }
        bound |= level.newVars;
        // For the order e(X), f(Y) with only X relevant this stays 0; for f(Y), e(X) it becomes 1.
        // It stays -1 when no relevant variable is bound, and then one solution is enough.
        if (level.newVars & relevant_) lastRelevantLevel_ = static_cast<int32_t>(k);
    }
}

// ---- Matching -----------------------------------------------------------------------

std::span<const TERM> RULE_INSTANTIATION::resolve(const LEVEL& level) {
    // Builds the arguments in scratch_, which the next call overwrites. Positions still to be
    // bound yield whatever their slot holds, so a caller may read only constant or bound
    // positions.
    scratch_.resize(level.opsEnd - level.opsBegin);
    for (uint32_t op = level.opsBegin; op < level.opsEnd; ++op) {
        const ARG_OP& argument = ops_[op];
        scratch_[argument.position] =
            argument.kind == OP_CONSTANT ? argument.term : substitution_.slots[argument.term.value];
    }
    return scratch_;
}

// Compares a stored atom with the literal and binds new variables on the way. A mismatch can leave
// some of them set; the next candidate overwrites them, or unbind() clears them once the level
// runs out.
bool RULE_INSTANTIATION::matches(const LEVEL& level, uint32_t id) {
    const TERM* arguments = level.extension->arguments(id).data();
    for (uint32_t op = level.opsBegin; op < level.opsEnd; ++op) {
        const ARG_OP& argument = ops_[op];
        const TERM value = arguments[argument.position];
        switch (argument.kind) {
        case OP_CONSTANT:
            if (!(value == argument.term)) return false;
            break;
        case OP_VARIABLE:
            if (!(value == substitution_.slots[argument.term.value])) return false;
            break;
        case OP_BIND:
            // Written at once, because a later OP_VARIABLE of the same literal may read it: for
            // p(X,X) the second argument is compared with the first.
            substitution_.slots[argument.term.value] = value;
            break;
        }
    }
    return true;
}

// Points the cursor at the candidates of the current part. An index only narrows the list, as
// matches() still checks every argument, so falling back to the full list changes the cost and not
// the result.
bool RULE_INSTANTIATION::openPart(LEVEL& level) {
    const ExtensionPart part = level.parts[level.part];
    std::span<const uint32_t> ids;
    if (level.index) {
        const uint32_t position = static_cast<uint32_t>(level.indexPosition);
        const TERM key = resolve(level)[position];
        switch (part) {
        case PART_FACTS:
        case PART_I_POSITIVE:
            ids = level.index->lookup(position, key, true);
            break;
        case PART_I_UNDEFINED:
            ids = level.index->lookup(position, key, false);
            break;
        default:
            if (level.index->hasDeltaTables()) {
                ids = static_cast<INDEX_ON_I_DELTANF*>(level.index)
                          ->lookupDelta(position, key, part == PART_DELTA_POSITIVE);
            } else {
                ids = level.extension->ordered(part);
            }
        }
    } else {
        ids = level.extension->ordered(part);
    }
    // These are raw pointers into a list owned by the index or the extension, so they hold only
    // while that list stays in place.
    level.cursor = ids.data();
    level.end = ids.data() + ids.size();
    return true;
}

// Looks up the one possible atom and applies the same part and skip bits as a scan would, so a
// fully bound literal accepts exactly the atoms a scan accepts.
bool RULE_INSTANTIATION::membership(LEVEL& level) {
    const uint32_t id = level.extension->find(resolve(level));
    if (id == EXTENSION::NONE) return false;
    const uint8_t state = level.extension->state(id);
    for (uint8_t p = 0; p < level.partCount; ++p) {
        if ((state & stateOf(level.parts[p])) && !(state & level.skip[p])) {
            matched_[level.literal] = id;
            return true;
        }
    }
    return false;
}

// A negated literal fails only when its atom is already true. An unknown atom and an undefined one
// both pass, and matched_ keeps the id, or NONE, to tell them apart.
bool RULE_INSTANTIATION::negatedHolds(LEVEL& level) {
    const uint32_t id = level.extension->find(resolve(level));
    matched_[level.literal] = id;
    if (id == EXTENSION::NONE) return true;
    const uint8_t trueBits =
        literals_[level.literal].edb ? STATE_FACT : STATE_I_POSITIVE | STATE_DELTA_POSITIVE;
    return !level.extension->has(id, trueBits);
}

// An aggregate gives at most one solution each time its level is entered, so the second request
// fails without another evaluation.
bool RULE_INSTANTIATION::evaluateAggregate(LEVEL& level, bool first) {
    if (!first) return false;
    const BODY_LITERAL& literal = literals_[level.literal];
    const AggregateTruth truth =
        state_.aggregates->evaluate(state_, level.literal, *literal.literal, substitution_);
    aggregateTruth_[level.literal] = truth;
    if (truth == AGGREGATE_ERROR) return false;
    // An undecided aggregate passes with either sign; only a definite value against the literal
    // rejects it. The truth value stays in aggregateTruth_.
    return literal.negative ? truth != AGGREGATE_TRUE : truth != AGGREGATE_FALSE;
}

bool RULE_INSTANTIATION::firstCandidate(LEVEL& level) {
    switch (level.kind) {
    case LEVEL_POSITIVE:
        if (level.fullyBound) {
            // Marks the parts as used up, so that nextCandidate() fails instead of scanning after
            // the membership test.
            level.part = level.partCount;
            level.cursor = level.end = nullptr;
            return membership(level);
        }
        level.part = 0;
        openPart(level);
        return nextCandidate(level);
    case LEVEL_NEGATIVE:
        return negatedHolds(level);
    case LEVEL_BUILTIN:
        return level.builtin.first(substitution_);
    default:
        return evaluateAggregate(level, true);
    }
}

bool RULE_INSTANTIATION::nextCandidate(LEVEL& level) {
    switch (level.kind) {
    case LEVEL_POSITIVE:
        break;
    case LEVEL_BUILTIN:
        return level.builtin.next(substitution_);
    case LEVEL_AGGREGATE:
        return evaluateAggregate(level, false);
    default:
        return false;
    }
    if (level.part >= level.partCount) return false;
    EXTENSION& extension = *level.extension;
    while (true) {
        const uint8_t partBit = stateOf(level.parts[level.part]);
        const uint8_t skip = level.skip[level.part];
        while (level.cursor != level.end) {
            const uint32_t id = *level.cursor++;
            const uint8_t state = extension.state(id);
            // The state is read when the candidate is taken, so a listed atom that lacks the bit
            // of this part, or has an excluding bit, is passed over.
            if (!(state & partBit) || (state & skip)) continue;
            if (matches(level, id)) {
                matched_[level.literal] = id;
                return true;
            }
        }
        // Moving on inside the loop also steps over empty parts. When the last one is done, `part`
        // equals partCount and further calls fail at the test above.
        if (++level.part >= level.partCount) return false;
        openPart(level);
    }
}

void RULE_INSTANTIATION::unbind(const LEVEL& level) {
    // Clearing the lowest set bit on each turn visits only the variables of this level: a mask of
    // 10 resets slots 1 and 3.
    for (uint64_t rest = level.newVars; rest; rest &= rest - 1)
        substitution_.slots[std::countr_zero(rest)] = TERM();
}

void RULE_INSTANTIATION::join() {
    // A join can end with bindings left in place (after the only solution
    // that matters, or a failure with no level to resume at); the next
    // statement must start from an empty substitution, or its aggregates
    // would see those bindings as bound variables of their sets.
    substitution_.clear();
    // An empty body holds once, so the statement is emitted without any matching.
    const size_t count = levels_.size();
    if (count == 0) {
        emit();
        return;
    }
    size_t k = 0;
    levels_[0].conflict = 0;
    levels_[0].hadSolution = false;
    bool fresh = true;
    while (true) {
        LEVEL& level = levels_[k];
        const bool found = fresh ? firstCandidate(level) : nextCandidate(level);
        // Tested before `found` is used, because an error also reports no candidate and would
        // otherwise be handled as a plain mismatch.
        if (state_.status != STATUS_OK) return;
        if (found) {
            if (k + 1 < count) {
                ++k;
                levels_[k].conflict = 0;
                levels_[k].hadSolution = false;
                fresh = true;
                continue;
            }
            emit();
            if (state_.status != STATUS_OK) return;
            // Marks all levels, because skipping back over one that led to a solution could lose
            // other solutions. Entering a level again clears its mark.
            for (LEVEL& each : levels_)
                each.hadSolution = true;
            // Literals after the last one binding a relevant variable can
            // only repeat this instance.
            if (lastRelevantLevel_ < 0) return;
            // The target keeps its own bindings and moves to its next candidate, which overwrites
            // them; only the levels after it are cleared.
            const auto target = static_cast<size_t>(lastRelevantLevel_);
            for (size_t j = k; j > target; --j)
                unbind(levels_[j]);
            k = target;
            fresh = false;
            continue;
        }
        unbind(level);
        // After a solution below it, a level gives way to the one before;
        // otherwise the failure only depends on the variables in its conflict
        // set, and matching resumes at the latest literal binding one of them.
        int64_t target = static_cast<int64_t>(k) - 1;
        if (!level.hadSolution) {
            // With p(X), q(Y), r(X) in this order, a failing r depends on X alone. The search
            // passes q, which binds only Y, and resumes at p, so the other values of Y are not
            // tried for this X.
            const uint64_t conflict = level.conflict | level.inputVars;
            while (target >= 0 && !(levels_[static_cast<size_t>(target)].newVars & conflict))
                --target;
            if (target >= 0) {
                LEVEL& resumed = levels_[static_cast<size_t>(target)];
                // The resumed level inherits the causes it does not bind itself. If it runs out as
                // well, the jump from there still stops at a level that could repair the failure
                // below.
                resumed.conflict |= conflict & ~resumed.newVars;
            }
        }
        if (target < 0) return;
        // The skipped levels must be cleared as well, or their old values would remain in the
        // substitution while earlier levels match again.
        for (size_t j = k - 1; j > static_cast<size_t>(target); --j)
            unbind(levels_[j]);
        k = static_cast<size_t>(target);
        fresh = false;
    }
}

} // namespace qor
