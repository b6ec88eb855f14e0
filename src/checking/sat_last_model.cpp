// The last models of the satisfiability engine. The model checker asks about
// clause sets of neighbouring assignments of the search, which often share
// an unfounded set; a kept model that satisfies the new clauses answers the
// test without loading them. The engine keeps the last KEPT_MODEL_COUNT
// models as one bit each per atom, so that one pass over the clauses tries
// them all.
// Atoms outside the model count as false.
#include "checking/sat_engine.hpp"

namespace qor {

MODEL_BITS SAT_ENGINE::modelsSatisfying(const CLAUSE_SET& clauses, MODEL_BITS models) const {
    auto bits = [this](GROUND_ATOM atom) -> MODEL_BITS {
        return atom < modelBits_.size() ? modelBits_[atom] : 0;
    };
    for (uint32_t c = 0; c < clauses.size() && models != 0; ++c) {
        MODEL_BITS satisfied = 0;
        for (GROUND_ATOM atom : clauses.positive(c)) {
            satisfied |= bits(atom);
            if ((satisfied & models) == models) break;
        }
        if ((satisfied & models) == models) continue;
        for (GROUND_ATOM atom : clauses.negative(c)) {
            satisfied |= ~bits(atom);
            if ((satisfied & models) == models) break;
        }
        models &= satisfied;
    }
    return models;
}

void SAT_ENGINE::keepModel(std::span<const GROUND_ATOM> trueAtoms) {
    // The model kept or used longest ago gives its place to the new one.
    ++keptModelsVersion_;
    uint32_t slot = 0;
    for (uint32_t k = 1; k < KEPT_MODEL_COUNT; ++k) {
        if (modelUse_[k] < modelUse_[slot]) slot = k;
    }
    modelUse_[slot] = ++modelClock_;
    std::vector<GROUND_ATOM>& atoms = keptModelAtoms_[slot];
    const auto bit = MODEL_BITS{1} << slot;
    for (GROUND_ATOM atom : atoms)
        modelBits_[atom] &= ~bit;
    atoms.clear();
    for (GROUND_ATOM atom : trueAtoms) {
        if (atom >= modelBits_.size()) modelBits_.resize(atom + size_t{1}, 0);
        modelBits_[atom] |= bit;
    }
    atoms.assign(trueAtoms.begin(), trueAtoms.end());
}

} // namespace qor
