#include "checking/check_rules.hpp"

#include <algorithm>

namespace qor {

void CHECK_RULES::clear() {
    atoms_.clear();
    rules_.clear();
}

void CHECK_RULES::add(const GROUND_RULE& rule) {
    RULE r{};
    r.head = static_cast<uint32_t>(atoms_.size());
    atoms_.insert(atoms_.end(), rule.head.begin(), rule.head.end());
    r.positive = static_cast<uint32_t>(atoms_.size());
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

} // namespace qor
