/*
 * Tracks a lower and an upper bound on an aggregate's value while its elements are still
 * undecided, and copies, orders and prints the records that hold such aggregates. A function
 * starts from reset(), takes in each element that may hold through addPossible(), and then
 * tightens its bounds as decide() reports an element true or false. A record owns its function or
 * refers to a shared one by index, and a function does the same with its ground set, so a change
 * to a shared object shows in each atom that refers to it.
 */
#include "program/aggregate.hpp"

#include "driver/report.hpp"
#include "program/predicate.hpp"

#include <algorithm>
#include <iostream>
#include <limits>

namespace qor {

std::vector<AGGREGATE_SET> sharedAggregateSets;
std::vector<std::unique_ptr<AGGREGATEFUNCTION>> sharedAggregateFunctions;
void (*printGroundAtomHook)(std::ostream& out, uint32_t atom) = nullptr;

namespace {

// A name's position is its AggregateCode, so the order must follow the enum: "#max" stands at
// index 3, the value of AGGREGATE_MAX.
constexpr const char* AGGREGATE_NAMES[] = {"#any", "#avg", "#count", "#max",
                                           "#min", "#sum", "#times"};
constexpr int32_t AGGREGATE_CODES = 7;

constexpr int32_t SMALLEST = std::numeric_limits<int32_t>::min();
constexpr int32_t LARGEST = std::numeric_limits<int32_t>::max();

// Sums and products that leave the signed 32-bit range saturate at its ends:
// a bound beyond the range is held as the range's end. Guards are 32-bit
// values themselves, so a saturated bound still compares correctly with every
// guard, and the search restores bounds from its trail instead of undoing
// arithmetic, so saturation never has to be reversed.
int32_t saturate(int64_t value) {
    // The callers widen to 64 bits first, where neither a sum nor a product of two 32-bit values
    // can overflow. 2147483647 + 1 becomes 2147483648 and is cut back to 2147483647.
    return static_cast<int32_t>(std::clamp<int64_t>(value, SMALLEST, LARGEST));
}
int32_t saturatingAdd(int32_t a, int32_t b) {
    return saturate(int64_t{a} + b);
}
int32_t saturatingSubtract(int32_t a, int32_t b) {
    return saturate(int64_t{a} - b);
}
int32_t saturatingMultiply(int32_t a, int32_t b) {
    return saturate(int64_t{a} * b);
}
// Only INT32_MIN / -1 leaves the range.
int32_t saturatingDivide(int32_t a, int32_t b) {
    return saturate(int64_t{a} / b);
}

const AGGREGATEFUNCTION* functionOf(const AGGREGATE_ATOM& record) {
    if (record.function) return record.function.get();
    if (record.functionIndex < sharedAggregateFunctions.size()) {
        return sharedAggregateFunctions[record.functionIndex].get();
    }
    return nullptr;
}

int sign(int64_t difference) {
    return (difference > 0) - (difference < 0);
}

} // namespace

const char* aggregateName(int32_t code) {
    return code >= 0 && code < AGGREGATE_CODES ? AGGREGATE_NAMES[code] : "";
}

int32_t aggregateCode(std::string_view name) {
    for (int32_t code = 0; code < AGGREGATE_CODES; ++code) {
        if (name == AGGREGATE_NAMES[code]) return code;
    }
    return -1;
}

bool AGGREGATE_ELEMENT_ORDER::operator()(const AGGREGATE_ELEMENT& a,
                                         const AGGREGATE_ELEMENT& b) const {
    // Terms decide first, so begin() has the smallest term, which TIMESFUNCTION::finish relies on.
    // The atom number only breaks ties, so a term can occur once for each atom that supports it.
    if (int difference = compare(a.term, b.term)) return difference < 0;
    return a.atom > b.atom;
}

AGGREGATEFUNCTION::AGGREGATEFUNCTION(int32_t code, std::vector<TERM> variables, BODY conjunction)
    : variables(std::move(variables)), conjunction(std::move(conjunction)), code(code) {}

// An owned set is copied in full, but setIndex is copied as a number, so both objects then read
// the same shared set. clone() in the subclasses comes through here.
AGGREGATEFUNCTION::AGGREGATEFUNCTION(const AGGREGATEFUNCTION& other)
    : variables(other.variables), conjunction(other.conjunction), setIndex(other.setIndex),
      set(other.set ? std::make_unique<AGGREGATE_SET>(*other.set) : nullptr),
      lowerBound(other.lowerBound), upperBound(other.upperBound), code(other.code) {}

AGGREGATEFUNCTION::~AGGREGATEFUNCTION() = default;

AGGREGATEFUNCTION* AGGREGATEFUNCTION::create(int32_t code, std::vector<TERM> variables,
                                             BODY conjunction) {
    switch (code) {
    case AGGREGATE_COUNT:
        return new COUNTFUNCTION(code, std::move(variables), std::move(conjunction));
    case AGGREGATE_MAX:
        return new MAXFUNCTION(code, std::move(variables), std::move(conjunction));
    case AGGREGATE_MIN:
        return new MINFUNCTION(code, std::move(variables), std::move(conjunction));
    case AGGREGATE_SUM:
        return new SUMFUNCTION(code, std::move(variables), std::move(conjunction));
    case AGGREGATE_TIMES:
        return new TIMESFUNCTION(code, std::move(variables), std::move(conjunction));
    default:
        return nullptr;
    }
}

const AGGREGATE_SET* AGGREGATEFUNCTION::groundSet() const {
    if (set) return set.get();
    // NO_SHARED_SET is the largest uint32_t and fails this test, so a function without a set gets
    // null. The pointer returned here can dangle once sharedAggregateSets grows.
    if (setIndex < sharedAggregateSets.size()) return &sharedAggregateSets[setIndex];
    return nullptr;
}

int32_t AGGREGATEFUNCTION::integerOf(TERM term) const {
    if (term.isInteger()) return term.integerValue();
    std::cout.flush();
    std::cerr << "Error: free variables inside the " << aggregateName(code)
              << " aggregate must only be instantiated with integer values.\n";
    exitNow(1);
}

void COUNTFUNCTION::reset() {
    lowerBound = 0;
    upperBound = 0;
}

// Counts calls and ignores the term, so a term passed twice counts twice. Three calls give bounds
// 0 and 3; one element true and one false then give 1 and 2.
void COUNTFUNCTION::addPossible(TERM) {
    ++upperBound;
}

void COUNTFUNCTION::decide(TERM, bool truth) {
    if (truth) {
        ++lowerBound;
    } else {
        --upperBound;
    }
}

void SUMFUNCTION::reset() {
    lowerBound = 0;
    upperBound = 0;
}

// The upper bound is the sum if all possible elements hold, the lower bound that of the true ones;
// this needs values that are not negative. With 2, 5 and 4 the bounds start at 0 and 11; 5 true
// and 4 false give 5 and 7.
void SUMFUNCTION::addPossible(TERM term) {
    upperBound = saturatingAdd(upperBound, integerOf(term));
}

void SUMFUNCTION::decide(TERM term, bool truth) {
    const int32_t value = integerOf(term);
    if (truth) {
        lowerBound = saturatingAdd(lowerBound, value);
    } else {
        upperBound = saturatingSubtract(upperBound, value);
    }
}

void TIMESFUNCTION::reset() {
    lowerBound = 0;
    upperBound = 1;
    product = 1;
}

void TIMESFUNCTION::addPossible(TERM term) {
    const int32_t value = integerOf(term);
    // A 0 is left out because its element may still turn out false, and multiplying it in would
    // lose the other factors.
    if (value > 0) upperBound = saturatingMultiply(upperBound, value);
}

void TIMESFUNCTION::decide(TERM term, bool truth) {
    const int32_t value = integerOf(term);
    // All three at 0 mean that a true element of value 0 has fixed the result, so later decisions
    // cannot change it.
    if (lowerBound == 0 && upperBound == 0 && product == 0) return;
    if (truth) {
        // Once the lower bound is non-zero it carries the running product itself, and product
        // keeps its earlier value. With 2 and 3, finish() sets the lower bound to 1 and the upper
        // is 6; 2 true gives 2 and 6, and 3 false divides the upper bound down to 2.
        if (lowerBound != 0) {
            lowerBound = saturatingMultiply(lowerBound, value);
        } else if (upperBound != 0 || product != 0) {
            product = saturatingMultiply(product, value);
        }
        if (product == 0) upperBound = 0;
    } else if (value != 0) {
        upperBound = saturatingDivide(upperBound, value);
    } else {
        // A 0 ruled out lets the product gathered so far become the lower bound. With 0, 2 and 3,
        // 2 true only raises product to 2; 0 false then sets the lower bound to 2, and 3 true
        // takes it to 6.
        lowerBound = product;
    }
}

void TIMESFUNCTION::finish() {
    // Unless the smallest possible element is a 0, which could still zero
    // the product, the product of the true elements is the lower bound.
    const AGGREGATE_SET* elements = groundSet();
    if (!elements || elements->empty() || integerOf(elements->begin()->term) != 0) {
        lowerBound = product;
    }
    if (product == 0) upperBound = 0;
}

void MAXFUNCTION::reset() {
    lowerBound = upperBound = possibleExtreme = trueExtreme = SMALLEST;
}

void MAXFUNCTION::addPossible(TERM term) {
    possibleExtreme = std::max(possibleExtreme, integerOf(term));
    lowerBound = trueExtreme;
    upperBound = std::max(possibleExtreme, trueExtreme);
}

// A false element leaves possibleExtreme alone, because a running maximum cannot tell the next
// largest value; a lower one has to come in through setPossibleMax. With 3 and 7 possible, 3 true
// gives bounds 3 and 7.
void MAXFUNCTION::decide(TERM term, bool truth) {
    if (truth) trueExtreme = std::max(trueExtreme, integerOf(term));
    lowerBound = trueExtreme;
    upperBound = std::max(possibleExtreme, trueExtreme);
}

bool MAXFUNCTION::hasNoValue() const {
    const AGGREGATE_SET* elements = groundSet();
    return (!elements || elements->empty()) && lowerBound == SMALLEST && upperBound == SMALLEST;
}

void MINFUNCTION::reset() {
    lowerBound = upperBound = possibleExtreme = SMALLEST;
    // LARGEST means that no element is true yet, while both bounds start at SMALLEST, the state
    // hasNoValue() tests for.
    trueExtreme = LARGEST;
}

void MINFUNCTION::addPossible(TERM term) {
    const int32_t value = integerOf(term);
    // The smallest value doubles as "no possible element yet".
    if (possibleExtreme == SMALLEST || value < possibleExtreme) possibleExtreme = value;
    // With 5 and then 2 possible, the lower bound goes from 5 to 2 and the upper stays at LARGEST;
    // 5 true then brings the upper bound to 5.
    lowerBound = std::min(possibleExtreme, trueExtreme);
    upperBound = trueExtreme;
}

void MINFUNCTION::decide(TERM term, bool truth) {
    if (truth) {
        const int32_t value = integerOf(term);
        trueExtreme = trueExtreme == LARGEST ? value : std::min(trueExtreme, value);
    }
    lowerBound = std::min(possibleExtreme, trueExtreme);
    upperBound = trueExtreme;
}

bool MINFUNCTION::hasNoValue() const {
    const AGGREGATE_SET* elements = groundSet();
    return (!elements || elements->empty()) && lowerBound == SMALLEST && upperBound == SMALLEST;
}

AGGREGATE_ATOM::AGGREGATE_ATOM(const AGGREGATE_ATOM& other)
    : function(other.function ? other.function->clone() : nullptr),
      functionIndex(other.functionIndex), lowerGuard(other.lowerGuard),
      lowerInclusive(other.lowerInclusive), upperGuard(other.upperGuard),
      upperInclusive(other.upperInclusive), assignment(other.assignment) {}

const AGGREGATEFUNCTION& AGGREGATE_ATOM::fn() const {
    return function ? *function : *sharedAggregateFunctions[functionIndex];
}

// Writing through the result changes a shared function for every atom with this index. The index
// must be valid when function is null; unlike functionOf(), nothing is checked here.
AGGREGATEFUNCTION& AGGREGATE_ATOM::fn() {
    return function ? *function : *sharedAggregateFunctions[functionIndex];
}

// The function's code is not compared, since ATOM::compare gets here only when both atoms have the
// same predicate.
int AGGREGATE_ATOM::compare(const AGGREGATE_ATOM& other) const {
    if (lowerInclusive != other.lowerInclusive) return lowerInclusive ? 1 : -1;
    if (int difference = qor::compare(lowerGuard, other.lowerGuard)) return difference;
    if (upperInclusive != other.upperInclusive) return upperInclusive ? 1 : -1;
    if (int difference = qor::compare(upperGuard, other.upperGuard)) return difference;
    if (assignment != other.assignment) return assignment ? 1 : -1;

    const AGGREGATEFUNCTION* mine = functionOf(*this);
    const AGGREGATEFUNCTION* theirs = functionOf(other);
    if (!mine || !theirs) return (mine != nullptr) - (theirs != nullptr);

    const bool myConjunction = !mine->conjunction.empty();
    if (myConjunction != !theirs->conjunction.empty()) return myConjunction ? 1 : -1;
    if (myConjunction) {
        if (int difference = qor::compare(mine->variables, theirs->variables)) return difference;
        const ATOM& myAtom = mine->conjunction.literals().front().atom;
        if (int difference = myAtom.compare(theirs->conjunction.literals().front().atom)) {
            return difference;
        }
    }

    const AGGREGATE_SET* mySet = mine->groundSet();
    const AGGREGATE_SET* theirSet = theirs->groundSet();
    if ((mySet != nullptr) != (theirSet != nullptr)) return mySet ? 1 : -1;
    if (mySet) {
        if (mySet->size() != theirSet->size()) return mySet->size() < theirSet->size() ? -1 : 1;
        for (auto a = mySet->begin(), b = theirSet->begin(); a != mySet->end(); ++a, ++b) {
            if (int difference = qor::compare(a->term, b->term)) return difference;
            // The operands are swapped to match the descending atom order inside a set: for equal
            // terms, atom 7 sorts before atom 4.
            if (a->atom != b->atom) return sign(int64_t{b->atom} - int64_t{a->atom});
        }
    }
    return sign(int64_t{mine->lowerBound} - int64_t{theirs->lowerBound});
}

void AGGREGATE_ATOM::print(std::ostream& out, uint32_t predicate) const {
    qor::print(out, lowerGuard);
    out << (lowerInclusive ? " <= " : " < ") << predicateTable.name(predicate) << '{';
    if (const AGGREGATEFUNCTION* function = functionOf(*this)) {
        const AGGREGATE_SET* elements = function->groundSet();
        // Without ground elements the symbolic form is printed, the terms and the first literal of
        // the conjunction; a missing function leaves the braces empty.
        if (elements && !elements->empty()) {
            bool first = true;
            for (const AGGREGATE_ELEMENT& element : *elements) {
                if (!first) out << ',';
                first = false;
                out << '<';
                qor::print(out, element.term);
                out << ':';
                if (printGroundAtomHook) {
                    printGroundAtomHook(out, element.atom);
                } else {
                    out << element.atom;
                }
                out << '>';
            }
        } else {
            qor::print(out, std::span<const TERM>(function->variables));
            out << " : ";
            if (!function->conjunction.empty()) function->conjunction.literals().front().print(out);
        }
    }
    out << '}' << (upperInclusive ? " <= " : " < ");
    qor::print(out, upperGuard);
}

} // namespace qor
