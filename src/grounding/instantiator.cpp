/*
 * Grounds a whole program: first the rules, component by component in number order, then the
 * constraints and weak constraints. Within a component the exit rules run once and the recursive
 * rules repeat until no atom is new; each pass makes the new Delta the Delta, grounds the rules
 * and then merges Delta into I. The steps share state_, and groundProgram.I is updated along with
 * the extensions. Compaction has to wait for the last rule, and constraints come after it because
 * they are instantiated just once, against the final I. A failure in any step ends the run.
 */
#include "grounding/instantiator.hpp"

#include "driver/options.hpp"
#include "grounding/aggregate_instantiation.hpp"
#include "grounding/simplification.hpp"
#include "program/aggregate.hpp"
#include "program/predicate.hpp"
#include "program/store.hpp"

#include <iomanip>
#include <iostream>

namespace qor {

GROUNDING_TIMERS groundingTimers;

namespace {

const char* const TRACE_INDENT = "               "; // 15 blanks

// The innermost atom of an aggregate literal's conjunction.
const ATOM& innermostAtom(const ATOM& atom) {
    // Follows the first literal of each nested conjunction. An ordinary atom is returned as it is,
    // and so is an aggregate with an empty conjunction. The result refers into the argument and
    // must not outlive it.
    const ATOM* inner = &atom;
    while (inner->isAggregate() && !inner->aggregate().fn().conjunction.empty())
        inner = &inner->aggregate().fn().conjunction.literals().front().atom;
    return *inner;
}

} // namespace

INSTANTIATOR::INSTANTIATOR(const DEPGRAPH& depgraph)
    : depgraph_(depgraph), state_(predicateTable.size()), instantiation_(state_) {
    state_.ordering = options.OGo;
    state_.semiNaive = options.OGs;
    state_.maxInt = options.maxInt;
    state_.instantiate = options.instantiate;
    state_.statsGrounding = options.statsGrounding;
    state_.aggregates = std::make_unique<AGGREGATE_INSTANTIATION>();
    // A predicate outside all components has no rules and is complete from the start; the others
    // are marked by groundComponent. Built-in and aggregate predicates are left unmarked.
    for (uint32_t p = 0; p < predicateTable.size(); ++p) {
        const int32_t kind = predicateTable.kind(p);
        state_.complete[p] = kind != PREDICATE_BUILTIN && kind != PREDICATE_AGGREGATE &&
                             depgraph_.componentOf(p) < 0;
    }
}

bool INSTANTIATOR::ground() {
    // Number order matters: aggregatesAreEarlier and groundedEarlier both take a lower component
    // number to mean already grounded.
    for (uint32_t c = 0; c < depgraph_.componentCount(); ++c) {
        if (!groundComponent(c)) {
            state_.release();
            return false;
        }
    }
    if (groundProgram.I.positiveCount() > 0) {
        groundingTimers.postprocessing.start();
        compactGroundRules();
        rebuildUndefinedAfterCompaction();
        groundingTimers.postprocessing.stop();
    }
    // Tables and statistics were built before postprocessing and may no longer match the
    // extensions. Once dropped, they are rebuilt on demand while constraints are grounded.
    state_.selectivity.clear();
    state_.indices.destroyAll();
    groundingTimers.constraints.start();
    const bool grounded = groundConstraints();
    groundingTimers.constraints.stop();
    state_.release();
    return grounded;
}

// ---- Components ----------------------------------------------------------------------

bool INSTANTIATOR::groundComponent(uint32_t component) {
    state_.changed = true;
    for (uint32_t number : depgraph_.exitRules(component)) {
        if (!groundRule(number, true, 1, component)) return false;
    }
    uint32_t iteration = 0;
    do {
        // Reset before the rules run, so that just atoms found in this pass call for another one.
        state_.changed = false;
        state_.swapDeltas();
        for (uint32_t predicate : state_.deltaPredicates)
            state_.indices.addDelta(predicate);
        for (uint32_t number : depgraph_.recursiveRules(component)) {
            if (!groundRule(number, false, iteration, component)) return false;
        }
        // Merging waits until all recursive rules have run, so during a pass the atoms of Delta
        // stay apart from the older ones in I.
        mergeDeltaIntoI();
        for (uint32_t predicate : state_.deltaPredicates)
            state_.indices.emptyDelta(predicate);
        state_.deltaPredicates.clear();
        // Statistics of predicates that are still growing are stale now.
        state_.selectivity.resetUnless([&](uint32_t p) { return state_.complete[p] != 0; });
        ++iteration;
    } while (state_.changed);
    // Set after the fixpoint is reached, since from here on resetUnless keeps the statistics of
    // these predicates.
    for (uint32_t predicate : depgraph_.members(component))
        state_.complete[predicate] = 1;
    return true;
}

bool INSTANTIATOR::aggregatesAreEarlier(const RULE& rule, uint32_t component) const {
    // A predicate in this component or a later one may still gain atoms, so an aggregate over it
    // could be decided on an incomplete set. Such a rule ends the whole run.
    if (!rule.body()) return true;
    for (const LITERAL& literal : rule.body()->literals()) {
        if (!literal.atom.isAggregate()) continue;
        const int32_t inner = depgraph_.componentOf(innermostAtom(literal.atom).predicate());
        if (inner < 0 || static_cast<uint32_t>(inner) >= component) {
            std::cout.flush();
            std::cerr << "Error on rule " << rule
                      << " : the predicates appearing in the aggregate atom cannot be recursive "
                         "with the head of the rule.\n";
            return false;
        }
    }
    return true;
}

bool INSTANTIATOR::groundedEarlier(const RULE& rule, uint32_t component) const {
    // A disjunctive rule can have head atoms in several components and is grounded with the
    // lowest. With heads in components 2 and 5 it is instantiated for 2 and skipped for 5, which
    // avoids duplicate ground rules.
    for (const ATOM& atom : rule.head()) {
        const int32_t c = depgraph_.componentOf(innermostAtom(atom).predicate());
        if (c >= 0 && static_cast<uint32_t>(c) < component) return true;
    }
    return false;
}

// Returns true for a skipped rule as well as for a grounded one. The aggregate check comes first,
// so it also applies to rules that would be skipped.
bool INSTANTIATOR::groundRule(uint32_t number, bool exitRule, uint32_t iteration,
                              uint32_t component) {
    const RULE& rule = program.rules[number];
    if (!aggregatesAreEarlier(rule, component)) return false;
    if (groundedEarlier(rule, component)) return true;
    if (state_.statsGrounding) {
        std::cerr << TRACE_INDENT << rule << '\n';
        startTrace();
    }
    instantiation_.instantiateRule(rule, number, exitRule, iteration);
    if (state_.statsGrounding) stopTrace();
    if (state_.status == STATUS_OK) return true;
    // Another status than STATUS_ERROR also stops grounding, but without a message here.
    if (state_.status == STATUS_ERROR) std::cerr << "Error occurs in \n" << rule << '\n';
    return false;
}

// ---- Iterations --------------------------------------------------------------------------

void INSTANTIATOR::mergeDeltaIntoI() {
    INTERPRETATION& I = groundProgram.I;
    for (uint32_t predicate : state_.deltaPredicates) {
        EXTENSION& extension = *state_.findExtension(predicate);
        for (uint32_t id : extension.deltaPositive()) {
            const auto arguments = extension.arguments(id);
            ++state_.countI[predicate];
            if (extension.has(id, STATE_I_UNDEFINED)) I.eraseUndefined(predicate, arguments);
            I.insert(INTERPRETATION::POSITIVE, predicate, arguments);
            state_.indices.addToI(predicate, id, true);
        }
        for (uint32_t id : extension.deltaUndefined()) {
            ++state_.countI[predicate];
            I.insert(INTERPRETATION::UNDEFINED, predicate, extension.arguments(id));
            state_.indices.addToI(predicate, id, false);
        }
        state_.countDelta[predicate] = 0;
        extension.mergeDeltaIntoI();
    }
}

void INSTANTIATOR::rebuildUndefinedAfterCompaction() {
    const INTERPRETATION& I = groundProgram.I;
    for (const std::unique_ptr<EXTENSION>& extension : state_.extensions()) {
        // EDB predicates hold facts only and have no undefined part to rebuild.
        if (!extension || GROUNDING_STATE::isEdb(extension->predicate())) continue;
        extension->clearIUndefined();
        const uint32_t predicate = extension->predicate();
        if (predicate < I.predicateCount()) {
            for (const ATOM& atom : I.atoms(INTERPRETATION::UNDEFINED, predicate)) {
                const uint32_t id = extension->find(atom.arguments());
                if (id != EXTENSION::NONE) extension->markIUndefined(id);
            }
        }
        extension->recountDistinct();
    }
}

// ---- Constraints ---------------------------------------------------------------------------

bool INSTANTIATOR::impliedByMinimality(const CONSTRAINT& constraint) const {
    // Decides whether a constraint can be dropped. False is the cautious answer, as the constraint
    // is then grounded as usual. Negative literals and other positive ones are ignored, since they
    // could only make the body harder to satisfy. Example: with the single rule a(X) v b(X) :-
    // c(X), the constraint :- a(X), b(X) is dropped, while :- a(X), b(Y) is kept because the
    // arguments differ.
    std::vector<const ATOM*> idb;
    for (const LITERAL& literal : constraint.body.positive()) {
        if (predicateTable.kind(literal.atom.predicate()) == PREDICATE_IDB) {
            idb.push_back(&literal.atom);
        }
    }
    if (idb.empty()) return false;
    // No rules and no atoms for it: the constraint can never be violated.
    if (depgraph_.componentOf(idb.front()->predicate()) < 0) return true;
    if (idb.size() < 2) return false;
    // Both atoms true would contradict the minimality of the one rule that
    // derives them all from one disjunction.
    const auto arguments = idb.front()->arguments();
    // Requires the same argument list for all the atoms and no predicate twice.
    for (size_t i = 0; i < idb.size(); ++i) {
        const uint32_t predicate = idb[i]->predicate();
        if (depgraph_.componentOf(predicate) < 0) return false;
        const auto other = idb[i]->arguments();
        if (!std::equal(arguments.begin(), arguments.end(), other.begin(), other.end())) {
            return false;
        }
        for (size_t j = 0; j < i; ++j) {
            if (idb[j]->predicate() == predicate) return false;
        }
    }
    const auto component = static_cast<uint32_t>(depgraph_.componentOf(idb.front()->predicate()));
    // The number of the one rule shared by all the atoms, -1 until the first has been looked up.
    int64_t only = -1;
    for (const ATOM* literal : idb) {
        int64_t found = -1;
        uint32_t count = 0;
        for (uint32_t number : depgraph_.rules(component)) {
            for (const ATOM& head : program.rules[number].head()) {
                if (head.predicate() == literal->predicate()) {
                    found = number;
                    ++count;
                    // Leaves the head after the first match, so count is the number of rules
                    // deriving the predicate, not of head atoms.
                    break;
                }
            }
        }
        if (count != 1 || (only >= 0 && found != only)) return false;
        only = found;
    }
    // There are at least two atoms here and each was found once, so the rule number is valid. Its
    // head atoms must agree in their arguments too; otherwise a(1) and b(1) could come from
    // different ground instances. Terms are compared within the rule, not with those of the
    // constraint.
    const std::vector<ATOM>& head = program.rules[static_cast<size_t>(only)].head();
    const auto first = head.front().arguments();
    for (const ATOM& atom : head) {
        const auto other = atom.arguments();
        if (!std::equal(first.begin(), first.end(), other.begin(), other.end())) return false;
    }
    return true;
}

bool INSTANTIATOR::groundConstraints() {
    for (uint32_t number = 0; number < program.constraints.size(); ++number) {
        const CONSTRAINT& constraint = program.constraints[number];
        if (impliedByMinimality(constraint)) continue;
        if (state_.statsGrounding) {
            std::cerr << TRACE_INDENT << ":- ";
            print(std::cerr, constraint.body);
            std::cerr << ".\n";
            startTrace();
        }
        instantiation_.instantiateConstraint(constraint, number);
        if (state_.statsGrounding) stopTrace();
        if (state_.status != STATUS_OK) {
            if (state_.status == STATUS_ERROR) {
                std::cerr << "Error occurs in \n:- ";
                print(std::cerr, constraint.body);
                std::cerr << ".\n";
            }
            return false;
        }
    }
    // Weak constraints are not tested with impliedByMinimality; each one is instantiated.
    for (const WEAKCONSTRAINT& weak : program.weakConstraints) {
        if (state_.statsGrounding) {
            std::cerr << TRACE_INDENT << weak << '\n';
            startTrace();
        }
        instantiation_.instantiateWeakConstraint(weak);
        if (state_.statsGrounding) stopTrace();
        if (state_.status != STATUS_OK) {
            if (state_.status == STATUS_ERROR) {
                std::cerr << "Error occurs in \n" << weak << '\n';
            }
            return false;
        }
    }
    return true;
}

// ---- -stats-grounding++ trace ----------------------------------------------------------

void INSTANTIATOR::startTrace() {
    statementTimer_ = TIMER();
    statementTimer_.start();
}

void INSTANTIATOR::stopTrace() {
    statementTimer_.stop();
    if (statementTimer_.seconds < 0 || statementTimer_.microseconds < 0) {
        std::cerr << "TIMING ERROR.";
    } else {
        // Microseconds are padded with zeros to six digits, so 2 s and 1500 us print as 2.001500.
        // The fill character is sticky, unlike the width, and is set back to a blank for later
        // output.
        std::cerr << std::setw(5) << statementTimer_.seconds << '.' << std::setw(6)
                  << std::setfill('0') << statementTimer_.microseconds << std::setfill(' ');
    }
    std::cerr << "   inst. time \n" << TRACE_INDENT << "------------------------------\n\n";
    statementTimer_ = TIMER();
}

} // namespace qor
