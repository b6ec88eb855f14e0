// The last refutations of the satisfiability engine. A search that refutes
// a clause set by unit propagation and backtracking only relies on the
// clauses its conflicts follow from (the conflicting clauses and, through
// the reasons of their false literals, every clause that forced one): they
// alone are unsatisfiable, and usually they are a part of the set. The model
// checker asks about clause sets of neighbouring assignments, which share
// most of their clauses, so a later set often contains every clause of such
// a refutation and is unsatisfiable without a search. Clauses are compared
// atom for atom in the order of the clause set; the hash only finds them.
#include "checking/sat_engine.hpp"

#include <algorithm>

namespace qor {

namespace {

constexpr uint32_t EMPTY_ENTRY = UINT32_MAX;
constexpr uint32_t CONSTRAINT_CLAUSE = uint32_t{1} << 31; // entry bit: in the constraint-like set

// A plain loop: the clauses are short, and nearly every comparison is of
// equal clauses, for which a library call costs more than the comparison.
bool sameAtoms(std::span<const GROUND_ATOM> atoms, const GROUND_ATOM* other) {
    for (size_t i = 0; i < atoms.size(); ++i) {
        if (atoms[i] != other[i]) return false;
    }
    return true;
}

} // namespace

bool SAT_ENGINE::keptRefutationApplies(const CLAUSE_SET& ruleClauses,
                                       const CLAUSE_SET& constraintClauses) {
    if (std::all_of(std::begin(refutationHashes_), std::end(refutationHashes_),
                    [](const std::vector<uint64_t>& hashes) { return hashes.empty(); }))
        return false;
    const uint32_t clauseCount = ruleClauses.size() + constraintClauses.size();
    size_t slots = 16;
    while (slots < 2 * size_t{clauseCount})
        slots *= 2;
    const size_t mask = slots - 1;
    clauseIndexHashes_.resize(slots);
    clauseIndexEntries_.assign(slots, EMPTY_ENTRY);
    auto index = [&](const CLAUSE_SET& clauses, uint32_t setBit) {
        for (uint32_t c = 0; c < clauses.size(); ++c) {
            const uint64_t hash = clauses.hash(c);
            size_t slot = hash & mask;
            while (clauseIndexEntries_[slot] != EMPTY_ENTRY)
                slot = (slot + 1) & mask;
            clauseIndexHashes_[slot] = hash;
            clauseIndexEntries_[slot] = setBit | c;
        }
    };
    index(ruleClauses, 0);
    index(constraintClauses, CONSTRAINT_CLAUSE);

    // Whether the kept clause at `atoms` (counts, then atoms) is in the set.
    auto contains = [&](uint64_t hash, const uint32_t* atoms) {
        const uint32_t positives = atoms[0];
        const uint32_t negatives = atoms[1];
        const GROUND_ATOM* positive = atoms + 2;
        const GROUND_ATOM* negative = positive + positives;
        for (size_t slot = hash & mask; clauseIndexEntries_[slot] != EMPTY_ENTRY;
             slot = (slot + 1) & mask) {
            if (clauseIndexHashes_[slot] != hash) continue;
            const uint32_t entry = clauseIndexEntries_[slot];
            const CLAUSE_SET& clauses = entry & CONSTRAINT_CLAUSE ? constraintClauses : ruleClauses;
            const uint32_t c = entry & ~CONSTRAINT_CLAUSE;
            const std::span<const GROUND_ATOM> p = clauses.positive(c);
            const std::span<const GROUND_ATOM> n = clauses.negative(c);
            if (p.size() == positives && n.size() == negatives && sameAtoms(p, positive) &&
                sameAtoms(n, negative))
                return true;
        }
        return false;
    };
    // The newest refutation first: it comes from the nearest assignment.
    for (uint32_t age = 1; age <= KEPT_REFUTATIONS; ++age) {
        const uint32_t r = (nextKeptRefutation_ + KEPT_REFUTATIONS - age) % KEPT_REFUTATIONS;
        const std::vector<uint64_t>& hashes = refutationHashes_[r];
        if (hashes.empty()) continue;
        const uint32_t* first = refutationAtoms_[r].data();
        MISSED_CLAUSE& missed = refutationMissed_[r];
        if (!contains(hashes[missed.clause], first + missed.offset)) continue;
        const uint32_t* atoms = first;
        bool all = true;
        for (uint32_t k = 0; k < hashes.size(); ++k) {
            if (k != missed.clause && !contains(hashes[k], atoms)) {
                missed = {k, static_cast<uint32_t>(atoms - first)};
                all = false;
                break;
            }
            atoms += 2 + atoms[0] + atoms[1];
        }
        if (all) return true;
    }
    return false;
}

void SAT_ENGINE::keepRefutation() {
    std::vector<uint32_t>& atoms = refutationAtoms_[nextKeptRefutation_];
    std::vector<uint64_t>& hashes = refutationHashes_[nextKeptRefutation_];
    refutationMissed_[nextKeptRefutation_] = MISSED_CLAUSE{};
    // Sized first and written through pointers: most loaded clauses of a
    // refuted test are marked, and a push_back per atom costs more than
    // translating it.
    const auto clauseCount = static_cast<uint32_t>(used_.size());
    size_t atomCount = 0;
    size_t markedCount = 0;
    for (uint32_t c = 0; c < clauseCount; ++c) {
        if (!used_[c]) continue;
        atomCount += 2 + literalsOf(c).size();
        ++markedCount;
    }
    atoms.resize(atomCount);
    hashes.resize(markedCount);
    uint32_t* out = atoms.data();
    uint64_t* hash = hashes.data();
    for (uint32_t c = 0; c < clauseCount; ++c) {
        if (!used_[c]) continue;
        // The literals of a clause are its positive ones, then its negative
        // ones, as in the clause set it was loaded from.
        const std::span<const uint32_t> literals = literalsOf(c);
        uint32_t* counts = out;
        out += 2;
        uint32_t positives = 0;
        *hash = 0;
        for (uint32_t literal : literals) {
            const bool negative = literal >= variableCount_;
            const GROUND_ATOM atom = atomOfVariable_[variableOf(literal)];
            *out++ = atom;
            positives += !negative;
            *hash += CLAUSE_SET::literalHash(atom, negative);
        }
        counts[0] = positives;
        counts[1] = static_cast<uint32_t>(literals.size()) - positives;
        ++hash;
    }
    // A refutation always ends in a conflicting clause, so the slot is only
    // taken when something was marked.
    if (!hashes.empty()) nextKeptRefutation_ = (nextKeptRefutation_ + 1) % KEPT_REFUTATIONS;
}

} // namespace qor
