// Query pruning: answering a non-ground query bravely or cautiously needs
// only the answer sets that change the answers. Once one answer set has
// been found, a branch in which every query atom not yet bravely true is
// already false (brave reasoning), or every query atom still among the
// cautious answers is already true or must be true (cautious reasoning),
// holds no answer set that matters, and propagation fails on it the way the
// weak-constraint bound rejects a too expensive branch; with one such atom
// left open, that atom is forced the other way.
#include "search/model_generator.hpp"

namespace qor {

void MODEL_GENERATOR::setUpQueryPruning() {
    queryPruningActive_ = false;
    querySettled_ = 0;
    queryOpenCount_ = 0;
    queryOpen_.clear();
    if (config_.queryPruning == QUERY_PRUNING_OFF) return;
    queryOpen_.assign(atomCount_, 0);
    for (GROUND_ATOM atom : config_.queryAtoms) {
        queryOpenCount_ += queryOpen_[atom] == 0;
        queryOpen_[atom] = 1;
    }
}

// Called before the event is marked seen: an atom is counted once, on the
// first event that gives it a settling value.
void MODEL_GENERATOR::countQueryEvent(PROPAGATION_QUEUE::EVENT event) {
    if (!queryOpen_[event.atom] || !assignment_->seenUndefined(event.atom)) return;
    const bool settles = config_.queryPruning == QUERY_PRUNING_BRAVE
                             ? event.value == FALSE
                             : event.value == TRUE || event.value == MUST_BE_TRUE;
    if (!settles) return;
    aggregateTrail_.save(&querySettled_, level_);
    ++querySettled_;
    if (queryPruningActive_ && querySettled_ + 1 == queryOpenCount_) forceLastQueryAtom();
}

// One open atom is left unsettled: the branches that settle it too are
// pruned, so it takes the other value. An atom whose value waits in the
// queue is left to its event.
void MODEL_GENERATOR::forceLastQueryAtom() {
    for (GROUND_ATOM atom : config_.queryAtoms) {
        if (!queryOpen_[atom] || value(atom) != UNDEFINED) continue;
        assign(atom, config_.queryPruning == QUERY_PRUNING_BRAVE ? MUST_BE_TRUE : FALSE);
        return;
    }
}

void MODEL_GENERATOR::closeQueryAtom(GROUND_ATOM atom) {
    if (config_.queryPruning == QUERY_PRUNING_OFF || !queryOpen_[atom]) return;
    queryOpen_[atom] = 0;
    --queryOpenCount_;
}

} // namespace qor
