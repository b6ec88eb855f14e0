#include "search/assignment.hpp"

namespace qor {

ASSIGNMENT::ASSIGNMENT(uint32_t atomCount, std::span<const uint32_t> initialCost)
    : values_(atomCount, UNDEFINED), seenValues_(atomCount, UNDEFINED),
      cost_(initialCost.begin(), initialCost.end()) {}

void ASSIGNMENT::addCost(uint32_t levelIndex, uint32_t weight) {
    if (recordChanges_) costLog_.push_back({levelIndex, cost_[levelIndex]});
    cost_[levelIndex] += weight;
}

void ASSIGNMENT::copyModel(const ASSIGNMENT& other) {
    values_.assign(other.values_.begin(), other.values_.end());
    cost_.assign(other.cost_.begin(), other.cost_.end());
    pendingMustBeTrue_ = other.pendingMustBeTrue_;
    recordChanges_ = false;
    valueLog_.clear();
    costLog_.clear();
    markers_.clear();
}

void ASSIGNMENT::undoToMarker() {
    const MARKER marker = markers_.back();
    markers_.pop_back();
    for (size_t i = valueLog_.size(); i > marker.values; --i) {
        const VALUE_CHANGE change = valueLog_[i - 1];
        values_[change.atom] = change.previous;
        seenValues_[change.atom] = static_cast<uint8_t>(change.previous);
    }
    valueLog_.resize(marker.values);
    pendingMustBeTrue_ = marker.pendingMustBeTrue;
    for (size_t i = costLog_.size(); i > marker.costs; --i) {
        const COST_CHANGE change = costLog_[i - 1];
        cost_[change.level] = change.previous;
    }
    costLog_.resize(marker.costs);
}

} // namespace qor
