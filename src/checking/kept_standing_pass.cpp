// The founded pass over all rules, with what it learns kept between checks.
// Whether a rule can found an atom or yield a check clause, and its one true
// head atom, depend on the values of its own atoms only, as X starts as every
// candidate atom. Consecutive checks of the search differ in the values of a
// few atoms, so only the rules containing those are looked at again. The
// founded atoms are kept too, each with the rule that founded it once all
// the candidates of its positive body were founded, and a count per rule of
// the candidates of its positive body not founded. After a change, an atom
// whose founding rule no longer founds it leaves, with every atom founded
// through it; then the changed rules and the rules of the atoms that left
// found what they can, which reaches the same (unique) fixpoint as a pass
// from scratch.
#include "checking/model_checker.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

namespace qor {

namespace {

// Eight bytes from `offset` bytes past `data`, as one word.
uint64_t wordAt(const void* data, size_t offset) {
    uint64_t word;
    std::memcpy(&word, static_cast<const char*>(data) + offset, sizeof word);
    return word;
}

// Calls `visit` for every index below `count` whose element differs between
// the two arrays, in increasing order. Few elements change between checks,
// so 64 bytes are compared at a time as eight words with one branch for all
// of them; only a block that differs is looked at element by element.
template <class T, class VISIT>
void forEachDifference(const T* now, const T* last, size_t count, VISIT visit) {
    constexpr size_t BLOCK = 64 / sizeof(T);
    static_assert(BLOCK * sizeof(T) == 64);
    size_t first = 0;
    for (; count - first >= BLOCK; first += BLOCK) {
        const T* a = now + first;
        const T* b = last + first;
        const uint64_t differ =
            ((wordAt(a, 0) ^ wordAt(b, 0)) | (wordAt(a, 8) ^ wordAt(b, 8))) |
            ((wordAt(a, 16) ^ wordAt(b, 16)) | (wordAt(a, 24) ^ wordAt(b, 24))) |
            ((wordAt(a, 32) ^ wordAt(b, 32)) | (wordAt(a, 40) ^ wordAt(b, 40))) |
            ((wordAt(a, 48) ^ wordAt(b, 48)) | (wordAt(a, 56) ^ wordAt(b, 56)));
        if (differ == 0) continue;
        for (size_t i = first; i < first + BLOCK; ++i) {
            if (now[i] != last[i]) visit(static_cast<GROUND_ATOM>(i));
        }
    }
    for (size_t i = first; i < count; ++i) {
        if (now[i] != last[i]) visit(static_cast<GROUND_ATOM>(i));
    }
}

} // namespace

void MODEL_CHECKER::standRule(uint32_t id) {
    const CHECK_RULES& rules = checkRules_;
    const TruthValue* values = values_.data();
    RULE_STANDING standing;
    // A true head atom outside X (an aggregate atom) is never in an
    // unfounded set, so the rule holds: it neither founds nor yields.
    GROUND_ATOM trueHead = NO_GROUND_ATOM;
    bool severalTrueHeads = false;
    bool holds = false;
    for (GROUND_ATOM atom : rules.head(id)) {
        if (!isTrueOrMustBeTrue(values[atom])) continue;
        if (aggregateAtom_[atom]) {
            holds = true;
            break;
        }
        severalTrueHeads = severalTrueHeads || trueHead != NO_GROUND_ATOM;
        trueHead = atom;
    }
    bool bodyFalse = holds || trueHead == NO_GROUND_ATOM;
    for (GROUND_ATOM atom : rules.negativeBody(id)) {
        if (bodyFalse) break;
        bodyFalse = isTrueOrMustBeTrue(values[atom]);
    }
    // The count of a rule that founds nothing is never read, so it is only
    // kept for those that found.
    uint32_t waiting = 0;
    const uint8_t* foundedAtom = foundedAtom_.data();
    for (GROUND_ATOM atom : rules.positiveBody(id)) {
        if (bodyFalse) break;
        bodyFalse = values[atom] == FALSE;
        waiting += isCandidate(atom) && !foundedAtom[atom];
    }
    if (!bodyFalse) {
        standing.yields = !rules.bodyMeetsHead(id);
        standing.founds = !severalTrueHeads;
        if (standing.founds) {
            standing.head = trueHead;
            waitingBody_[id] = waiting;
        }
    }
    // Most recomputations leave it as it was, so the bit is only flipped.
    if (standing.yields != standing_[id].yields)
        yieldingRules_[id / 64] ^= uint64_t{1} << (id % 64);
    standing_[id] = standing;
}

uint32_t MODEL_CHECKER::waitingBodyAtoms(uint32_t id) const {
    uint32_t waiting = 0;
    for (GROUND_ATOM atom : checkRules_.positiveBody(id))
        waiting += isCandidate(atom) && !foundedAtom_[atom];
    return waiting;
}

void MODEL_CHECKER::foundAtom(GROUND_ATOM atom, uint32_t source) {
    const CHECK_RULES& rules = checkRules_;
    // An atom founded leaves X with its rule noted, and is followed through
    // the rules that wait for it.
    auto found = [this](GROUND_ATOM founded, uint32_t rule) {
        foundedAtom_[founded] = 1;
        sourceRule_[founded] = rule;
        inX_[founded] = 0;
        xTouched_.push_back(founded);
        xBits_[founded / 64] &= ~(uint64_t{1} << (founded % 64));
        --xCount_;
        founded_.push_back(founded);
    };
    found(atom, source);
    while (!founded_.empty()) {
        const GROUND_ATOM next = founded_.back();
        founded_.pop_back();
        for (uint32_t id : rules.positiveOccurrences(next)) {
            const RULE_STANDING& standing = standing_[id];
            if (--waitingBody_[id] > 0 || !standing.founds || foundedAtom_[standing.head]) continue;
            found(standing.head, id);
        }
    }
}

void MODEL_CHECKER::unfoundAtom(GROUND_ATOM atom) {
    const CHECK_RULES& rules = checkRules_;
    // An atom that leaves the founded atoms returns to X, is listed, and is
    // followed through the rules that counted it as founded.
    auto leave = [this](GROUND_ATOM left) {
        foundedAtom_[left] = 0;
        inX_[left] = 1;
        xTouched_.push_back(left);
        xBits_[left / 64] |= uint64_t{1} << (left % 64);
        ++xCount_;
        unfounded_.push_back(left);
        founded_.push_back(left);
    };
    leave(atom);
    while (!founded_.empty()) {
        const GROUND_ATOM next = founded_.back();
        founded_.pop_back();
        for (uint32_t id : rules.positiveOccurrences(next)) {
            ++waitingBody_[id];
            const RULE_STANDING& standing = standing_[id];
            if (!standing.founds || !foundedAtom_[standing.head] ||
                sourceRule_[standing.head] != id)
                continue;
            leave(standing.head);
        }
    }
}

bool MODEL_CHECKER::ruleFounds(uint32_t id) const {
    const RULE_STANDING& standing = standing_[id];
    return standing.founds && waitingBody_[id] == 0;
}

void MODEL_CHECKER::foundAllAnew() {
    const CHECK_RULES& rules = checkRules_;
    std::fill(foundedAtom_.begin(), foundedAtom_.end(), 0);
    for (uint32_t id = 0; id < rules.size(); ++id) {
        if (standing_[id].founds) waitingBody_[id] = waitingBodyAtoms(id);
    }
    founded_.clear();
    for (uint32_t id = 0; id < rules.size(); ++id) {
        if (ruleFounds(id) && !foundedAtom_[standing_[id].head]) foundAtom(standing_[id].head, id);
    }
}

void MODEL_CHECKER::refoundChanged() {
    const CHECK_RULES& rules = checkRules_;
    founded_.clear();
    unfounded_.clear();
    // The changed rules were stood anew, with counts that see the founded
    // atoms of the last check less those that left the candidates (which no
    // count includes). An atom founded by a changed rule that no longer
    // founds it leaves the founded atoms, and with it every atom whose
    // founding rule needed it. Every rule that founds an atom not founded
    // now is a changed rule or has an atom that left as its head: before
    // the changes, all rules that founded had their head atom founded. An
    // atom founded here that leaves again through a later changed rule is
    // listed in unfounded_ and tried once more below.
    for (uint32_t id : changedRules_) {
        const bool founds = ruleFounds(id);
        const GROUND_ATOM head = standing_[id].head;
        for (GROUND_ATOM atom : rules.head(id)) {
            if (!foundedAtom_[atom] || sourceRule_[atom] != id) continue;
            if (founds && head == atom) continue;
            unfoundAtom(atom);
        }
        if (founds && !foundedAtom_[head]) foundAtom(head, id);
    }
    for (size_t i = 0; i < unfounded_.size(); ++i) {
        const GROUND_ATOM atom = unfounded_[i];
        if (foundedAtom_[atom]) continue;
        for (uint32_t id : rules.allOccurrences(atom)) {
            if (ruleFounds(id) && standing_[id].head == atom) {
                foundAtom(atom, id);
                break;
            }
        }
    }
}

void MODEL_CHECKER::foundedPassOverAll(bool found) {
    const CHECK_RULES& rules = checkRules_;
    const TruthValue* values = values_.data();
    const auto atomCount = static_cast<GROUND_ATOM>(values_.size());
    xTouched_.clear();
    xTouchedAll_ = false;
    if (lastValues_.size() != atomCount) {
        xTouchedAll_ = true;
        lastValues_.assign(values_.begin(), values_.end());
        standing_.assign(rules.size(), RULE_STANDING{});
        yieldingRules_.assign((rules.size() + size_t{63}) / 64, 0);
        changedRound_.assign(rules.size(), 0);
        round_ = 0;
        foundedAtom_.assign(atomCount, 0);
        sourceRule_.assign(atomCount, 0);
        waitingBody_.assign(rules.size(), 0);
        for (uint32_t id = 0; id < rules.size(); ++id)
            standRule(id);
        foundedKept_ = false;
        fillX();
        standingRenewed_ = true;
    } else {
        standingRenewed_ = false;
        if (++round_ == 0) {
            std::fill(changedRound_.begin(), changedRound_.end(), 0);
            round_ = 1;
        }
        changedRules_.clear();
        truthChanged_.clear();
        // X is marked in the same sweep, with its bits, but not listed;
        // few values change between checks. An atom that leaves
        // the candidates leaves the founded atoms too.
        xUnlisted_ = true;
        uint8_t* inX = inX_.data();
        uint8_t* foundedAtom = foundedAtom_.data();
        TruthValue* lastValues = lastValues_.data();
        const uint8_t* aggregate = aggregateAtom_.data();
        const bool kept = found && foundedKept_;
        auto valueChanged = [&](GROUND_ATOM atom, TruthValue value) {
            if (isTrueOrMustBeTrue(value) != isTrueOrMustBeTrue(lastValues[atom]))
                truthChanged_.push_back(atom);
            lastValues[atom] = value;
            for (uint32_t id : rules.allOccurrences(atom)) {
                if (changedRound_[id] == round_) continue;
                changedRound_[id] = round_;
                changedRules_.push_back(id);
            }
        };
        if (xKept_ && kept == xKeptFounded_) {
            // X is that of the last check, which differs only in the atoms
            // whose value changed: the founded atoms are kept with it.
            uint32_t inCount = xCount_;
            forEachDifference(values, lastValues, atomCount, [&](GROUND_ATOM atom) {
                const TruthValue value = values[atom];
                const bool candidate = isTrueOrMustBeTrue(value) && !aggregate[atom];
                foundedAtom[atom] &= static_cast<uint8_t>(candidate);
                const bool in = candidate && !(kept && foundedAtom[atom]);
                if (in != inX[atom]) {
                    xBits_[atom / 64] ^= uint64_t{1} << (atom % 64);
                    xTouched_.push_back(atom);
                }
                inCount += static_cast<uint32_t>(in) - inX[atom];
                inX[atom] = in;
                valueChanged(atom, value);
            });
            xCount_ = inCount;
        } else {
            xTouchedAll_ = true;
            uint32_t inCount = 0;
            for (GROUND_ATOM atom = 0; atom < atomCount; ++atom) {
                const TruthValue value = values[atom];
                const bool candidate = isTrueOrMustBeTrue(value) && !aggregate[atom];
                foundedAtom[atom] &= static_cast<uint8_t>(candidate);
                const bool in = candidate && !(kept && foundedAtom[atom]);
                inX[atom] = in;
                inCount += in;
                if (value != lastValues[atom]) valueChanged(atom, value);
            }
            xCount_ = inCount;
            markXBits();
        }
        for (uint32_t id : changedRules_)
            standRule(id);
    }

    if (found) {
        if (foundedKept_) {
            refoundChanged();
        } else {
            xTouchedAll_ = true;
            foundAllAnew();
            foundedKept_ = true;
        }
    } else {
        foundedKept_ = false;
    }

    xKeptFounded_ = found;
}

void MODEL_CHECKER::listYieldingRules() {
    // Written through a pointer: a push_back per rule costs more than the
    // test itself on programs with many checks.
    clauseRules_.resize(checkRules_.size());
    uint32_t* entries = clauseRules_.data();
    size_t yielding = 0;
    for (size_t word = 0; word < yieldingRules_.size(); ++word) {
        for (uint64_t bits = yieldingRules_[word]; bits != 0; bits &= bits - 1)
            entries[yielding++] = static_cast<uint32_t>(word * 64 + std::countr_zero(bits));
    }
    clauseRules_.resize(yielding);
}

void MODEL_CHECKER::markXBits() {
    const size_t atomCount = values_.size();
    xBits_.assign((atomCount + 63) / 64, 0);
    const uint8_t* inX = inX_.data();
    for (size_t atom = 0; atom < atomCount; ++atom)
        xBits_[atom / 64] |= uint64_t{inX[atom]} << (atom % 64);
}

void MODEL_CHECKER::fillX() {
    const auto atomCount = static_cast<GROUND_ATOM>(values_.size());
    xUnlisted_ = true;
    uint8_t* inX = inX_.data();
    uint32_t count = 0;
    for (GROUND_ATOM atom = 0; atom < atomCount; ++atom) {
        const bool candidate = isCandidate(atom);
        inX[atom] = candidate;
        count += candidate;
    }
    xCount_ = count;
    markXBits();
}

void MODEL_CHECKER::forgetChangedClauses() {
    const CHECK_RULES& rules = checkRules_;
    const size_t atomCount = values_.size();
    const uint64_t version = satEngine_.keptModelsVersion();
    if (!clausesInStep_ || standingRenewed_ || lastInX_.size() != atomCount ||
        clauseKnown_.size() != rules.size() || version != clausesModelsVersion_) {
        clauseKnown_.assign(rules.size(), UNKNOWN_CLAUSE);
        knownRules_.assign((rules.size() + size_t{63}) / 64, 0);
        clauseBits_.resize(rules.size());
        storedClauseOf_.assign(rules.size(), SAT_ENGINE::NO_STORED_CLAUSE);
        lastInX_.assign(inX_.begin(), inX_.begin() + static_cast<std::ptrdiff_t>(atomCount));
        clausesModelsVersion_ = version;
        missPlanes_.fill(0);
        missPlanesUsed_ = 0;
        knownClauses_ = 0;
        forgotten_.clear();
        allForgotten_ = true;
        return;
    }
    // A clause holds the positive body atoms in X and the true head atoms
    // (all in X while the rule yields), so the engine's id for it stays
    // right through changes of other values and of the other atoms in X.
    for (uint32_t id : changedRules_)
        forgetClause(id);
    for (GROUND_ATOM atom : truthChanged_) {
        for (uint32_t id : rules.allOccurrences(atom)) {
            const std::span<const GROUND_ATOM> head = rules.head(id);
            if (std::find(head.begin(), head.end(), atom) != head.end())
                storedClauseOf_[id] = SAT_ENGINE::NO_STORED_CLAUSE;
        }
    }
    const uint8_t* inX = inX_.data();
    uint8_t* lastInX = lastInX_.data();
    auto forgetAround = [&](GROUND_ATOM atom) {
        lastInX[atom] = inX[atom];
        for (uint32_t id : rules.allOccurrences(atom))
            forgetClause(id);
        for (uint32_t id : rules.positiveOccurrences(atom))
            storedClauseOf_[id] = SAT_ENGINE::NO_STORED_CLAUSE;
    };
    if (!xTouchedAll_) {
        // A repeat finds its mark equal to the last one already.
        for (GROUND_ATOM atom : xTouched_) {
            if (inX[atom] != lastInX[atom]) forgetAround(atom);
        }
        return;
    }
    forEachDifference(inX, static_cast<const uint8_t*>(lastInX), atomCount, forgetAround);
}

void MODEL_CHECKER::forgetClause(uint32_t id) {
    if (clauseKnown_[id] == KNOWN_CLAUSE) {
        // Subtracts one from the count of every model the clause fails in.
        MODEL_BITS borrow = ~clauseBits_[id];
        for (uint32_t p = 0; borrow != 0; ++p) {
            const MODEL_BITS next = ~missPlanes_[p] & borrow;
            missPlanes_[p] ^= borrow;
            borrow = next;
        }
        --knownClauses_;
        knownRules_[id / 64] &= ~(uint64_t{1} << (id % 64));
    }
    clauseKnown_[id] = UNKNOWN_CLAUSE;
    forgotten_.push_back(id);
}

void MODEL_CHECKER::knowClause(uint32_t id, MODEL_BITS satisfied) {
    clauseKnown_[id] = KNOWN_CLAUSE;
    knownRules_[id / 64] |= uint64_t{1} << (id % 64);
    clauseBits_[id] = satisfied;
    // Adds one to the count of every model the clause fails in.
    MODEL_BITS carry = ~satisfied;
    uint32_t p = 0;
    for (; carry != 0; ++p) {
        const MODEL_BITS next = missPlanes_[p] & carry;
        missPlanes_[p] ^= carry;
        carry = next;
    }
    missPlanesUsed_ = std::max(missPlanesUsed_, p);
    ++knownClauses_;
}

} // namespace qor
