/*
 * Flattens ground rules into one atom array, three adjoining ranges per rule, then inverts them
 * into lists from atom to rules. Adding only appends, so the lists match the rules only once
 * indexing has run after the last add.
 */
#include "checking/check_rules.hpp"

#include <algorithm>

namespace qor {

void CHECK_RULES::clear() {
    atoms_.clear();
    rules_.clear();
    occurrenceStart_.clear();
    occurrences_.clear();
    anyStart_.clear();
    anyOccurrences_.clear();
}

void CHECK_RULES::add(const GROUND_RULE& rule) {
    RULE r{};
    r.head = static_cast<uint32_t>(atoms_.size());
    atoms_.insert(atoms_.end(), rule.head.begin(), rule.head.end());
    r.positive = static_cast<uint32_t>(atoms_.size());
    // A rule without a body gets empty ranges. Two passes over the body keep positive and negated
    // atoms contiguous.
    if (rule.body) {
        for (const GROUND_LITERAL& literal : rule.body->literals) {
            if (literal.negative) continue;
            atoms_.push_back(literal.atom);
            r.bodyMeetsHead = r.bodyMeetsHead || std::find(rule.head.begin(), rule.head.end(),
                                                           literal.atom) != rule.head.end();
        }
    }
    r.negative = static_cast<uint32_t>(atoms_.size());
    if (rule.body) {
        for (const GROUND_LITERAL& literal : rule.body->literals) {
            if (literal.negative) atoms_.push_back(literal.atom);
        }
    }
    r.end = static_cast<uint32_t>(atoms_.size());
    rules_.push_back(r);
}

void CHECK_RULES::index() {
    // Counting sort of the positive body occurrences by atom, without a
    // scratch array: the counts become the ends of the lists, and placing
    // the occurrences from the last rule down turns them into the starts.
    GROUND_ATOM atoms = 0;
    for (GROUND_ATOM atom : atoms_)
        atoms = std::max(atoms, atom + 1);
    // The extra last slot counts nothing, so after summing it holds the total and closes the last
    // list. Two occurrences of atom 0 and one of atom 1 give 2,1,0, then 2,3,3, and 0,2,3 once
    // placed.
    occurrenceStart_.assign(atoms + size_t{1}, 0);
    for (uint32_t rule = 0; rule < size(); ++rule) {
        for (GROUND_ATOM atom : positiveBody(rule))
            ++occurrenceStart_[atom];
    }
    for (size_t i = 1; i < occurrenceStart_.size(); ++i)
        occurrenceStart_[i] += occurrenceStart_[i - 1];
    occurrences_.resize(occurrenceStart_.back());
    // Each list fills from its end, so descending rules leave it in ascending order.
    for (uint32_t rule = size(); rule-- > 0;) {
        for (GROUND_ATOM atom : positiveBody(rule))
            occurrences_[--occurrenceStart_[atom]] = rule;
    }
    // The same over all atoms of each rule.
    anyStart_.assign(atoms + size_t{1}, 0);
    for (const RULE& r : rules_) {
        // Head to end spans all three ranges; an atom in both head and body is listed twice.
        for (uint32_t i = r.head; i < r.end; ++i)
            ++anyStart_[atoms_[i]];
    }
    for (size_t i = 1; i < anyStart_.size(); ++i)
        anyStart_[i] += anyStart_[i - 1];
    anyOccurrences_.resize(anyStart_.back());
    for (uint32_t rule = size(); rule-- > 0;) {
        for (uint32_t i = rules_[rule].head; i < rules_[rule].end; ++i)
            anyOccurrences_[--anyStart_[atoms_[i]]] = rule;
    }
}

} // namespace qor
