// The three emitters of rule instantiation: for every substitution that
// satisfies a body they build the ground body from the literals that are not
// decided yet and store a ground rule (or derive its single head atom), a
// ground constraint, or a ground weak constraint.
#include "grounding/rule_instantiation.hpp"

#include "program/predicate.hpp"
#include "program/hash.hpp"

namespace qor {

namespace {

// Probes `slots` (hash in the high word, index + 1 in the low word) for an
// entry with `hash` whose record `same` accepts.
template <class Same>
bool findEntry(const std::vector<uint64_t>& slots, uint32_t hash, Same&& same) {
    // An empty table has no valid mask. Otherwise its size is a power of two and a free slot
    // exists, which ends the probe.
    if (slots.empty()) return false;
    const size_t mask = slots.size() - 1;
    for (size_t slot = hash & mask; slots[slot] != 0; slot = (slot + 1) & mask) {
        const uint64_t entry = slots[slot];
        // The stored hash is compared first, so the record itself is looked up only on a full
        // 32-bit match. The index is stored plus one, which keeps 0 free to mark an empty slot.
        if ((entry >> 32) == hash && same(static_cast<uint32_t>(entry & 0xFFFFFFFFu) - 1)) {
            return true;
        }
    }
    return false;
}

} // namespace

// The returned span points into scratch_ and holds only until the next call.
std::span<const TERM> RULE_INSTANTIATION::applied(const ATOM& atom) {
    const auto pattern = atom.arguments();
    scratch_.resize(pattern.size());
    for (size_t a = 0; a < pattern.size(); ++a)
        scratch_[a] = substitution_.apply(pattern[a]);
    return scratch_;
}

void RULE_INSTANTIATION::emit() {
    switch (statement_) {
    case STATEMENT_RULE:
        emitRule();
        break;
    case STATEMENT_CONSTRAINT:
        emitConstraint();
        break;
    case STATEMENT_WEAK:
        emitWeakConstraint();
        break;
    }
}

// Collects into body_ what the matching left open, so an empty body_ means that the body is true
// under this substitution. Returns false only when interning an aggregate has changed the status,
// and the emitters then store nothing.
bool RULE_INSTANTIATION::buildGroundBody() {
    body_.literals.clear();
    for (uint32_t i = 0; i < literals_.size(); ++i) {
        const BODY_LITERAL& literal = literals_[i];
        // Built-ins and literals of predicates defined by facts hold by
        // construction of the substitution.
        if (literal.kind == LITERAL_BUILTIN || (literal.kind == LITERAL_ORDINARY && literal.edb)) {
            continue;
        }
        const uint8_t negative = literal.negative ? 1 : 0;
        if (literal.kind == LITERAL_AGGREGATE) {
            const AggregateTruth truth = aggregateTruth_[i];
            // A decided aggregate is dropped when it satisfies the literal: a true one if
            // positive, a false one if negated.
            if (truth == (literal.negative ? AGGREGATE_FALSE : AGGREGATE_TRUE)) continue;
            body_.literals.push_back({state_.aggregates->intern(state_, i), negative});
            if (state_.status != STATUS_OK) return false;
            continue;
        }
        EXTENSION& extension = state_.extension(literal.predicate);
        uint32_t id = matched_[i];
        if (!literal.negative) {
            // An atom already true adds no condition; one that is merely undefined stays in the
            // body.
            if (extension.has(id, STATE_I_POSITIVE | STATE_DELTA_POSITIVE)) continue;
            body_.literals.push_back({extension.groundAtom(id), 0});
            continue;
        }
        if (!state_.complete[literal.predicate]) {
            // Its atom may still be derived: it stays, registered.
            if (id == EXTENSION::NONE) id = extension.findOrAdd(applied(*literal.atom));
            body_.literals.push_back({extension.groundAtom(id), 1});
        } else if (!state_.noUndefined[literal.predicate] && id != EXTENSION::NONE &&
                   extension.has(id, STATE_I_UNDEFINED | STATE_DELTA_UNDEFINED)) {
            body_.literals.push_back({extension.groundAtom(id), 1});
        }
    }
    return true;
}

uint32_t RULE_INSTANTIATION::contentHash(std::span<const GROUND_ATOM> head) const {
    uint64_t h = hashMix(HASH_SEED, number_);
    for (GROUND_ATOM atom : head)
        h = hashMix(h, atom);
    // Separates head from body, so that moving an atom from one to the other changes the hashed
    // sequence.
    h = hashMix(h, 0xFFFFFFFFu);
    for (GROUND_LITERAL literal : body_.literals)
        h = hashMix(h, (uint64_t{literal.atom} << 1) | literal.negative);
    return hashFinish(h);
}

// The caller must have ruled out a duplicate, as this inserts without comparing.
void RULE_INSTANTIATION::remember(std::vector<uint64_t>& slots, uint32_t hash, size_t index) {
    // Kept at most half full, so probes stay short and always end.
    if (2 * (index + 1) > slots.size()) {
        // Starts at 64 slots and doubles, which keeps the size a power of two for the mask. Index
        // 32 is the first to need 128, since 2 * 33 exceeds 64.
        std::vector<uint64_t> old(std::max<size_t>(64, slots.size() * 2), 0);
        old.swap(slots);
        const size_t mask = slots.size() - 1;
        for (uint64_t entry : old) {
            if (entry == 0) continue;
            // The full hash is kept in the entry, so rehashing needs no access to the stored
            // rules.
            size_t slot = (entry >> 32) & mask;
            while (slots[slot] != 0)
                slot = (slot + 1) & mask;
            slots[slot] = entry;
        }
    }
    const size_t mask = slots.size() - 1;
    size_t slot = hash & mask;
    while (slots[slot] != 0)
        slot = (slot + 1) & mask;
    slots[slot] = (uint64_t{hash} << 32) | (index + 1);
}

bool RULE_INSTANTIATION::isDuplicateRule(uint32_t hash) const {
    return findEntry(ruleSlots_, hash, [&](uint32_t index) {
        const GROUND_RULE& rule = groundProgram.rules[index];
        // Rules count as duplicates only within the same source statement, and head and body must
        // agree in order as well as content.
        if (ruleSource_[index] != number_ || rule.head != head_) return false;
        // A rule with an empty body was stored with a null body, so that case is compared
        // separately.
        if (!rule.body) return body_.literals.empty();
        return rule.body->literals == body_.literals;
    });
}

bool RULE_INSTANTIATION::isDuplicateConstraint(uint32_t hash) const {
    return findEntry(constraintSlots_, hash, [&](uint32_t index) {
        return constraintSource_[index] == number_ &&
               groundProgram.constraints[index].body.literals == body_.literals;
    });
}

void RULE_INSTANTIATION::emitRule() {
    constexpr uint8_t TRUE_ANYWHERE = STATE_I_POSITIVE | STATE_DELTA_POSITIVE | STATE_NEW_POSITIVE;
    headExtensions_.clear();
    headIds_.clear();
    for (const ATOM& atom : rule_->head()) {
        EXTENSION& extension = state_.extension(atom.predicate());
        const uint32_t id = extension.findOrAdd(applied(atom));
        // A rule with a true head atom is satisfied already.
        if (extension.has(id, TRUE_ANYWHERE)) return;
        bool repeated = false;
        for (size_t h = 0; h < headIds_.size(); ++h)
            repeated = repeated || (headExtensions_[h] == &extension && headIds_[h] == id);
        // Merging equal head atoms can turn a disjunction into a single head: a(X) v a(Y) with X =
        // Y = 1 leaves just a(1), which can then be derived outright if the body is empty.
        if (repeated) continue;
        headExtensions_.push_back(&extension);
        headIds_.push_back(id);
    }
    if (!buildGroundBody()) return;
    if (body_.literals.empty() && headIds_.size() == 1) {
        state_.deriveTrue(*headExtensions_[0], headIds_[0]);
        return;
    }
    head_.clear();
    for (size_t h = 0; h < headIds_.size(); ++h)
        head_.push_back(headExtensions_[h]->groundAtom(headIds_[h]));
    const uint32_t hash = contentHash(head_);
    // A duplicate can stop here, because the first copy already marked its head atoms as
    // undefined.
    if (isDuplicateRule(hash)) return;
    const size_t index = groundProgram.rules.size();
    groundProgram.addRule(head_, body_.literals.empty() ? nullptr : &body_);
    // Source numbers run parallel to groundProgram.rules; entries for rules added elsewhere are
    // filled with 0 and are not in the hash table.
    ruleSource_.resize(index + 1);
    ruleSource_[index] = number_;
    remember(ruleSlots_, hash, index);
    constexpr uint8_t UNDEFINED_ANYWHERE =
        STATE_I_UNDEFINED | STATE_DELTA_UNDEFINED | STATE_NEW_UNDEFINED;
    for (size_t h = 0; h < headIds_.size(); ++h) {
        // An atom already undefined in any of the three states is not added a second time.
        if (!headExtensions_[h]->has(headIds_[h], UNDEFINED_ANYWHERE)) {
            state_.addUndefined(*headExtensions_[h], headIds_[h]);
        }
    }
}

void RULE_INSTANTIATION::emitConstraint() {
    if (!buildGroundBody()) return;
    // Nothing is left that could still make the body false, so the constraint is violated in every
    // model and the program is inconsistent.
    if (body_.literals.empty()) {
        state_.status = STATUS_INCONSISTENT;
        if (state_.instantiate) explainViolatedConstraint(*constraint_);
        return;
    }
    // Constraints have no head, so an empty one is hashed; they use their own table and source
    // list, apart from the rules.
    const uint32_t hash = contentHash({});
    if (isDuplicateConstraint(hash)) return;
    const size_t index = groundProgram.constraints.size();
    groundProgram.addConstraint(body_.literals);
    constraintSource_.resize(index + 1);
    constraintSource_[index] = number_;
    remember(constraintSlots_, hash, index);
}

void RULE_INSTANTIATION::emitWeakConstraint() {
    if (!buildGroundBody()) return;
    // Weight and level are taken under the current substitution, so one weak constraint can yield
    // different costs. Neither duplicates nor an empty body get special treatment here: each
    // substitution adds its own entry.
    const TERM weight = groundWeight(*weak_, substitution_);
    const TERM level = groundLevel(*weak_, substitution_);
    groundProgram.addWeakConstraint(body_.literals, weight, level);
}

} // namespace qor
