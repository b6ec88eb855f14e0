// CHECK_RULES: the model checker's own copy of the rules it checks, laid out
// flat (one array of atoms, one small record per rule) so that the passes of
// a check read each rule without chasing pointers. Owned by the checker and
// built from a rule container that must not change while the copy is used;
// rule r of the copy is rule r of the container.
#pragma once

#include "grounding/ground_program.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace qor {

class CHECK_RULES {
  public:
    void clear();
    void add(const GROUND_RULE& rule); // as the next rule
    // Builds the occurrence lists; called after the last add.
    void index();

    uint32_t size() const { return static_cast<uint32_t>(rules_.size()); }
    std::span<const GROUND_ATOM> head(uint32_t rule) const {
        const RULE& r = rules_[rule];
        return {atoms_.data() + r.head, r.positive - r.head};
    }
    std::span<const GROUND_ATOM> positiveBody(uint32_t rule) const {
        const RULE& r = rules_[rule];
        return {atoms_.data() + r.positive, r.negative - r.positive};
    }
    std::span<const GROUND_ATOM> negativeBody(uint32_t rule) const {
        const RULE& r = rules_[rule];
        return {atoms_.data() + r.negative, r.end - r.negative};
    }
    // Whether a positive body atom is also a head atom: such a rule never
    // supports its head atoms in an unfounded set.
    bool bodyMeetsHead(uint32_t rule) const { return rules_[rule].bodyMeetsHead; }
    // One more than the largest atom of the rules (0 without atoms).
    GROUND_ATOM atomBound() const {
        return occurrenceStart_.empty() ? 0 : static_cast<GROUND_ATOM>(occurrenceStart_.size() - 1);
    }
    // The rules with `atom` in their positive body, once per occurrence, in
    // rule order (empty for atoms beyond those of the rules).
    std::span<const uint32_t> positiveOccurrences(GROUND_ATOM atom) const {
        if (atom + size_t{1} >= occurrenceStart_.size()) return {};
        return {occurrences_.data() + occurrenceStart_[atom],
                occurrenceStart_[atom + 1] - occurrenceStart_[atom]};
    }

    // The rules in which `atom` occurs at all (head or body), once per
    // occurrence, in rule order (empty for atoms beyond those of the rules).
    std::span<const uint32_t> allOccurrences(GROUND_ATOM atom) const {
        if (atom + size_t{1} >= anyStart_.size()) return {};
        return {anyOccurrences_.data() + anyStart_[atom], anyStart_[atom + 1] - anyStart_[atom]};
    }

  private:
    // Offsets into atoms_: head atoms, positive body atoms, negated body
    // atoms, each in the order of the rule.
    struct RULE {
        uint32_t head;
        uint32_t positive;
        uint32_t negative;
        uint32_t end;
        bool bodyMeetsHead;
    };
    std::vector<GROUND_ATOM> atoms_;
    std::vector<RULE> rules_;
    std::vector<uint32_t> occurrenceStart_; // per atom, into occurrences_
    std::vector<uint32_t> occurrences_;     // rules, grouped by positive body atom
    std::vector<uint32_t> anyStart_;        // per atom, into anyOccurrences_
    std::vector<uint32_t> anyOccurrences_;  // rules, grouped by any atom they contain
};

} // namespace qor
