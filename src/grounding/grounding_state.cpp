/*
 * Keeps the per-predicate bookkeeping of a grounding iteration: atom counts, Delta lists and
 * lazily built extensions. deriveTrue and addUndefined record atoms in the new Delta, and
 * swapDeltas then makes that the current Delta. The change flag is only raised here, not lowered.
 */
#include "grounding/grounding_state.hpp"

#include "program/predicate.hpp"
#include "program/store.hpp"

namespace qor {

GROUNDING_STATE::GROUNDING_STATE(uint32_t predicates)
    : noUndefined(predicates, 1), complete(predicates, 0), countI(predicates, 0),
      countDelta(predicates, 0), countNewDelta(predicates, 0), indices(predicates),
      selectivity(predicates), extensions_(predicates), inNewDelta_(predicates, 0) {
    // The facts table may be shorter than the predicate count; predicates beyond it keep count 0.
    for (uint32_t p = 0; p < predicates && p < program.facts.size(); ++p)
        countI[p] = static_cast<uint32_t>(program.facts[p].size());
}

bool GROUNDING_STATE::isEdb(uint32_t predicate) {
    const int32_t kind = predicateTable.kind(predicate);
    return kind == PREDICATE_EDB || kind == PREDICATE_UNDETERMINED;
}

EXTENSION& GROUNDING_STATE::extension(uint32_t predicate) {
    std::unique_ptr<EXTENSION>& slot = extensions_[predicate];
    if (!slot) {
        slot = std::make_unique<EXTENSION>(predicate, predicateTable.arity(predicate));
        // Only EDB or undetermined predicates are preloaded with facts; others start empty.
        if (isEdb(predicate) && predicate < program.facts.size()) {
            for (const ATOM& fact : program.facts[predicate].ordered())
                slot->addFact(fact.arguments());
        }
    }
    return *slot;
}

void GROUNDING_STATE::noteNewDelta(uint32_t predicate) {
    // The flag keeps each predicate listed once, so swapDeltas promotes it once.
    if (inNewDelta_[predicate]) return;
    inNewDelta_[predicate] = 1;
    newDeltaPredicates.push_back(predicate);
}

void GROUNDING_STATE::deriveTrue(EXTENSION& extension, uint32_t id) {
    const uint32_t predicate = extension.predicate();
    // An atom that was undefined in the new Delta only changes its part.
    if (!extension.has(id, STATE_NEW_UNDEFINED)) {
        // An atom passed to addUndefined and then derived true adds 1 to the count, not 2.
        changed = true;
        ++countNewDelta[predicate];
    }
    extension.addNewPositive(id);
    noteNewDelta(predicate);
}

void GROUNDING_STATE::addUndefined(EXTENSION& extension, uint32_t id) {
    const uint32_t predicate = extension.predicate();
    changed = true;
    extension.addNewUndefined(id);
    noUndefined[predicate] = 0;
    ++countNewDelta[predicate];
    noteNewDelta(predicate);
}

void GROUNDING_STATE::swapDeltas() {
    for (uint32_t predicate : newDeltaPredicates) {
        extensions_[predicate]->promoteNewDelta();
        inNewDelta_[predicate] = 0;
    }
    // Swapping before clearing hands the old list's storage to the next iteration.
    deltaPredicates.swap(newDeltaPredicates);
    newDeltaPredicates.clear();
    countDelta.swap(countNewDelta);
}

void GROUNDING_STATE::release() {
    indices.destroyAll();
    selectivity.clear();
    // Swapping with a temporary frees the storage; the null slots let extension() build afresh.
    std::vector<std::unique_ptr<EXTENSION>>().swap(extensions_);
    extensions_.resize(noUndefined.size());
}

} // namespace qor
