// SAT_ENGINE: a Davis-Putnam-Logemann-Loveland search (unit propagation, pure
// literals, failed-literal look-ahead, product-rule branching) over clauses
// whose variables are ground atoms, and CLAUSE_SET, the flat clause store the
// model checker fills. The engine owns its work arrays and keeps them from one
// test to the next; it never keeps clauses or results between tests.
#pragma once

#include "grounding/ground_program.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace qor {

// Clauses over ground atoms, each a list of positive atoms followed by a list
// of negative ones, in insertion order. A clause is built by adding its
// positive atoms, then its negative atoms, then closing it.
class CLAUSE_SET {
  public:
    void clear();
    void addPositive(GROUND_ATOM atom); // only before the first addNegative of a clause
    void addNegative(GROUND_ATOM atom);
    void closeClause();

    uint32_t size() const { return static_cast<uint32_t>(firstNegative_.size()); }
    std::span<const GROUND_ATOM> positive(uint32_t clause) const {
        return {atoms_.data() + start_[clause], firstNegative_[clause] - start_[clause]};
    }
    std::span<const GROUND_ATOM> negative(uint32_t clause) const {
        return {atoms_.data() + firstNegative_[clause],
                start_[clause + 1] - firstNegative_[clause]};
    }

  private:
    std::vector<GROUND_ATOM> atoms_;
    std::vector<uint32_t> start_{0};          // clause i is atoms_[start_[i], start_[i + 1])
    std::vector<uint32_t> firstNegative_;     // per closed clause
    uint32_t openFirstNegative_ = UINT32_MAX; // first negative atom of the open clause, if any
};

class SAT_ENGINE {
  public:
    // Whether the rule-like clauses and the constraint-like clauses (read in
    // that order) have a common model. The variables are the atoms marked in
    // `candidateMarks` (one byte per ground atom); every atom of a clause
    // must be marked. A clause without atoms makes the set unsatisfiable.
    bool satisfiable(const CLAUSE_SET& ruleClauses, const CLAUSE_SET& constraintClauses,
                     std::span<const uint8_t> candidateMarks);
};

} // namespace qor
