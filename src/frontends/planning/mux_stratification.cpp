// The mux-stratification test run before a secure or interactive search:
// when the ground program is not stratified, the fluent rules of every time
// step must admit a selection, avoiding rules whose bodies contradict each
// other on the previous state, that is stratified. It only warns; the
// program is never changed.
#include "frontends/planning/plan_search.hpp"

#include "analysis/depgraph.hpp"
#include "program/predicate.hpp"

#include <iostream>
#include <set>

namespace qor::planning {

namespace {

// A rule of a time step with the later rules of the step that conflict with it.
struct GROUPED_RULE {
    const GROUND_RULE* rule;
    std::vector<uint32_t> conflicts; // positions in the group
};

// Whether the atoms name p and -p (in either order) over equal arguments.
bool complementary(GROUND_ATOM a, GROUND_ATOM b) {
    const ATOM& first = atomTable.atomOf(a);
    const ATOM& second = atomTable.atomOf(b);
    if (first.isAggregate() || second.isAggregate()) return false;
    const std::string& x = predicateTable.name(first.predicate());
    const std::string& y = predicateTable.name(second.predicate());
    const bool namesMatch = (x.starts_with('-') && x.substr(1) == y) ||
                            (y.starts_with('-') && y.substr(1) == x);
    return namesMatch && compare(first.arguments(), second.arguments()) == 0;
}

bool contradicts(GROUND_LITERAL literal, const GROUND_BODY& body) {
    for (const GROUND_LITERAL other : body.literals) {
        if (!literal.negative) {
            if (!other.negative && complementary(literal.atom, other.atom)) return true;
            if (other.negative && other.atom == literal.atom) return true;
        } else if (!other.negative && other.atom == literal.atom) {
            return true;
        }
    }
    return false;
}

void findConflicts(std::vector<GROUPED_RULE>& group, int time) {
    for (uint32_t j = 0; j < group.size(); ++j) {
        for (uint32_t k = j + 1; k < group.size(); ++k) {
            for (const GROUND_LITERAL literal : group[j].rule->body->literals) {
                if (!atomClasses.fluent[literal.atom] || timeOf(literal.atom) != time - 1) continue;
                if (contradicts(literal, *group[k].rule->body)) {
                    group[j].conflicts.push_back(k);
                    break;
                }
            }
        }
    }
}

bool select(const std::vector<GROUPED_RULE>& group, uint32_t a,
            std::vector<const GROUND_RULE*> selection, std::set<uint32_t> excluded) {
    if (a == group.size()) {
        const DEPGRAPH depgraph(std::move(selection), {}, DEPGRAPH_NEGATION_DISJUNCTION);
        return depgraph.isStratified();
    }
    if (excluded.count(a)) return select(group, a + 1, std::move(selection), std::move(excluded));
    if (!group[a].conflicts.empty()) {
        if (!select(group, a + 1, selection, excluded)) return false;
        excluded.insert(group[a].conflicts.begin(), group[a].conflicts.end());
    }
    selection.push_back(group[a].rule);
    return select(group, a + 1, std::move(selection), std::move(excluded));
}

} // namespace

void testMuxStratification() {
    const unsigned mode = planningMode();
    if (!(mode & (PLANNING_SECURE | PLANNING_INTERACTIVE)) || (mode & PLANNING_OPTIMISTIC)) return;
    {
        const DEPGRAPH depgraph(std::span<const GROUND_RULE>(groundProgram.rules), {},
                                DEPGRAPH_NEGATION_DISJUNCTION);
        if (depgraph.isStratified()) return;
    }
    std::vector<std::vector<GROUPED_RULE>> groups(planLength + 1);
    for (const GROUND_RULE& rule : groundProgram.rules) {
        if (!rule.body || !atomClasses.fluent[rule.head.front()]) continue;
        const int time = timeOf(rule.head.front());
        if (time >= 1 && time <= planLength) groups[time].push_back({&rule, {}});
    }
    for (int time = planLength; time >= 1; --time) {
        findConflicts(groups[time], time);
        if (!select(groups[time], 0, {}, {})) {
            std::cerr << "Warning: The domain is probably not mux-stratified, secure check might "
                         "not work correctly.\n";
            return;
        }
    }
}

} // namespace qor::planning
