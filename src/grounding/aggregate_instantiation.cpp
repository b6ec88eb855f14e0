#include "grounding/aggregate_instantiation.hpp"

#include "driver/report.hpp"
#include "grounding/index.hpp"
#include "program/aggregate.hpp"
#include "program/predicate.hpp"

#include <algorithm>
#include <iostream>
#include <limits>

namespace qor {

namespace {

// The atom of the aggregate's set: its conjunction is one atom once the
// reader has normalised it.
const LITERAL& setLiteral(const AGGREGATEFUNCTION& function) {
    if (function.conjunction.empty() ||
        function.conjunction.literals().front().atom.isAggregate()) {
        internalError("aggregate set without an ordinary atom");
    }
    return function.conjunction.literals().front();
}

// The inclusive bound a guard stands for under the substitution (a strict
// guard moves one step inwards: `step` is +1 below, -1 above). False when the
// guard is not an integer there.
bool guardValue(TERM guard, bool inclusive, int step, const SUBSTITUTION& substitution,
                int64_t& value) {
    const TERM term = substitution.apply(guard);
    if (!term.isInteger()) return false;
    value = int64_t{term.integerValue()} + (inclusive ? 0 : step);
    return true;
}

[[noreturn]] void guardError(const char* which, const LITERAL& literal) {
    std::cout.flush();
    std::cerr << which << " guard must be an integer in " << literal << '\n';
    exitNow(1);
}

// An undecided aggregate lies within its guards, and both lie within the
// 32-bit range of its bounds; the clamp only keeps the conversion defined.
TERM integerGuard(int64_t value) {
    return TERM::integer(static_cast<int32_t>(std::clamp<int64_t>(
        value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max())));
}

} // namespace

AggregateTruth AGGREGATE_INSTANTIATION::evaluate(GROUNDING_STATE& state, uint32_t position,
                                                 const LITERAL& literal,
                                                 SUBSTITUTION& substitution) {
    if (position >= slots_.size()) slots_.resize(position + 1);
    SLOT& slot = slots_[position];
    slot.literal = &literal;
    slot.interned = NO_GROUND_ATOM;
    // The scratch object only carries bounds and elements, so one object per
    // position serves every literal of the same function there.
    const int32_t code = literal.atom.aggregate().fn().code;
    if (!slot.function || slot.function->code != code) {
        slot.function.reset(AGGREGATEFUNCTION::create(code, {}, BODY()));
        if (!slot.function) internalError("aggregate function without class");
    }
    groundAggregate(state, slot, substitution);
    return evaluateAggregate(state, slot, substitution);
}

void AGGREGATE_INSTANTIATION::groundAggregate(GROUNDING_STATE& state, SLOT& slot,
                                              SUBSTITUTION& substitution) {
    const LITERAL& literal = *slot.literal;
    const AGGREGATE_ATOM& record = literal.atom.aggregate();
    AGGREGATEFUNCTION& function = *slot.function;
    function.reset();
    if (function.set) function.set->clear();
    slot.anyTrue = false;

    // Checked before the set is looked at, also when it is empty: a guard
    // that is not an integer can be compared with no value.
    if (!record.assignment) {
        if (!guardValue(record.lowerGuard, record.lowerInclusive, +1, substitution, slot.lower)) {
            guardError("Lower", literal);
        }
        if (!guardValue(record.upperGuard, record.upperInclusive, -1, substitution, slot.upper)) {
            guardError("Upper", literal);
        }
    }

    const ATOM& atom = setLiteral(record.fn()).atom;
    const auto pattern = atom.arguments();
    slot.inner.resize(pattern.size());
    uint64_t bound = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        slot.inner[i] = substitution.apply(pattern[i]);
        if (pattern[i].isVariable() && !slot.inner[i].isVariable())
            bound |= uint64_t{1} << pattern[i].value;
    }

    const uint32_t predicate = atom.predicate();
    if (state.countI[predicate] > 0) {
        EXTENSION& extension = state.extension(predicate);
        const bool edb = GROUNDING_STATE::isEdb(predicate);
        // The set's predicate is complete: its atoms are facts, or true or
        // undefined in I.
        const int32_t position =
            pattern.empty() ? -1 : choosePosition(atom, bound, state.selectivity, &extension);
        INDEX_TYPE* index = nullptr;
        if (position >= 0) {
            index = &state.indices.ensureIndex(extension, static_cast<uint32_t>(position), edb,
                                               !edb && !state.complete[predicate]);
        }
        const ExtensionPart edbParts[] = {PART_FACTS};
        const ExtensionPart idbParts[] = {PART_I_POSITIVE, PART_I_UNDEFINED};
        const std::span<const ExtensionPart> parts = edb ? std::span<const ExtensionPart>(edbParts)
                                                         : std::span<const ExtensionPart>(idbParts);
        for (const ExtensionPart part : parts) {
            const std::span<const uint32_t> ids =
                index ? index->lookup(static_cast<uint32_t>(position), slot.inner[position],
                                      part != PART_I_UNDEFINED)
                      : extension.ordered(part);
            const uint8_t partBit = stateOf(part);
            for (const uint32_t id : ids) {
                // Lists may still hold ids that left the part.
                if (!extension.has(id, partBit)) continue;
                const auto arguments = extension.arguments(id);
                bool matches = true;
                for (size_t i = 0; matches && i < pattern.size(); ++i) {
                    const TERM term = pattern[i];
                    if (term.isVariable() && !substitution.bound(term.value)) {
                        substitution.slots[term.value] = arguments[i];
                        bindings_.push_back(term.value);
                    } else {
                        matches = substitution.apply(term) == arguments[i];
                    }
                }
                if (matches)
                    addElement(slot, extension, id, part != PART_I_UNDEFINED, substitution);
                for (const uint32_t variable : bindings_)
                    substitution.slots[variable] = TERM();
                bindings_.clear();
            }
        }
    }
    function.finish();
}

