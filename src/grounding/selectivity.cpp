#include "grounding/selectivity.hpp"

namespace qor {

double SELECTIVITY_CACHE::distinct(const ATOM& atom, uint32_t position,
                                   const EXTENSION* extension) {
    ENTRY& entry = entries_[atom.predicate()];
    if (!entry.computed) {
        // The extension counts distinct value words incrementally as atoms
        // arrive, so computing an entry costs one read per position.
        entry.computed = true;
        const auto arguments = atom.arguments();
        for (uint32_t i = 0; i < arguments.size() && i < POSITIONS; ++i) {
            entry.values[i] = arguments[i].isVariable() && extension
                                  ? static_cast<double>(extension->distinctValues(i))
                                  : 0.0;
        }
    }
    return position < POSITIONS ? entry.values[position] : 0.0;
}

void SELECTIVITY_CACHE::reset(uint32_t predicate) {
    entries_[predicate] = ENTRY();
}

void SELECTIVITY_CACHE::clear() {
    for (ENTRY& entry : entries_)
        entry = ENTRY();
}

} // namespace qor
