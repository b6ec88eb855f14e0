// The persistent search of the satisfiability engine. The model checker asks
// about clause sets of neighbouring assignments, which differ in a few
// clauses, so a search that starts from scratch every time relearns the same
// facts. This one keeps its clause database from one test to the next: each
// distinct clause C asked about is stored once as C or not a_C, with an
// activation variable a_C of its own, and a test assumes a_C for each of its
// clauses, as its first decision levels. Assumptions are decisions, not
// clauses, so every learned clause is resolved from stored and learned
// clauses only: it follows from the stored clauses and holds in every later
// test, whichever clauses that one assumes. The levels of the assumptions a
// test shares with the previous one stay open from one test to the next.
// The search is conflict-driven clause learning with backjumping over two
// watched literals, branching by variable activity on the atoms of the test,
// each first on the side it had last. Both of its answers are exact: when
// every atom of the test has a value and no clause is false, every assumed
// clause is satisfied, since it holds only atoms of the test besides its
// false activation literal; and an assumption found false refutes the test.
#include "checking/sat_engine.hpp"

#include <algorithm>
#include <cassert>

namespace qor {

namespace {

// Bounds of the database. Beyond the learned ones, the less active half of
// the learned clauses is dropped: a few hundred of them decide most tests,
// and more cost more to propagate than they save. Beyond the stored ones
// (or the clause count the engine is given), the whole database is
// forgotten and the next tests store their clauses afresh.
constexpr uint32_t LEARNED_LIMIT = 500;
constexpr size_t LEARNED_LITERAL_LIMIT = size_t{1} << 18;
constexpr size_t STORED_LITERAL_LIMIT = size_t{1} << 22;

// Variable activity decays slowly: a test makes few decisions, and the
// atoms that took part in the conflicts of many earlier tests are the ones
// to decide first. Clause activity decays fast: a learned clause serves
// while the clauses it was learned from come back, which only its recent
// conflicts tell. Both cut the conflicts of check-heavy runs by a tenth.
constexpr double VARIABLE_DECAY = 1 / 0.999;
constexpr double CLAUSE_DECAY = 1 / 0.95;

// A plain loop: the clauses are short, and nearly every comparison is of
// equal clauses, for which a library call costs more than the comparison.
bool sameAtoms(std::span<const GROUND_ATOM> atoms, const uint32_t* other) {
    for (size_t i = 0; i < atoms.size(); ++i) {
        if (atoms[i] != other[i]) return false;
    }
    return true;
}

} // namespace

SAT_ENGINE::SearchResult SAT_ENGINE::searchPersistently(const CLAUSE_SET& ruleClauses,
                                                        const CLAUSE_SET& constraintClauses,
                                                        std::span<const uint32_t> storedClauses) {
    if (searchConflicts_ == 0) return SEARCH_UNDECIDED;
    if (learnedCount_ > LEARNED_LIMIT || learnedLiteralCount_ > LEARNED_LITERAL_LIMIT) {
        backjumpTo(0);
        reduceLearned();
    }
    if (++testStamp_ == 0) {
        std::fill(pTestStamp_.begin(), pTestStamp_.end(), 0);
        testStamp_ = 1;
    }
    newAssumptions_.clear();
    orderHits_.assign((assumptionOrder_.size() + 63) / 64, 0);
    assumeAll(storedClauses);
    gathered_.clear();
    if (!gatherAssumptions(ruleClauses, 0) ||
        !gatherAssumptions(constraintClauses, ruleClauses.size())) {
        clauseIds_.assign(clauseIds_.size(), NO_STORED_CLAUSE);
        return SEARCH_NO_MODEL;
    }
    assumeAll(gathered_);
    // The assumptions the previous test shares with this one come first, in
    // their order there, then the others: the levels of the shared prefix
    // stay open, and a clause that comes and goes drifts to the end, behind
    // those that stay. The shared prefix ends at the first place of the
    // order no assumption of this test hit; from there the order is
    // filtered in place.
    const size_t openLevels = std::min(assumptionOrder_.size(), pLevelStart_.size());
    size_t common = 0;
    for (uint64_t word : orderHits_) {
        if (word != ~uint64_t{0}) {
            common += static_cast<size_t>(std::countr_one(word));
            break;
        }
        common += 64;
    }
    common = std::min(common, openLevels);
    size_t ordered = common;
    leaving_.clear();
    for (size_t i = common; i < assumptionOrder_.size(); ++i) {
        const uint32_t activation = assumptionOrder_[i];
        if ((orderHits_[i / 64] >> (i % 64) & 1) == 0) {
            pOrderPosition_[activation] = NO_VARIABLE;
            countTestVariables(activation, -1);
            leaving_.push_back(activation);
            continue;
        }
        pOrderPosition_[activation] = static_cast<uint32_t>(ordered);
        assumptionOrder_[ordered++] = activation;
    }
    assumptionOrder_.resize(ordered);
    for (uint32_t activation : newAssumptions_) {
        pOrderPosition_[activation] = static_cast<uint32_t>(assumptionOrder_.size());
        assumptionOrder_.push_back(activation);
        countTestVariables(activation, 1);
        if (pDisabled_[activation]) {
            pDisabled_[activation] = 0;
            pValue_[2 * activation] = -1;
            pValue_[2 * activation + 1] = -1;
        }
    }
    backjumpTo(static_cast<uint32_t>(common));
    // The activation variables the test drops are set aside false, outside
    // the trail: the clauses they guard are satisfied while the tests leave
    // them out, so that their watches come to rest and propagation stops
    // reading them. Nothing is ever inferred from a false activation
    // variable, since no clause holds its positive literal. Where a
    // set-aside variable let a watch stay on a false literal, the clause's
    // other watch is on a literal that was not false then, or on the
    // variable's own literal, so the clause is read again before all its
    // literals can be false unnoticed once the variable is back.
    for (uint32_t activation : leaving_) {
        if (pValue_[2 * activation] >= 0) continue;
        pDisabled_[activation] = 1;
        pValue_[2 * activation] = 0;
        pValue_[2 * activation + 1] = 1;
    }

    SearchResult result = SEARCH_UNDECIDED;
    uint32_t conflicts = 0;
    const size_t assumptionCount = assumptionOrder_.size();
    for (;;) {
        const uint32_t conflict = propagateWatches();
        if (conflict != NO_CLAUSE) {
            // Level 0 has no conflict: all activation variables false satisfy
            // every stored clause, and the learned ones follow from them.
            assert(!pLevelStart_.empty());
            if (++conflicts > searchConflicts_) {
                // The levels below the conflict's were fully propagated
                // without one; the conflict's own level may not stay open.
                backjumpTo(static_cast<uint32_t>(pLevelStart_.size() - 1));
                break;
            }
            learnFrom(conflict);
            continue;
        }
        const size_t level = pLevelStart_.size();
        if (level < assumptionCount) {
            const uint32_t activation = assumptionOrder_[level];
            if (pFalse(2 * activation)) {
                result = SEARCH_NO_MODEL;
                break;
            }
            // An assumption already true still opens its level, so that
            // levels and assumptions correspond.
            pLevelStart_.push_back(static_cast<uint32_t>(pTrail_.size()));
            if (!pTrue(2 * activation)) assignPersistent(2 * activation, NO_CLAUSE);
            continue;
        }
        uint32_t next = NO_VARIABLE;
        while (!pHeap_.empty()) {
            const uint32_t v = heapPop();
            if (pValue_[2 * v] >= 0) continue;
            if (pTestCount_[v] == 0) {
                setAside_.push_back(v);
                continue;
            }
            next = v;
            break;
        }
        if (next == NO_VARIABLE) {
            modelAtoms_.clear();
            for (uint32_t literal : pTrail_) {
                const uint32_t v = literal >> 1;
                if ((literal & 1) == 0 && pAtomOf_[v] != ACTIVATION && pTestCount_[v] != 0)
                    modelAtoms_.push_back(pAtomOf_[v]);
            }
            result = SEARCH_MODEL;
            break;
        }
        pLevelStart_.push_back(static_cast<uint32_t>(pTrail_.size()));
        assignPersistent(2 * next + (pPhase_[next] == 1 ? 0 : 1), NO_CLAUSE);
    }
    // The assumption levels stay for the next test.
    backjumpTo(static_cast<uint32_t>(std::min(assumptionCount, pLevelStart_.size())));
    for (uint32_t v : setAside_)
        heapInsert(v);
    setAside_.clear();
    return result;
}

bool SAT_ENGINE::gatherAssumptions(const CLAUSE_SET& clauses, uint32_t firstId) {
    for (uint32_t c = 0; c < clauses.size(); ++c) {
        if (clauses.positive(c).empty() && clauses.negative(c).empty()) return false;
        const uint32_t activation = storedActivation(clauses, c);
        clauseIds_[firstId + c] = activation;
        if (activation != NO_VARIABLE) gathered_.push_back(activation); // else a tautology
    }
    return true;
}

void SAT_ENGINE::assumeAll(std::span<const uint32_t> activations) {
    // Nearly all the clauses a test assumes were assumed by the previous
    // test too: their places in the order are marked (a place hit twice
    // keeps its bit), through local pointers that the rare push of a new
    // one does not make the loop reload. The new ones are listed once each,
    // by their stamps.
    const uint32_t* const orderPosition = pOrderPosition_.data();
    uint64_t* const orderHits = orderHits_.data();
    for (uint32_t activation : activations) {
        const uint32_t position = orderPosition[activation];
        if (position != NO_VARIABLE) {
            orderHits[position / 64] |= uint64_t{1} << (position % 64);
            continue;
        }
        if (pTestStamp_[activation] == testStamp_) continue;
        pTestStamp_[activation] = testStamp_;
        newAssumptions_.push_back(activation);
    }
}

void SAT_ENGINE::countTestVariables(uint32_t activation, int change) {
    const uint32_t* atoms = storedAtoms_.data() + stored_[pStoredOf_[activation]].atoms;
    const uint32_t atomCount = atoms[0] + atoms[1];
    for (uint32_t i = 2; i < 2 + atomCount; ++i)
        pTestCount_[pVariableOfAtom_[atoms[i]]] += static_cast<uint32_t>(change);
}

void SAT_ENGINE::copyStoredClauses(std::span<const uint32_t> storedClauses) {
    for (uint32_t activation : storedClauses) {
        const uint32_t* atoms = storedAtoms_.data() + stored_[pStoredOf_[activation]].atoms;
        for (uint32_t i = 0; i < atoms[0]; ++i)
            storedCopy_.addPositive(atoms[2 + i]);
        for (uint32_t i = 0; i < atoms[1]; ++i)
            storedCopy_.addNegative(atoms[2 + atoms[0] + i]);
        storedCopy_.closeClause();
    }
}

uint32_t SAT_ENGINE::storedActivation(const CLAUSE_SET& clauses, uint32_t clause) {
    const uint64_t hash = clauses.hash(clause);
    const std::span<const GROUND_ATOM> positive = clauses.positive(clause);
    const std::span<const GROUND_ATOM> negative = clauses.negative(clause);
    if (!storedSlots_.empty()) {
        const size_t mask = storedSlots_.size() - 1;
        for (size_t slot = hash & mask; storedSlots_[slot] != NO_CLAUSE; slot = (slot + 1) & mask) {
            const STORED& stored = stored_[storedSlots_[slot]];
            if (stored.hash != hash) continue;
            const uint32_t* atoms = storedAtoms_.data() + stored.atoms;
            if (atoms[0] == positive.size() && atoms[1] == negative.size() &&
                sameAtoms(positive, atoms + 2) && sameAtoms(negative, atoms + 2 + atoms[0]))
                return stored.activation;
        }
    }
    return storeClause(clauses, clause, hash);
}

uint32_t SAT_ENGINE::storeClause(const CLAUSE_SET& clauses, uint32_t clause, uint64_t hash) {
    // A new clause is added at level 0, where none of its literals is false.
    backjumpTo(0);
    if (2 * (stored_.size() + 1) > storedSlots_.size()) {
        storedSlots_.assign(std::max<size_t>(1024, 2 * storedSlots_.size()), NO_CLAUSE);
        const size_t mask = storedSlots_.size() - 1;
        for (uint32_t s = 0; s < stored_.size(); ++s) {
            size_t slot = stored_[s].hash & mask;
            while (storedSlots_[slot] != NO_CLAUSE)
                slot = (slot + 1) & mask;
            storedSlots_[slot] = s;
        }
    }
    const std::span<const GROUND_ATOM> positive = clauses.positive(clause);
    const std::span<const GROUND_ATOM> negative = clauses.negative(clause);
    const auto atomsAt = static_cast<uint32_t>(storedAtoms_.size());
    storedAtoms_.push_back(static_cast<uint32_t>(positive.size()));
    storedAtoms_.push_back(static_cast<uint32_t>(negative.size()));
    storedAtoms_.insert(storedAtoms_.end(), positive.begin(), positive.end());
    storedAtoms_.insert(storedAtoms_.end(), negative.begin(), negative.end());

    // The activation literal goes first, so that it is watched: a clause
    // the test does not assume then rests on a free literal.
    learnedLiterals_.assign(1, 0);
    for (GROUND_ATOM atom : positive)
        learnedLiterals_.push_back(2 * atomVariable(atom));
    for (GROUND_ATOM atom : negative)
        learnedLiterals_.push_back(2 * atomVariable(atom) + 1);
    std::sort(learnedLiterals_.begin() + 1, learnedLiterals_.end());
    learnedLiterals_.erase(std::unique(learnedLiterals_.begin() + 1, learnedLiterals_.end()),
                           learnedLiterals_.end());
    bool tautology = false;
    for (size_t i = 2; i < learnedLiterals_.size(); ++i)
        tautology = tautology || (learnedLiterals_[i] ^ 1) == learnedLiterals_[i - 1];
    uint32_t activation = NO_VARIABLE;
    if (!tautology) {
        activation = newVariable(ACTIVATION);
        pStoredOf_[activation] = static_cast<uint32_t>(stored_.size());
        learnedLiterals_[0] = 2 * activation + 1;
        addClause(learnedLiterals_, false);
    }

    const size_t mask = storedSlots_.size() - 1;
    size_t slot = hash & mask;
    while (storedSlots_[slot] != NO_CLAUSE)
        slot = (slot + 1) & mask;
    storedSlots_[slot] = static_cast<uint32_t>(stored_.size());
    stored_.push_back({hash, atomsAt, activation});
    return activation;
}

uint32_t SAT_ENGINE::atomVariable(GROUND_ATOM atom) {
    if (atom >= pVariableOfAtom_.size()) pVariableOfAtom_.resize(atom + size_t{1}, NO_VARIABLE);
    if (pVariableOfAtom_[atom] == NO_VARIABLE) pVariableOfAtom_[atom] = newVariable(atom);
    return pVariableOfAtom_[atom];
}

uint32_t SAT_ENGINE::newVariable(GROUND_ATOM atom) {
    const auto v = static_cast<uint32_t>(pAtomOf_.size());
    pAtomOf_.push_back(atom);
    pValue_.push_back(-1);
    pValue_.push_back(-1);
    pPhase_.push_back(0);
    pLevel_.push_back(0);
    pReason_.push_back(NO_CLAUSE);
    pActivity_.push_back(0);
    pHeapPosition_.push_back(NO_VARIABLE);
    pTestStamp_.push_back(0);
    pTestCount_.push_back(0);
    pOrderPosition_.push_back(NO_VARIABLE);
    pSeen_.push_back(0);
    pDisabled_.push_back(0);
    pStoredOf_.push_back(NO_CLAUSE);
    if (watches_.size() < pValue_.size()) watches_.resize(pValue_.size());
    if (atom != ACTIVATION) heapInsert(v);
    return v;
}

uint32_t SAT_ENGINE::addClause(std::span<const uint32_t> literals, bool learned) {
    const auto clause = static_cast<uint32_t>(pArena_.size());
    pArena_.push_back(static_cast<uint32_t>(literals.size()) << 1 | uint32_t{learned});
    pArena_.push_back(2);
    pArena_.push_back(std::bit_cast<uint32_t>(0.0F));
    pArena_.insert(pArena_.end(), literals.begin(), literals.end());
    ++clauseCount_;
    if (learned) {
        ++learnedCount_;
        learnedLiteralCount_ += literals.size();
    }
    watchClause(clause);
    return clause;
}

void SAT_ENGINE::watchClause(uint32_t clause) {
    const std::span<uint32_t> literals = pLiteralsOf(clause);
    const uint32_t watched = literals.size() == 2 ? clause | BINARY_WATCH : clause;
    watches_[literals[0]].push_back({watched, literals[1]});
    watches_[literals[1]].push_back({watched, literals[0]});
}

uint32_t SAT_ENGINE::propagateWatches() {
    // Local pointers: no array is reallocated while propagating (the watch
    // list pushed to is never the one being read: its literal is not
    // false), and the values are bytes, whose stores the compiler would
    // otherwise take to change any vector and reload them all.
    int8_t* const value = pValue_.data();
    uint32_t* const arena = pArena_.data();
    while (pHead_ < pTrail_.size()) {
        const uint32_t falseLiteral = pTrail_[pHead_++] ^ 1;
        std::vector<WATCH>& watches = watches_[falseLiteral];
        WATCH* const begin = watches.data();
        WATCH* const end = begin + watches.size();
        WATCH* kept = begin;
        // The watches after a conflict stay as they are.
        auto conflictAt = [&](const WATCH* next, uint32_t clause) {
            kept = std::copy(next, static_cast<const WATCH*>(end), kept);
            watches.resize(static_cast<size_t>(kept - begin));
            return clause;
        };
        for (const WATCH* next = begin; next != end;) {
            const WATCH watch = *next++;
            if (value[watch.blocker] == 1) {
                *kept++ = watch;
                continue;
            }
            if (watch.clause & BINARY_WATCH) {
                *kept++ = watch;
                const uint32_t clause = watch.clause & ~BINARY_WATCH;
                if (value[watch.blocker] == 0) return conflictAt(next, clause);
                assignPersistent(watch.blocker, clause);
                continue;
            }
            uint32_t* const literals = arena + watch.clause + CLAUSE_HEADER;
            if (literals[0] == falseLiteral) std::swap(literals[0], literals[1]);
            const uint32_t other = literals[0];
            if (other != watch.blocker && value[other] == 1) {
                *kept++ = {watch.clause, other};
                continue;
            }
            // The search wraps around from where it started.
            const uint32_t size = arena[watch.clause] >> 1;
            uint32_t& searchFrom = arena[watch.clause + SEARCH_FROM_WORD];
            uint32_t k = searchFrom;
            while (k < size && value[literals[k]] == 0)
                ++k;
            if (k == size) {
                k = 2;
                while (k < searchFrom && value[literals[k]] == 0)
                    ++k;
                if (k == searchFrom) k = size;
            }
            if (k < size) {
                searchFrom = k;
                std::swap(literals[1], literals[k]);
                watches_[literals[1]].push_back({watch.clause, other});
                continue;
            }
            *kept++ = {watch.clause, other};
            if (value[other] == 0) return conflictAt(next, watch.clause);
            assignPersistent(other, watch.clause);
        }
        watches.resize(static_cast<size_t>(kept - begin));
    }
    return NO_CLAUSE;
}

void SAT_ENGINE::learnFrom(uint32_t conflict) {
    // First unique implication point: resolve the conflict with the reasons
    // of its literals of the current level, latest first, until one such
    // literal is left. Literals false at level 0 are left out.
    const auto level = static_cast<uint32_t>(pLevelStart_.size());
    learnedLiterals_.assign(1, 0); // the asserting literal goes first
    uint32_t open = 0;
    uint32_t clause = conflict;
    size_t next = pTrail_.size();
    for (;;) {
        if (isLearned(clause)) bumpClause(clause);
        for (uint32_t literal : pLiteralsOf(clause)) {
            const uint32_t v = literal >> 1;
            if (pSeen_[v] || pLevel_[v] == 0) continue;
            pSeen_[v] = 1;
            seenVariables_.push_back(v);
            // Activation variables are never decided on, so their activity
            // is never read.
            if (pAtomOf_[v] != ACTIVATION) bumpVariable(v);
            if (pLevel_[v] == level) {
                ++open;
            } else {
                learnedLiterals_.push_back(literal);
            }
        }
        do {
            --next;
        } while (!pSeen_[pTrail_[next] >> 1]);
        if (--open == 0) break;
        clause = pReason_[pTrail_[next] >> 1];
    }
    learnedLiterals_[0] = pTrail_[next] ^ 1;
    for (uint32_t v : seenVariables_)
        pSeen_[v] = 0;
    seenVariables_.clear();

    // Backjump to the highest level among the other literals, which is
    // watched second.
    uint32_t backLevel = 0;
    for (size_t i = 1; i < learnedLiterals_.size(); ++i) {
        const uint32_t literalLevel = pLevel_[learnedLiterals_[i] >> 1];
        if (literalLevel > backLevel) {
            backLevel = literalLevel;
            std::swap(learnedLiterals_[1], learnedLiterals_[i]);
        }
    }
    backjumpTo(backLevel);
    uint32_t reason = NO_CLAUSE; // a unit holds at level 0 without one
    if (learnedLiterals_.size() > 1) {
        reason = addClause(learnedLiterals_, true);
        bumpClause(reason);
    }
    assignPersistent(learnedLiterals_[0], reason);
    variableIncrement_ *= VARIABLE_DECAY;
    clauseIncrement_ *= CLAUSE_DECAY;
}

void SAT_ENGINE::backjumpTo(uint32_t level) {
    if (level >= pLevelStart_.size()) return;
    const uint32_t height = pLevelStart_[level];
    for (size_t i = pTrail_.size(); i > height; --i) {
        const uint32_t literal = pTrail_[i - 1];
        const uint32_t v = literal >> 1;
        pPhase_[v] = static_cast<int8_t>(1 - (literal & 1));
        pValue_[literal] = -1;
        pValue_[literal ^ 1] = -1;
        if (pHeapPosition_[v] == NO_VARIABLE && pAtomOf_[v] != ACTIVATION) heapInsert(v);
    }
    pTrail_.resize(height);
    pHead_ = height;
    pLevelStart_.resize(level);
}

void SAT_ENGINE::bumpVariable(uint32_t variable) {
    if ((pActivity_[variable] += variableIncrement_) > 1e100) {
        for (double& activity : pActivity_)
            activity *= 1e-100;
        variableIncrement_ *= 1e-100;
    }
    if (pHeapPosition_[variable] != NO_VARIABLE) heapUp(pHeapPosition_[variable]);
}

void SAT_ENGINE::bumpClause(uint32_t clause) {
    const float activity = clauseActivity(clause) + static_cast<float>(clauseIncrement_);
    setClauseActivity(clause, activity);
    if (activity > 1e20F) {
        for (uint32_t c = 0; c < pArena_.size(); c += CLAUSE_HEADER + clauseSize(c))
            setClauseActivity(c, clauseActivity(c) * 1e-20F);
        clauseIncrement_ *= 1e-20;
    }
}

void SAT_ENGINE::reduceLearned() {
    // Binary clauses stay: they are cheap and propagate most.
    reduceOrder_.clear();
    for (uint32_t c = 0; c < pArena_.size(); c += CLAUSE_HEADER + clauseSize(c)) {
        if (isLearned(c) && clauseSize(c) > 2) reduceOrder_.push_back(c);
    }
    const size_t dropped = reduceOrder_.size() / 2;
    std::nth_element(reduceOrder_.begin(), reduceOrder_.begin() + static_cast<ptrdiff_t>(dropped),
                     reduceOrder_.end(), [this](uint32_t a, uint32_t b) {
                         return clauseActivity(a) < clauseActivity(b);
                     });
    // A dropped clause keeps its size, so that the arena can still be
    // walked, and loses its searchFrom word, which marks it.
    for (size_t i = 0; i < dropped; ++i)
        pArena_[reduceOrder_[i] + SEARCH_FROM_WORD] = 0;
    // Compacted in place; at level 0 no assignment needs its reason any
    // more, and no literal is false (only activation variables are ever
    // assigned there, and only false), so any two literals may be watched.
    uint32_t kept = 0;
    clauseCount_ = 0;
    learnedCount_ = 0;
    learnedLiteralCount_ = 0;
    for (uint32_t c = 0; c < pArena_.size();) {
        const uint32_t size = clauseSize(c);
        const uint32_t end = c + CLAUSE_HEADER + size;
        if (pArena_[c + SEARCH_FROM_WORD] != 0) {
            std::copy(pArena_.begin() + c, pArena_.begin() + end, pArena_.begin() + kept);
            pArena_[kept + SEARCH_FROM_WORD] = 2;
            ++clauseCount_;
            if (isLearned(kept)) {
                ++learnedCount_;
                learnedLiteralCount_ += size;
            }
            kept += CLAUSE_HEADER + size;
        }
        c = end;
    }
    pArena_.resize(kept);
    for (std::vector<WATCH>& watches : watches_)
        watches.clear();
    for (uint32_t c = 0; c < kept; c += CLAUSE_HEADER + clauseSize(c))
        watchClause(c);
    for (uint32_t literal : pTrail_)
        pReason_[literal >> 1] = NO_CLAUSE;
}

bool SAT_ENGINE::databaseFull() const {
    return stored_.size() > storedClauseLimit_ ||
           pArena_.size() - CLAUSE_HEADER * size_t{clauseCount_} - learnedLiteralCount_ >
               STORED_LITERAL_LIMIT;
}

void SAT_ENGINE::forgetDatabase() {
    ++databaseEpoch_;
    clauseIds_.assign(clauseIds_.size(), NO_STORED_CLAUSE);
    pVariableOfAtom_.clear();
    pAtomOf_.clear();
    pValue_.clear();
    pPhase_.clear();
    pLevel_.clear();
    pReason_.clear();
    pActivity_.clear();
    pHeapPosition_.clear();
    pTestStamp_.clear();
    pTestCount_.clear();
    pOrderPosition_.clear();
    pSeen_.clear();
    pDisabled_.clear();
    pStoredOf_.clear();
    pTrail_.clear();
    pLevelStart_.clear();
    pHead_ = 0;
    variableIncrement_ = 1;
    clauseIncrement_ = 1;
    pArena_.clear();
    clauseCount_ = 0;
    watches_.clear();
    learnedCount_ = 0;
    learnedLiteralCount_ = 0;
    stored_.clear();
    storedAtoms_.clear();
    storedSlots_.clear();
    assumptionOrder_.clear();
    pHeap_.clear();
}

void SAT_ENGINE::heapInsert(uint32_t variable) {
    pHeapPosition_[variable] = static_cast<uint32_t>(pHeap_.size());
    pHeap_.push_back(variable);
    heapUp(pHeapPosition_[variable]);
}

uint32_t SAT_ENGINE::heapPop() {
    const uint32_t top = pHeap_[0];
    pHeapPosition_[top] = NO_VARIABLE;
    const uint32_t last = pHeap_.back();
    pHeap_.pop_back();
    if (!pHeap_.empty()) {
        pHeap_[0] = last;
        pHeapPosition_[last] = 0;
        heapDown(0);
    }
    return top;
}

void SAT_ENGINE::heapUp(uint32_t position) {
    const uint32_t variable = pHeap_[position];
    const double activity = pActivity_[variable];
    while (position > 0) {
        const uint32_t parent = (position - 1) / 2;
        if (pActivity_[pHeap_[parent]] >= activity) break;
        pHeap_[position] = pHeap_[parent];
        pHeapPosition_[pHeap_[position]] = position;
        position = parent;
    }
    pHeap_[position] = variable;
    pHeapPosition_[variable] = position;
}

void SAT_ENGINE::heapDown(uint32_t position) {
    const uint32_t variable = pHeap_[position];
    const double activity = pActivity_[variable];
    const auto size = static_cast<uint32_t>(pHeap_.size());
    for (;;) {
        uint32_t child = 2 * position + 1;
        if (child >= size) break;
        if (child + 1 < size && pActivity_[pHeap_[child + 1]] > pActivity_[pHeap_[child]]) ++child;
        if (pActivity_[pHeap_[child]] <= activity) break;
        pHeap_[position] = pHeap_[child];
        pHeapPosition_[pHeap_[position]] = position;
        position = child;
    }
    pHeap_[position] = variable;
    pHeapPosition_[variable] = position;
}

} // namespace qor
