// HEURISTICS: the ranking of look-ahead candidates by a list of comparison
// criteria over their LOOKAHEAD_VALUES, with the per-criterion combination of
// a literal's values and its complement's. The lists are copied from the
// configuration and never change; a criterion index outside the known set
// ends the process when a comparison first uses it.
#pragma once

#include "grounding/ground_program.hpp"
#include "search/lookahead_values.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace qor {

// A literal that survived its look-ahead, with what assuming it did and,
// when complements are looked ahead too, what assuming its complement did.
struct CANDIDATE {
    GROUND_ATOM atom = NO_GROUND_ATOM;
    bool negative = false;
    LOOKAHEAD_VALUES values;
    LOOKAHEAD_VALUES complementValues;
    bool hasComplement = false;
};

// What one candidate contributes to its comparisons, computed once per
// candidate when a comparison first needs it: per
// position of the criteria list, a value that ranks candidates by plain
// order (nearly every criterion is the difference of two such values), and
// for the guarded criteria whether the candidate supported any must-be-true
// atom.
struct RANK_KEYS {
    static constexpr size_t POSITIONS = 12; // later positions are compared directly
    std::array<int64_t, POSITIONS> values;
    uint32_t known = 0;     // bit j: values[j] and bit j of `supported` are computed
    uint32_t supported = 0; // bit j: the guard's count at position j is non-zero
    int order = 2;          // rank of the literal's record against the complement's; 2: not yet
    bool noLevels = false;  // no cost vectors: criteria 7 and 8 give 0
};

class HEURISTICS {
  public:
    HEURISTICS() = default;
    // `combinations[j]` combines the literal's and the complement's values
    // for `criteria[j]`; it is read only when `complements` is set.
    HEURISTICS(std::vector<unsigned> criteria, std::vector<unsigned> combinations,
               bool complements);

    // Positive when `a` ranks higher, negative when `b` does, 0 on a tie:
    // the first criterion of the list with a non-zero result decides.
    int rank(const CANDIDATE& a, const CANDIDATE& b) const;
    // The same over two single records (the polarity of a branch).
    int rank(const LOOKAHEAD_VALUES& a, const LOOKAHEAD_VALUES& b) const;

    // Starts the keys of `candidate` for the comparisons below.
    static void resetKeys(const CANDIDATE& candidate, RANK_KEYS& keys);
    // The same result as rank(a, b), reading the candidates' keys and
    // computing those not known yet.
    int rank(const CANDIDATE& a, RANK_KEYS& aKeys, const CANDIDATE& b, RANK_KEYS& bKeys) const;

    // The criterion at `position` of the list for two candidates, their
    // records combined with the complements' when both have one.
    int64_t compare(size_t position, const CANDIDATE& a, const CANDIDATE& b) const;
    // One criterion index (1000 added negates it) over two single records.
    static int64_t compare(unsigned criterion, const LOOKAHEAD_VALUES& a,
                           const LOOKAHEAD_VALUES& b);
    // The combination of a literal's value x and its complement's value y.
    static int64_t combine(unsigned type, int64_t x, int64_t y);

  private:
    // How a position of the list is compared by keys.
    enum KeyKind : uint8_t {
        BY_VALUE,   // the difference of the two keys
        GUARDED,    // the same when both or neither supported anything
        BY_VECTORS, // cost vectors: 0 when a candidate has none, else direct
        DIRECTLY,   // compare() on the records
    };
    void computeKey(size_t position, const CANDIDATE& candidate, RANK_KEYS& keys) const;
    void computeFieldwiseKeys(const CANDIDATE& candidate, RANK_KEYS& keys) const;

    std::vector<unsigned> criteria_;
    std::vector<unsigned> combinations_;
    bool complements_ = false;
    std::vector<KeyKind> kinds_; // per position of criteria_
    // Per position of a valid criterion: the criterion whose value the key
    // holds (a guarded criterion keys the unguarded one) and whether the
    // list negates it.
    std::vector<uint8_t> valueBases_;
    std::vector<uint8_t> negated_;
    // Per position: its key is a function of the candidate's counters, or of
    // the sums of its literal's and complement's counters (combination type
    // 0), whichever the candidate has; such keys are computed together.
    std::vector<uint8_t> fieldwise_;
    std::vector<uint8_t> fieldwisePositions_; // the positions marked in fieldwise_
    uint32_t fieldwiseMask_ = 0;              // bit j: position j is fieldwise
    // No criterion ranks a candidate against an equal one (12 does).
    bool equalTies_ = false;
    // Keys are used only when every criterion is valid: an invalid one must
    // end the run at the first comparison that reaches it, not earlier.
    bool keyed_ = false;
};

} // namespace qor
