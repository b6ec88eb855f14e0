// Aggregates in the search: the bounds of a ground aggregate function follow
// the decisions of its element atoms (each change logged on the aggregate
// trail), every aggregate atom over the function is compared with its guards
// after each change, and an aggregate atom that must be true or false forces
// the element atoms that decide it.
#include "search/model_generator.hpp"

#include <algorithm>
#include <limits>

namespace qor {

namespace {

constexpr int32_t SMALLEST = std::numeric_limits<int32_t>::min();
constexpr int32_t LARGEST = std::numeric_limits<int32_t>::max();

const AGGREGATE_SET EMPTY_SET;

const AGGREGATE_SET& elementsOf(const AGGREGATEFUNCTION& function) {
    const AGGREGATE_SET* elements = function.groundSet();
    return elements ? *elements : EMPTY_SET;
}

int32_t valueOf(const AGGREGATE_ELEMENT& element) {
    return element.term.integerValue();
}

bool isExtreme(const AGGREGATEFUNCTION& function) {
    return function.code == AGGREGATE_MAX || function.code == AGGREGATE_MIN;
}

// #max and #min have a value only when some element is true: while none
// is, their bounds say nothing about the guards, and once every element is
// false the aggregate is false whatever its guards.
bool hasTrueElement(const AGGREGATEFUNCTION& function) {
    return function.code == AGGREGATE_MAX ? function.trueMax() != SMALLEST
                                          : function.trueMin() != LARGEST;
}

bool mayHaveValue(const AGGREGATEFUNCTION& function) {
    if (hasTrueElement(function)) return true;
    return function.code == AGGREGATE_MAX ? function.possibleMax() != SMALLEST
                                          : function.possibleMin() != SMALLEST;
}

} // namespace

void MODEL_GENERATOR::saveBounds(AGGREGATEFUNCTION& function) {
    aggregateTrail_.save(&function.lowerBound, level_);
    aggregateTrail_.save(&function.upperBound, level_);
    switch (function.code) {
    case AGGREGATE_TIMES:
        aggregateTrail_.save(&static_cast<TIMESFUNCTION&>(function).product, level_);
        break;
    case AGGREGATE_MAX: {
        MAXFUNCTION& max = static_cast<MAXFUNCTION&>(function);
        aggregateTrail_.save(&max.possibleExtreme, level_);
        aggregateTrail_.save(&max.trueExtreme, level_);
        break;
    }
    case AGGREGATE_MIN: {
        MINFUNCTION& min = static_cast<MINFUNCTION&>(function);
        aggregateTrail_.save(&min.possibleExtreme, level_);
        aggregateTrail_.save(&min.trueExtreme, level_);
        break;
    }
    default:
        break;
    }
}

// The possible extreme of #max / #min after the element holding it became
// false: the best value among the elements not decided false, true elements
// included (those decided true by grounding are not in the set, but their
// extreme is the true extreme).
void MODEL_GENERATOR::recomputePossibleExtreme(AGGREGATEFUNCTION& function) {
    const AGGREGATE_SET& elements = elementsOf(function);
    if (function.code == AGGREGATE_MAX) {
        int32_t best = SMALLEST;
        for (auto element = elements.rbegin(); element != elements.rend(); ++element) {
            if (value(element->atom) != FALSE) {
                best = valueOf(*element);
                break;
            }
        }
        function.setPossibleMax(std::max(best, function.trueMax()));
        return;
    }
    int32_t best = LARGEST;
    for (const AGGREGATE_ELEMENT& element : elements) {
        if (value(element.atom) != FALSE) {
            best = valueOf(element);
            break;
        }
    }
    best = std::min(best, function.trueMin());
    // The smallest value stands for "no possible element".
    function.setPossibleMin(best == LARGEST ? SMALLEST : best);
}

// An element atom became FALSE, or true or MUST_BE_TRUE (which counts as true
// and is not counted again when it becomes TRUE_FROM_MBT).
bool MODEL_GENERATOR::updateElements(GROUND_ATOM atom, bool truth) {
    for (uint32_t i = elementStart_[atom]; i < elementStart_[atom + 1]; ++i) {
        const ELEMENT_OCCURRENCE occurrence = elementOccurrences_[i];
        AGGREGATEFUNCTION& function = *sharedAggregateFunctions[occurrence.function];
        saveBounds(function);
        if (!truth && (function.code == AGGREGATE_MAX || function.code == AGGREGATE_MIN)) {
            const int32_t extreme =
                function.code == AGGREGATE_MAX ? function.possibleMax() : function.possibleMin();
            if (occurrence.term.integerValue() == extreme) recomputePossibleExtreme(function);
        }
        function.decide(occurrence.term, truth);
        if (!evaluateAggregates(occurrence.function)) return false;
    }
    return true;
}

bool MODEL_GENERATOR::evaluateAggregates(uint32_t function) {
    for (GROUND_ATOM aggregate : aggregateAtoms_[function]) {
        if (!evaluateAggregate(aggregate)) return false;
    }
    return true;
}

// Compares the function's bounds with the atom's guards: a certainly true or
// certainly false atom gets its value (a contradicting value is a conflict);
// an atom that must be true or is false but still open forces its elements.
bool MODEL_GENERATOR::evaluateAggregate(GROUND_ATOM aggregate) {
    const AGGREGATE_GUARDS& guards = guards_[guardsOf_[aggregate]];
    const AGGREGATEFUNCTION& function = *sharedAggregateFunctions[guards.function];
    const TruthValue v = value(aggregate);
    const bool extreme = isExtreme(function);
    if ((!extreme || hasTrueElement(function)) && function.lowerBound >= guards.lower &&
        function.upperBound <= guards.upper) {
        if (v == UNDEFINED) assign(aggregate, TRUE);
        if (v == MUST_BE_TRUE) assign(aggregate, TRUE_FROM_MBT);
        return v != FALSE;
    }
    if ((extreme && !mayHaveValue(function)) || function.upperBound < guards.lower ||
        function.lowerBound > guards.upper) {
        if (v == UNDEFINED) assign(aggregate, FALSE);
        if (isTrueOrMustBeTrue(v)) return false;
        return v == FALSE ? forceFalseAggregate(aggregate) : true;
    }
    if (v == MUST_BE_TRUE) return forceMustBeTrueAggregate(aggregate);
    if (v == FALSE) return forceFalseAggregate(aggregate);
    return true;
}

void MODEL_GENERATOR::forceElements(uint32_t function, TruthValue forced) {
    if (elementsDecided_[function]) return;
    for (const AGGREGATE_ELEMENT& element : elementsOf(*sharedAggregateFunctions[function])) {
        if (value(element.atom) == UNDEFINED) assign(element.atom, forced);
    }
    aggregateTrail_.save(&elementsDecided_[function], level_);
    elementsDecided_[function] = 1;
}

// The aggregate atom must be true: elements that would push the value out
// of the guards become FALSE, elements without which it cannot reach the
// guards become MUST_BE_TRUE.
bool MODEL_GENERATOR::forceMustBeTrueAggregate(GROUND_ATOM aggregate) {
    if (wfMode_) return true;
    const AGGREGATE_GUARDS& guards = guards_[guardsOf_[aggregate]];
    const AGGREGATEFUNCTION& function = *sharedAggregateFunctions[guards.function];
    const AGGREGATE_SET& elements = elementsOf(function);
    const int64_t L = guards.lower;
    const int64_t U = guards.upper;
    const int64_t lower = function.lowerBound;
    const int64_t upper = function.upperBound;
    switch (function.code) {
    case AGGREGATE_COUNT:
        if (lower == U) {
            forceElements(guards.function, FALSE);
        } else if (upper == L) {
            forceElements(guards.function, MUST_BE_TRUE);
        }
        break;
    case AGGREGATE_SUM:
        for (auto element = elements.rbegin(); element != elements.rend(); ++element) {
            if (value(element->atom) != UNDEFINED) continue;
            const int64_t term = valueOf(*element);
            if (lower + term > U) {
                assign(element->atom, FALSE);
            } else if (upper - term < L) {
                assign(element->atom, MUST_BE_TRUE);
            } else {
                break;
            }
        }
        break;
    case AGGREGATE_TIMES:
        for (auto element = elements.rbegin(); element != elements.rend(); ++element) {
            if (value(element->atom) != UNDEFINED) continue;
            const int64_t term = valueOf(*element);
            if (term * lower > U) {
                assign(element->atom, FALSE);
            } else if (term < 1) {
                break;
            } else if (upper / term < L) {
                assign(element->atom, MUST_BE_TRUE);
            } else {
                break;
            }
        }
        break;
    case AGGREGATE_MAX:
        for (auto element = elements.rbegin(); element != elements.rend(); ++element) {
            if (value(element->atom) != UNDEFINED) continue;
            const int64_t term = valueOf(*element);
            if (term > U) {
                assign(element->atom, FALSE);
                continue;
            }
            if (term < L) continue;
            // No true element reaches L yet: if this is the only element in
            // the guards that can still be true, the maximum needs it.
            if (lower >= L) break;
            const auto candidates =
                std::count_if(elements.begin(), elements.end(), [&](const AGGREGATE_ELEMENT& e) {
                    const int64_t t = valueOf(e);
                    return t >= L && t <= U && value(e.atom) != FALSE;
                });
            if (candidates == 1) {
                assign(element->atom, MUST_BE_TRUE);
                break;
            }
        }
        break;
    default:
        break;
    }
    return true;
}

// The aggregate atom is false: the value must leave the guards on the side
// it can still reach.
bool MODEL_GENERATOR::forceFalseAggregate(GROUND_ATOM aggregate) {
    if (wfMode_) return true;
    const AGGREGATE_GUARDS& guards = guards_[guardsOf_[aggregate]];
    const AGGREGATEFUNCTION& function = *sharedAggregateFunctions[guards.function];
    const AGGREGATE_SET& elements = elementsOf(function);
    const int64_t L = guards.lower;
    const int64_t U = guards.upper;
    const int64_t lower = function.lowerBound;
    const int64_t upper = function.upperBound;
    auto anyElement = [&](auto&& test) {
        return std::any_of(elements.begin(), elements.end(), test);
    };
    // Read by #min and #max only: a scan of the elements, which the other
    // functions, called for every decided element, cannot afford.
    auto someTrue = [&] {
        return anyElement([&](const AGGREGATE_ELEMENT& e) { return isTrue(value(e.atom)); });
    };
    switch (function.code) {
    case AGGREGATE_COUNT:
        // The count must exceed U: every open element is needed.
        if (lower >= L && upper == U + 1) forceElements(guards.function, MUST_BE_TRUE);
        // The count must stay below L: no open element may be true.
        if (upper <= U && L == lower + 1) forceElements(guards.function, FALSE);
        break;
    case AGGREGATE_SUM:
    case AGGREGATE_TIMES: {
        const bool sum = function.code == AGGREGATE_SUM;
        for (auto element = elements.rbegin(); element != elements.rend(); ++element) {
            if (value(element->atom) != UNDEFINED) continue;
            const int64_t term = valueOf(*element);
            if (U >= upper && (sum ? lower + term : lower * term) >= L) {
                assign(element->atom, FALSE);
                continue;
            }
            if (!sum && term < 1) break;
            if (lower < L) break;
            if ((sum ? upper - term : upper / term) > U) break;
            assign(element->atom, MUST_BE_TRUE);
        }
        break;
    }
    case AGGREGATE_MIN: {
        if (lower >= L && upper <= U) break;
        if (upper < L || lower > U) break;
        if (!someTrue()) break;
        if (lower < L && upper <= U) {
            // The minimum must fall below L.
            if (anyElement([&](const AGGREGATE_ELEMENT& e) {
                    return valueOf(e) < L && isTrueOrMustBeTrue(value(e.atom));
                }))
                break;
            const AGGREGATE_ELEMENT* only = nullptr;
            int open = 0;
            for (const AGGREGATE_ELEMENT& e : elements) {
                if (valueOf(e) < L && value(e.atom) == UNDEFINED) {
                    only = &e;
                    ++open;
                }
            }
            if (open == 1) assign(only->atom, MUST_BE_TRUE);
        } else if (lower >= L) {
            // The minimum must rise above U.
            for (const AGGREGATE_ELEMENT& e : elements) {
                const int64_t term = valueOf(e);
                if (term > U) break;
                if (term >= L && value(e.atom) == UNDEFINED) assign(e.atom, FALSE);
            }
        }
        break;
    }
    case AGGREGATE_MAX: {
        if (!someTrue()) break;
        if (lower >= L) {
            // The maximum must exceed U.
            const AGGREGATE_ELEMENT* only = nullptr;
            int open = 0;
            bool satisfied = false;
            for (auto e = elements.rbegin(); e != elements.rend() && valueOf(*e) > U; ++e) {
                const TruthValue v = value(e->atom);
                if (isTrueOrMustBeTrue(v)) satisfied = true;
                if (v == UNDEFINED) {
                    only = &*e;
                    ++open;
                }
            }
            if (satisfied || open >= 2) break;
            if (open == 1) {
                assign(only->atom, MUST_BE_TRUE);
                break;
            }
        }
        if (upper > U) break;
        // The maximum must stay below L.
        for (auto e = elements.rbegin(); e != elements.rend(); ++e) {
            if (value(e->atom) != UNDEFINED) continue;
            const int64_t term = valueOf(*e);
            if (term >= L) {
                if (term <= U) assign(e->atom, FALSE);
                continue;
            }
            const bool trueBelow = anyElement([&](const AGGREGATE_ELEMENT& x) {
                return valueOf(x) < L && isTrueOrMustBeTrue(value(x.atom));
            });
            const auto openBelow =
                std::count_if(elements.begin(), elements.end(), [&](const AGGREGATE_ELEMENT& x) {
                    return valueOf(x) < L && value(x.atom) == UNDEFINED;
                });
            if (!trueBelow && openBelow == 1) assign(e->atom, MUST_BE_TRUE);
            break;
        }
        break;
    }
    default:
        break;
    }
    return true;
}

} // namespace qor
