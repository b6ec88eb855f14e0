#include "grounding/simplification.hpp"

#include <algorithm>

namespace qor {

namespace {

// Whether each ground atom is in the positive part: one look-up per atom
// instead of one per occurrence.
std::vector<uint8_t> positiveAtoms(const INTERPRETATION& I, const ATOM_TABLE& atoms) {
    std::vector<uint8_t> positive(atoms.size(), 0);
    for (GROUND_ATOM id = 0; id < atoms.size(); ++id)
        positive[id] = I.contains(INTERPRETATION::POSITIVE, atoms.atomOf(id));
    return positive;
}

bool satisfiedOrBlocked(const GROUND_RULE& rule, const std::vector<uint8_t>& positive) {
    for (GROUND_ATOM atom : rule.head) {
        if (positive[atom]) return true;
    }
    if (!rule.body) return false;
    const std::vector<GROUND_LITERAL>& literals = rule.body->literals;
    return std::any_of(literals.begin() + rule.body->firstNegative, literals.end(),
                       [&](GROUND_LITERAL literal) { return positive[literal.atom] != 0; });
}

// Deletes the positive literals that became true; the rest keep their order.
void dropTrueLiterals(GROUND_BODY& body, const std::vector<uint8_t>& positive) {
    const auto negatives = body.literals.begin() + body.firstNegative;
    const auto kept = std::remove_if(body.literals.begin(), negatives, [&](GROUND_LITERAL literal) {
        return positive[literal.atom] != 0;
    });
    body.firstNegative -= static_cast<uint32_t>(negatives - kept);
    body.literals.erase(kept, negatives);
}

} // namespace

void compactGroundRules(GROUND_PROGRAM& ground, const ATOM_TABLE& atoms) {
    const std::vector<uint8_t> positive = positiveAtoms(ground.I, atoms);
    ground.I.clear(INTERPRETATION::UNDEFINED);
    std::vector<GROUND_RULE>& rules = ground.rules;
    size_t i = 0;
    while (i < rules.size()) {
        GROUND_RULE& rule = rules[i];
        if (satisfiedOrBlocked(rule, positive)) {
            // Constant-time removal: the last rule fills the gap and is
            // examined next, which is what gives the residual rule order.
            if (i + 1 < rules.size()) rule = std::move(rules.back());
            rules.pop_back();
            continue;
        }
        for (GROUND_ATOM atom : rule.head)
            ground.I.insert(INTERPRETATION::UNDEFINED, atoms.atomOf(atom));
        if (rule.body) dropTrueLiterals(*rule.body, positive);
        ++i;
    }
}

} // namespace qor
