// HEURISTICS: the ranking of look-ahead candidates by a list of comparison
// criteria over their LOOKAHEAD_VALUES, with the per-criterion combination of
// a literal's values and its complement's. The lists are copied from the
// configuration and never change; a criterion index outside the known set
// ends the process when a comparison first uses it.
#pragma once

#include "grounding/ground_program.hpp"
#include "search/lookahead_values.hpp"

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

    // The criterion at `position` of the list for two candidates, their
    // records combined with the complements' when both have one.
    int64_t compare(size_t position, const CANDIDATE& a, const CANDIDATE& b) const;
    // One criterion index (1000 added negates it) over two single records.
    static int64_t compare(unsigned criterion, const LOOKAHEAD_VALUES& a,
                           const LOOKAHEAD_VALUES& b);
    // The combination of a literal's value x and its complement's value y.
    static int64_t combine(unsigned type, int64_t x, int64_t y);

  private:
    std::vector<unsigned> criteria_;
    std::vector<unsigned> combinations_;
    bool complements_ = false;
};

} // namespace qor
