// Ranking of look-ahead candidates: each criterion turns two records into a
// signed number (positive: the first ranks higher); a list of criteria is
// read in order until one decides. With complements, a criterion over the
// net must-be-true counts combines the two values of each candidate, every
// other criterion reads a record combined field by field.
#include "search/heuristics.hpp"

#include "driver/report.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iostream>
#include <type_traits>

namespace qor {

namespace {

constexpr unsigned NEGATION = 1000;

enum Field : unsigned {
    MBT_SUPPORTED,
    MBT_SUPPORTED2,
    MBT_SUPPORTED3,
    MBT_ADDED,
    MBT_ADDED2,
    MBT_ADDED3,
    RULES_SATISFIED,
    CRITICAL_SATISFIED,
    BECAME_CRITICAL,
    ATOMS_ASSIGNED,
    UNSAFE_HEADS_TRUE,
    CYCLIC_ATOMS_TRUE,
    FIELDS
};

// The counter behind each field, in field order.
constexpr uint32_t LOOKAHEAD_VALUES::*COUNTERS[FIELDS] = {
    &LOOKAHEAD_VALUES::mbtSupported,    &LOOKAHEAD_VALUES::mbtSupported2,
    &LOOKAHEAD_VALUES::mbtSupported3,   &LOOKAHEAD_VALUES::mbtAdded,
    &LOOKAHEAD_VALUES::mbtAdded2,       &LOOKAHEAD_VALUES::mbtAdded3,
    &LOOKAHEAD_VALUES::rulesSatisfied,  &LOOKAHEAD_VALUES::criticalSatisfied,
    &LOOKAHEAD_VALUES::becameCritical,  &LOOKAHEAD_VALUES::atomsAssigned,
    &LOOKAHEAD_VALUES::unsafeHeadsTrue, &LOOKAHEAD_VALUES::cyclicAtomsTrue};

// -1, 0 or 1 as `a` is below, equal to or above `b`, compared as costs are:
// from the highest level down. Missing levels count as 0.
int compareVectors(const std::vector<COST>& a, const std::vector<COST>& b) {
    for (size_t level = std::max(a.size(), b.size()); level-- > 0;) {
        const COST x = level < a.size() ? a[level] : 0;
        const COST y = level < b.size() ? b[level] : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

// The combinations of a literal's value x and its complement's value y:
// counters as int64_t, costs as COST_VALUE. Inline, so that a loop over the
// fields of a record sees through it.
template <typename VALUE> inline VALUE combineAs(unsigned type, VALUE x, VALUE y) {
    switch (type) {
    case 0:
        return x + y;
    case 1:
        return x * y;
    case 2:
        if (x >= 0 && y >= 0) return x + y + 1024 * x * y;
        if (x + y < 0) return x + y;
        return x + y - 1024 * x * y;
    case 3:
        return (x + 1) * (y + 1);
    case 4:
        return y + 2 * x;
    case 5:
        return std::min(x, y);
    case 6:
        return std::max(x, y);
    case 7:
        return std::min(x, y) + 2 * (x + y);
    case 8:
        return 3 * std::max(x, y) + 4 * std::min(x, y);
    }
    return 0;
}

inline int64_t combineValues(unsigned type, int64_t x, int64_t y) {
    return combineAs<int64_t>(type, x, y);
}

// A cost entry as the criteria combine it: products of two 64-bit costs
// need the room.
using COST_VALUE = __int128;

COST entry(const std::vector<COST>& vector, size_t level) {
    return level < vector.size() ? vector[level] : 0;
}

// A record as the criteria read it: the counters as signed values and the
// two cost vectors level by level. A plain record reads one
// LOOKAHEAD_VALUES; a combined one combines a literal's with its
// complement's. For the cost vectors, types 7 and 8 take the smaller and the
// larger of the two whole vectors (compared from the highest level down,
// as costs are) and apply their formula level by level, so that a level
// never borrows from another; every other type combines level by level.
// A criterion reads a few fields only, so a combined field is computed when
// it is read rather than all of them up front.
struct RECORD {
    const LOOKAHEAD_VALUES* literal = nullptr;
    const LOOKAHEAD_VALUES* complement = nullptr; // null for a plain record
    unsigned type = 0;

    [[gnu::always_inline]] int64_t field(Field f) const {
        const int64_t x = literal->*COUNTERS[f];
        return complement ? combineValues(type, x, complement->*COUNTERS[f]) : x;
    }

    size_t levels() const {
        return std::max(literal->cost.size(), literal->satisfiedWeight.size());
    }
    COST_VALUE cost(size_t level) const { return vectorEntry(&LOOKAHEAD_VALUES::cost, level); }
    COST_VALUE weight(size_t level) const {
        return vectorEntry(&LOOKAHEAD_VALUES::satisfiedWeight, level);
    }

  private:
    COST_VALUE vectorEntry(std::vector<COST> LOOKAHEAD_VALUES::*vector, size_t level) const {
        const COST_VALUE x = entry(literal->*vector, level);
        if (!complement) return x;
        const COST_VALUE y = entry(complement->*vector, level);
        if (type != 7 && type != 8) return combineAs<COST_VALUE>(type, x, y);
        const bool literalLower = compareVectors(literal->*vector, complement->*vector) <= 0;
        const COST_VALUE lower = literalLower ? x : y;
        const COST_VALUE upper = literalLower ? y : x;
        return type == 7 ? lower + 2 * (x + y) : 3 * upper + 4 * lower;
    }
};

RECORD plain(const LOOKAHEAD_VALUES& values) {
    return {&values, nullptr, 0};
}

// A record as an array of its counters, in field order.
struct FIELDS_RECORD {
    const int64_t* fields;
    int64_t field(Field f) const { return fields[f]; }
};

// A plain record where the combination is known to be absent: the field
// reads compile to fixed offsets once inlined.
struct PLAIN_RECORD {
    const LOOKAHEAD_VALUES* values;
    int64_t field(Field f) const { return values->*COUNTERS[f]; }
};

template <class R> int64_t net(const R& r, Field supported, Field added) {
    return r.field(supported) - r.field(added);
}

int64_t difference(const RECORD& a, const RECORD& b, Field field) {
    return a.field(field) - b.field(field);
}

int64_t compareCosts(const RECORD& a, const RECORD& b) {
    for (size_t level = std::min(a.levels(), b.levels()); level-- > 0;) {
        const COST_VALUE x = a.cost(level);
        const COST_VALUE y = b.cost(level);
        if (x != y) return x < y ? 1 : -1;
    }
    return 0;
}

int64_t compareWeights(const RECORD& a, const RECORD& b) {
    for (size_t level = std::min(a.levels(), b.levels()); level-- > 0;) {
        const COST_VALUE x = a.weight(level);
        const COST_VALUE y = b.weight(level);
        if (x != y) return x > y ? 1 : -1;
    }
    return 0;
}

// Must-be-true atoms resolved minus added, in the support class 0 (all), 1
// (two supports) or 2 (three supports).
int64_t netCount(const LOOKAHEAD_VALUES& v, unsigned supportClass) {
    switch (supportClass) {
    case 0:
        return int64_t{v.mbtSupported} - v.mbtAdded;
    case 1:
        return int64_t{v.mbtSupported2} - v.mbtAdded2;
    default:
        return int64_t{v.mbtSupported3} - v.mbtAdded3;
    }
}

bool bothOrNeitherSupported(const RECORD& a, const RECORD& b) {
    return (a.field(MBT_SUPPORTED) == 0) == (b.field(MBT_SUPPORTED) == 0);
}

// The weighted sums of criteria 29 to 34: (supported - added) over the
// three support classes with the given weights.
template <class R> int64_t weighted(const R& r, int64_t w1, int64_t w2, int64_t w3) {
    return w1 * net(r, MBT_SUPPORTED, MBT_ADDED) + w2 * net(r, MBT_SUPPORTED2, MBT_ADDED2) +
           w3 * net(r, MBT_SUPPORTED3, MBT_ADDED3);
}

bool validBase(unsigned criterion) {
    return criterion <= 16 || criterion == 21 || criterion == 29 || criterion == 30 ||
           criterion == 31 || criterion == 33 || criterion == 34 || criterion == 37;
}

// The criterion without its negation; an unknown index ends the run.
unsigned baseOf(unsigned criterion) {
    const unsigned base = criterion >= NEGATION ? criterion - NEGATION : criterion;
    if (!validBase(base)) {
        std::cerr << criterion << ": Invalid heuristic comparison index.\n";
        exitNow(1);
    }
    return base;
}

// The criteria that compare two records as the difference of one value per
// record: value(a) - value(b).
bool separable(unsigned base) {
    return base != 1 && base != 3 && base != 5 && base != 7 && base != 8 && base != 12;
}

// That value of one record, for a separable criterion. Inlined: each
// comparison reads a few fields, and a call costs more than the reads.
template <class R> [[gnu::always_inline]] inline int64_t scalar(unsigned base, const R& r) {
    switch (base) {
    case 0:
        return net(r, MBT_SUPPORTED, MBT_ADDED);
    case 2:
        return net(r, MBT_SUPPORTED2, MBT_ADDED2);
    case 4:
        return net(r, MBT_SUPPORTED3, MBT_ADDED3);
    case 6:
        return r.field(RULES_SATISFIED);
    case 9:
        return r.field(MBT_SUPPORTED);
    case 10:
        return r.field(MBT_SUPPORTED2);
    case 11:
        return r.field(MBT_SUPPORTED3);
    case 13:
        // The side that supported nothing ranks lower.
        return -int64_t{r.field(MBT_SUPPORTED) == 0};
    case 14:
        return -net(r, MBT_SUPPORTED, MBT_ADDED) - net(r, MBT_SUPPORTED3, MBT_ADDED3) -
               2 * net(r, MBT_SUPPORTED2, MBT_ADDED2);
    case 15:
        return r.field(CRITICAL_SATISFIED);
    case 16:
        return r.field(CRITICAL_SATISFIED) - r.field(BECAME_CRITICAL);
    case 21:
        return r.field(ATOMS_ASSIGNED);
    case 29:
        return weighted(r, 1, -24, -4);
    case 30:
        return weighted(r, 1, -8, -2);
    case 31:
        return weighted(r, 1, -3, -1);
    case 33:
        return weighted(r, 4, -5, -2);
    case 34:
        // 16(added2 - supported2) + 12(added3 - supported3)
        // + 9(all supported - all added).
        return weighted(r, 9, -7, -3);
    case 37:
        return r.field(UNSAFE_HEADS_TRUE) * 1000 / (r.field(CYCLIC_ATOMS_TRUE) + 1);
    }
    return 0;
}

int64_t evaluate(unsigned base, const RECORD& a, const RECORD& b) {
    switch (base) {
    case 1:
    case 3:
    case 5:
        return bothOrNeitherSupported(a, b) ? evaluate(base - 1, a, b) : 0;
    case 7:
        return compareCosts(a, b);
    case 8:
        return compareWeights(a, b);
    case 12: {
        const int64_t steps[] = {evaluate(0, a, b),
                                 evaluate(2, a, b),
                                 evaluate(4, a, b),
                                 difference(a, b, CRITICAL_SATISFIED),
                                 compareCosts(a, b),
                                 compareWeights(a, b),
                                 difference(a, b, MBT_SUPPORTED),
                                 difference(a, b, MBT_SUPPORTED2),
                                 difference(a, b, MBT_SUPPORTED3)};
        for (int64_t step : steps) {
            if (step != 0) return step;
        }
        return 1;
    }
    }
    return scalar(base, a) - scalar(base, b);
}

bool withoutLevels(const LOOKAHEAD_VALUES& v) {
    return v.cost.empty() && v.satisfiedWeight.empty();
}

// The counters are compared as one block of bytes: a few wide compares
// instead of a branch per counter.
static_assert(std::is_standard_layout_v<LOOKAHEAD_VALUES>);
static_assert(offsetof(LOOKAHEAD_VALUES, cyclicAtomsTrue) ==
              offsetof(LOOKAHEAD_VALUES, mbtSupported) + (FIELDS - 1) * sizeof(uint32_t));
bool sameRecords(const LOOKAHEAD_VALUES& a, const LOOKAHEAD_VALUES& b) {
    return std::memcmp(&a.mbtSupported, &b.mbtSupported, FIELDS * sizeof(uint32_t)) == 0 &&
           a.cost == b.cost && a.satisfiedWeight == b.satisfiedWeight;
}

int sign(int64_t x) {
    return x > 0 ? 1 : (x < 0 ? -1 : 0);
}

} // namespace

HEURISTICS::HEURISTICS(std::vector<unsigned> criteria, std::vector<unsigned> combinations,
                       bool complements)
    : criteria_(std::move(criteria)), combinations_(std::move(combinations)),
      complements_(complements), kinds_(criteria_.size(), DIRECTLY),
      fieldwise_(criteria_.size(), 0), equalTies_(true), keyed_(true) {
    for (size_t position = 0; position < criteria_.size(); ++position) {
        const unsigned criterion = criteria_[position];
        const unsigned base = criterion >= NEGATION ? criterion - NEGATION : criterion;
        if (base == 12) equalTies_ = false;
        if (!validBase(base)) {
            keyed_ = false;
        } else if (position < RANK_KEYS::POSITIONS) {
            if (base == 7 || base == 8) {
                kinds_[position] = BY_VECTORS;
            } else if (base == 1 || base == 3 || base == 5) {
                kinds_[position] = GUARDED;
            } else if (separable(base)) {
                kinds_[position] = BY_VALUE;
            }
            // The net counts of 0 to 5 combine per value, which type 0
            // makes the net count of the summed fields.
            fieldwise_[position] = (kinds_[position] == BY_VALUE || kinds_[position] == GUARDED) &&
                                   (!complements_ || (position < combinations_.size() &&
                                                      combinations_[position] == 0));
        }
        valueBases_.push_back(
            static_cast<uint8_t>(validBase(base) && kinds_[position] == GUARDED ? base - 1 : base));
        negated_.push_back(criterion >= NEGATION);
        if (fieldwise_[position]) {
            fieldwisePositions_.push_back(static_cast<uint8_t>(position));
            fieldwiseMask_ |= uint32_t{1} << position;
        }
    }
}

int64_t HEURISTICS::combine(unsigned type, int64_t x, int64_t y) {
    return combineValues(type, x, y);
}

int64_t HEURISTICS::compare(unsigned criterion, const LOOKAHEAD_VALUES& a,
                            const LOOKAHEAD_VALUES& b) {
    const int64_t result = evaluate(baseOf(criterion), plain(a), plain(b));
    return criterion >= NEGATION ? -result : result;
}

int64_t HEURISTICS::compare(size_t position, const CANDIDATE& a, const CANDIDATE& b) const {
    const unsigned criterion = criteria_[position];
    const unsigned base = baseOf(criterion);
    int64_t result = 0;
    if (!complements_ || !a.hasComplement || !b.hasComplement || position >= combinations_.size()) {
        result = evaluate(base, plain(a.values), plain(b.values));
    } else if (const unsigned type = combinations_[position]; base <= 5) {
        // The net value of each side, combined per candidate. Read straight
        // from the records: this branch decides most comparisons.
        auto value = [&](const CANDIDATE& c) {
            return combineValues(type, netCount(c.values, base / 2),
                                 netCount(c.complementValues, base / 2));
        };
        auto supportedAny = [&](const CANDIDATE& c) {
            return combineValues(type, c.values.mbtSupported, c.complementValues.mbtSupported) != 0;
        };
        const bool guarded = base % 2 == 1;
        if (!guarded || supportedAny(a) == supportedAny(b)) result = value(a) - value(b);
    } else {
        auto combined = [&](const CANDIDATE& c) {
            if (type == 5 || type == 6) {
                // The whole record that ranks lower (5) or higher (6).
                const int order = rank(c.values, c.complementValues);
                const bool literal = type == 5 ? order <= 0 : order > 0;
                return plain(literal ? c.values : c.complementValues);
            }
            return RECORD{&c.values, &c.complementValues, type};
        };
        result = evaluate(base, combined(a), combined(b));
    }
    return criterion >= NEGATION ? -result : result;
}

int HEURISTICS::rank(const CANDIDATE& a, const CANDIDATE& b) const {
    for (size_t position = 0; position < criteria_.size(); ++position) {
        const int64_t result = compare(position, a, b);
        if (result != 0) return result > 0 ? 1 : -1;
    }
    return 0;
}

// The key of the criterion at `position` for one candidate (BY_VALUE and
// GUARDED positions), read as compare() reads the candidate.
void HEURISTICS::computeKey(size_t position, const CANDIDATE& candidate, RANK_KEYS& keys) const {
    if (fieldwise_[position]) {
        computeFieldwiseKeys(candidate, keys);
        return;
    }
    const unsigned criterion = criteria_[position];
    const unsigned base = criterion >= NEGATION ? criterion - NEGATION : criterion;
    const unsigned valueBase = kinds_[position] == GUARDED ? base - 1 : base;
    int64_t value = 0;
    bool supported = false;
    if (!complements_ || !candidate.hasComplement || position >= combinations_.size()) {
        const PLAIN_RECORD record{&candidate.values};
        value = scalar(valueBase, record);
        supported = record.field(MBT_SUPPORTED) != 0;
    } else if (const unsigned type = combinations_[position]; base <= 5) {
        const LOOKAHEAD_VALUES& x = candidate.values;
        const LOOKAHEAD_VALUES& y = candidate.complementValues;
        value = combineValues(type, netCount(x, base / 2), netCount(y, base / 2));
        supported = combineValues(type, x.mbtSupported, y.mbtSupported) != 0;
    } else if (type == 5 || type == 6) {
        if (keys.order == 2) keys.order = rank(candidate.values, candidate.complementValues);
        const bool literal = type == 5 ? keys.order <= 0 : keys.order > 0;
        value = scalar(valueBase,
                       PLAIN_RECORD{literal ? &candidate.values : &candidate.complementValues});
    } else {
        value = scalar(valueBase, RECORD{&candidate.values, &candidate.complementValues, type});
    }
    keys.values[position] = criterion >= NEGATION ? -value : value;
    keys.supported |= uint32_t{supported} << position;
    keys.known |= uint32_t{1} << position;
}

void HEURISTICS::resetKeys(const CANDIDATE& candidate, RANK_KEYS& keys) {
    keys.known = 0;
    keys.supported = 0;
    keys.order = 2;
    keys.noLevels = withoutLevels(candidate.values) && withoutLevels(candidate.complementValues);
}

// All the keys read from the candidate's fields or their sums at once: the
// fields are gathered once for them.
void HEURISTICS::computeFieldwiseKeys(const CANDIDATE& candidate, RANK_KEYS& keys) const {
    int64_t fields[FIELDS];
    const bool summed = complements_ && candidate.hasComplement;
    for (unsigned f = 0; f < FIELDS; ++f) {
        fields[f] = candidate.values.*COUNTERS[f];
        if (summed) fields[f] += candidate.complementValues.*COUNTERS[f];
    }
    const FIELDS_RECORD record{fields};
    for (const uint8_t position : fieldwisePositions_) {
        const int64_t value = scalar(valueBases_[position], record);
        keys.values[position] = negated_[position] ? -value : value;
    }
    keys.known |= fieldwiseMask_;
    if (fields[MBT_SUPPORTED] != 0) keys.supported |= fieldwiseMask_;
}

int HEURISTICS::rank(const CANDIDATE& a, RANK_KEYS& aKeys, const CANDIDATE& b,
                     RANK_KEYS& bKeys) const {
    if (!keyed_ || a.hasComplement != b.hasComplement) return rank(a, b);
    // Candidates that measured the same tie on every criterion.
    if (equalTies_ && sameRecords(a.values, b.values) &&
        (!a.hasComplement || sameRecords(a.complementValues, b.complementValues)))
        return 0;
    for (size_t position = 0; position < criteria_.size(); ++position) {
        const KeyKind kind = kinds_[position];
        if (kind == BY_VALUE || kind == GUARDED) {
            const uint32_t bit = uint32_t{1} << position;
            if (!(aKeys.known & bit)) computeKey(position, a, aKeys);
            if (!(bKeys.known & bit)) computeKey(position, b, bKeys);
            if (kind == GUARDED && ((aKeys.supported ^ bKeys.supported) & bit)) continue;
            if (aKeys.values[position] != bKeys.values[position])
                return aKeys.values[position] > bKeys.values[position] ? 1 : -1;
            continue;
        }
        // A record without levels compares equal on both cost vectors.
        if (kind == BY_VECTORS && (aKeys.noLevels || bKeys.noLevels)) continue;
        if (const int result = sign(compare(position, a, b)); result != 0) return result;
    }
    return 0;
}

// Every criterion before an invalid one is read without checking, so that
// the invalid one still ends the run when the comparison reaches it.
int HEURISTICS::rank(const LOOKAHEAD_VALUES& a, const LOOKAHEAD_VALUES& b) const {
    for (size_t position = 0; position < criteria_.size(); ++position) {
        const unsigned criterion = criteria_[position];
        int64_t result = 0;
        switch (kinds_[position]) {
        case BY_VALUE: {
            const unsigned base = valueBases_[position];
            result = scalar(base, PLAIN_RECORD{&a}) - scalar(base, PLAIN_RECORD{&b});
            if (negated_[position]) result = -result;
            break;
        }
        case BY_VECTORS:
            if (withoutLevels(a) || withoutLevels(b)) continue;
            [[fallthrough]];
        case GUARDED:
        case DIRECTLY:
            result = compare(criterion, a, b);
            break;
        }
        if (result != 0) return result > 0 ? 1 : -1;
    }
    return 0;
}

} // namespace qor