void AGGREGATE_INSTANTIATION::addElement(SLOT& slot, EXTENSION& extension, uint32_t id, bool isTrue,
                                         const SUBSTITUTION& substitution) {
    AGGREGATEFUNCTION& function = *slot.function;
    const std::vector<TERM>& aggregated = slot.literal->atom.aggregate().fn().variables;
    const TERM value = aggregated.empty() ? TERM() : substitution.apply(aggregated.front());
    if (isTrue) {
        slot.anyTrue = true;
        function.decide(value, true);
    } else {
        if (!function.set) function.set = std::make_unique<AGGREGATE_SET>();
        function.set->insert({value, extension.groundAtom(id)});
    }
    function.addPossible(value);
}

AggregateTruth AGGREGATE_INSTANTIATION::evaluateAggregate(GROUNDING_STATE& state, SLOT& slot,
                                                          SUBSTITUTION& substitution) const {
    const LITERAL& literal = *slot.literal;
    const AGGREGATE_ATOM& record = literal.atom.aggregate();
    const AGGREGATEFUNCTION& function = *slot.function;
    // A function undefined on an empty set satisfies no guards: the
    // aggregate is false, so a positive literal fails and a negated one holds.
    if (function.hasNoValue()) return AGGREGATE_FALSE;

    if (record.assignment) {
        const TERM variable = record.lowerGuard;
        // Only a positive literal binds (safety binds the variable of a
        // negated one elsewhere).
        if (!literal.negative && variable.isVariable() && !substitution.bound(variable.value)) {
            // The value is only fixed when no element can still change.
            if (!state.noUndefined[setLiteral(record.fn()).atom.predicate()]) {
                std::cout.flush();
                std::cerr << "Aggregate function cannot be applied on disjunctive or unstratified "
                             "predicates, if it is used in an assignment with an unbounded "
                             "variable.\n";
                state.status = STATUS_ERROR;
                return AGGREGATE_ERROR;
            }
            substitution.slots[variable.value] = TERM::integer(function.lowerBound);
            slot.lower = slot.upper = function.lowerBound;
            return AGGREGATE_TRUE;
        }
        // Bound elsewhere: the guards are compared as in any aggregate; a
        // value that is not an integer is never the aggregate's value.
        if (!guardValue(record.lowerGuard, record.lowerInclusive, +1, substitution, slot.lower) ||
            !guardValue(record.upperGuard, record.upperInclusive, -1, substitution, slot.upper)) {
            return AGGREGATE_FALSE;
        }
    }

    const int64_t lo = slot.lower;
    const int64_t hi = slot.upper;
    const int64_t min = function.lowerBound;
    const int64_t max = function.upperBound;
    if (hi < lo || max < lo || hi < min) return AGGREGATE_FALSE;
    // A #min or #max without a true element is undefined once its undecided
    // elements turn out false, and then no guard holds: it is not decided
    // true yet whatever its bounds.
    const bool mayLoseValue =
        !slot.anyTrue && (function.code == AGGREGATE_MIN || function.code == AGGREGATE_MAX);
    if (lo <= min && max <= hi && !mayLoseValue) return AGGREGATE_TRUE;
    return AGGREGATE_UNDECIDED;
}

GROUND_ATOM AGGREGATE_INSTANTIATION::intern(GROUNDING_STATE&, uint32_t position) {
    SLOT& slot = slots_[position];
    // Several solutions of the rest of the body share one evaluation.
    if (slot.interned != NO_GROUND_ATOM) return slot.interned;
    const LITERAL& literal = *slot.literal;
    const AGGREGATE_ATOM& source = literal.atom.aggregate();
    const AGGREGATEFUNCTION& nonGround = source.fn();

    // The ground function: the scratch's class, bounds and extra fields, its
    // elements (moved, the scratch is refilled by the next evaluation), and
    // the set's atom under the substitution of the evaluation.
    std::unique_ptr<AGGREGATE_SET> elements = std::move(slot.function->set);
    std::unique_ptr<AGGREGATEFUNCTION> function(slot.function->clone());
    if (elements && !elements->empty()) function->set = std::move(elements);
    function->variables = nonGround.variables;
    const LITERAL& pattern = setLiteral(nonGround);
    function->conjunction.add(
        LITERAL{ATOM(pattern.atom.predicate(), slot.inner), pattern.negative});

    auto* record = new AGGREGATE_ATOM;
    record->function = std::move(function);
    record->lowerGuard = integerGuard(slot.lower);
    record->upperGuard = integerGuard(slot.upper);
    record->assignment = source.assignment;
    ATOM atom(predicateTable.name(literal.atom.predicate()), record);
    slot.interned = internAggregate(atom);
    return slot.interned;
}

} // namespace qor
