// The run-time side of planning around the search: the pre-search hook, the
// candidate filter of secure planning, the plan callback with its printer,
// and the questions of interactive planning on standard input and output.
#include "frontends/planning/plan_search.hpp"

#include "frontends/planning/plan_builder.hpp"
#include "program/predicate.hpp"

#include <cstdio>
#include <iostream>
#include <set>

namespace qor::planning {

ATOM_CLASSES atomClasses;
MODEL_GENERATOR_CONFIGURATION searchConfiguration;
PLANNING_STATISTICS statistics;

namespace {

// Every plan printed so far, in secure mode.
std::set<PLAN> printedPlans;

// Asks for the mode on each call instead of keeping a copy, because a securePlan statement can add
// the bit while the input is read.
bool secureMode() {
    return (planningMode() & PLANNING_SECURE) != 0;
}

// Fills the three byte tables, indexed by GROUND_ATOM, that the printer and planOf() use in place
// of name lookups. It needs the complete atom table and all declarations.
void classifyAtoms() {
    const uint32_t size = atomTable.size();
    atomClasses.fluent.assign(size, 0);
    atomClasses.action.assign(size, 0);
    atomClasses.cost.assign(size, 0);
    for (GROUND_ATOM atom = 0; atom < size; ++atom) {
        const ATOM& key = atomTable.atomOf(atom);
        // Aggregates are passed over before predicate() is asked for and stay 0 in all three
        // tables.
        if (key.isAggregate()) continue;
        const std::string& name = predicateTable.name(key.predicate());
        // A strongly negated fluent carries its sign in the predicate name, so "-on" is looked up
        // as "on". Actions are compared with the full name, and "-move" is no action.
        const std::string_view positive =
            name.starts_with('-') ? std::string_view(name).substr(1) : std::string_view(name);
        if (actionDescription.fluents.count(std::string(positive))) {
            atomClasses.fluent[atom] = 1;
        } else if (actionDescription.isAction(name)) {
            atomClasses.action[atom] = 1;
        } else if (actionDescription.costsUsed && name.starts_with("$costs_")) {
            atomClasses.cost[atom] = 1;
        }
    }
}

// Gives 3 for move(a,b,3), and -1 if there are no arguments or the last one is no integer. Callers
// drop the -1 with their test for time >= 0.
int lastArgumentValue(const ATOM& atom) {
    const std::span<const TERM> arguments = atom.arguments();
    if (arguments.empty() || !arguments.back().isInteger()) return -1;
    return arguments.back().integerValue();
}

// An atom without its last argument (the time).
void printWithoutTime(std::ostream& out, const ATOM& atom) {
    out << predicateTable.name(atom.predicate());
    const std::span<const TERM> arguments = atom.arguments();
    // With the time as its only argument the atom prints as a bare name: done(2) gives "done",
    // on(a,b,2) gives "on(a,b)".
    if (arguments.size() < 2) return;
    out << '(';
    print(out, arguments.first(arguments.size() - 1));
    out << ')';
}

// ":" C or ":<C:L>" for the last cost atom of `action`'s instance; nothing
// for cost 0 or no cost atom.
void printCost(std::ostream& out, const ATOM& action, const std::vector<const ATOM*>& costs) {
    const bool levels = actionDescription.costLevelsUsed;
    // A cost atom repeats the action's arguments, time included, and adds the value at the end,
    // with the level before it if levels are used. For move(a,b,0), $costs_move(a,b,0,5) prints
    // ":5" and $costs_move(a,b,0,2,5) prints ":<5:2>".
    const size_t extra = levels ? 2 : 1;
    const std::string& name = predicateTable.name(action.predicate());
    const ATOM* match = nullptr;
    for (const ATOM* cost : costs) {
        const std::string& costName = predicateTable.name(cost->predicate());
        const std::span<const TERM> arguments = cost->arguments();
        // 7 is the length of "$costs_", a prefix that classifyAtoms() has checked for the atoms
        // collected here. The size test keeps first() below from getting a negative length.
        if (costName.substr(7) != name || arguments.size() < extra) continue;
        const std::span<const TERM> instance = arguments.first(arguments.size() - extra);
        if (compare(instance, action.arguments()) == 0) match = cost;
    }
    if (!match) return;
    const std::span<const TERM> arguments = match->arguments();
    const TERM value = arguments.back();
    if (value.isInteger() && value.integerValue() == 0) return;
    out << ':';
    if (!levels) {
        print(out, value);
        return;
    }
    out << '<';
    print(out, value);
    out << ':';
    print(out, arguments[arguments.size() - 2]);
    out << '>';
}

// A null `costs` prints the actions without costs. An empty step still gets a text, so the steps
// of a plan can be counted in the output.
void printStep(std::ostream& out, const std::vector<const ATOM*>& atoms,
               const std::vector<const ATOM*>* costs) {
    if (atoms.empty()) {
        out << "(no action)";
        return;
    }
    for (size_t i = 0; i < atoms.size(); ++i) {
        if (i) out << ", ";
        printWithoutTime(out, *atoms[i]);
        if (costs) printCost(out, *atoms[i], *costs);
    }
}

// The cost of the model in whole units, per level with cost levels.
void printModelCost(std::ostream& out, const ASSIGNMENT* model) {
    const std::span<const COST> cost =
        model ? model->cost() : std::span<const COST>();
    if (actionDescription.costLevelsUsed) {
        out << '<';
        for (size_t level = 0; level < cost.size(); ++level) {
            if (level) out << ',';
            // Costs are held in thousandths and levels count from 1 in the output: 2000 and 5000
            // print as "<[2:1],[5:2]>".
            out << '[' << cost[level] / 1000 << ':' << level + 1 << ']';
        }
        out << '>';
    } else if (cost.empty()) {
        out << '0';
    } else {
        out << cost[0] / 1000;
    }
}

// Prints one plan; false when it was a repetition in secure mode.
bool printPlan(const INTERPRETATION& facts, const ASSIGNMENT* model, bool notFirst,
               bool costsUsed) {
    const bool secure = secureMode();
    // States are not shown in secure mode, so models that differ only in their fluents would print
    // the same plan again. The plan is entered on its first appearance, and later ones return
    // before any output.
    if (secure && !printedPlans.insert(planOf(model)).second) return false;
    const int n = planLength;
    std::vector<std::vector<const ATOM*>> states(n + 1);
    std::vector<std::vector<const ATOM*>> steps(n);
    std::vector<const ATOM*> costs;
    if (!secure) {
        for (const auto& [name, arity] : actionDescription.fluents) {
            // Fluents that are already true as facts are collected here, for both f and -f; a
            // predicate that is not in the table is skipped.
            for (const std::string& predicate : {name, "-" + name}) {
                const uint32_t index = predicateTable.lookup(predicate);
                if (index == UINT32_MAX) continue;
                for (const ATOM& atom : facts.atoms(INTERPRETATION::POSITIVE, index)) {
                    const int time = lastArgumentValue(atom);
                    if (time >= 0 && time <= n) states[time].push_back(&atom);
                }
            }
        }
    }
    if (model) {
        for (GROUND_ATOM atom = 0; atom < model->size(); ++atom) {
            if (!isTrue(model->value(atom))) continue;
            const ATOM& key = atomTable.atomOf(atom);
            const int time = timeOf(atom);
            if (atomClasses.action[atom]) {
                // The upper limit is strict for actions, since no step starts in the last state,
                // but includes n for fluents. Costs are gathered regardless of time, because
                // printCost() finds the right one by comparing arguments.
                if (time >= 0 && time < n) steps[time].push_back(&key);
            } else if (atomClasses.cost[atom]) {
                if (costsUsed) costs.push_back(&key);
            } else if (atomClasses.fluent[atom] && !secure) {
                if (time >= 0 && time <= n) states[time].push_back(&key);
            }
        }
    }
    std::ostream& out = std::cout;
    const PLANNING_CONFIGURATION& configuration = planBuilder.configuration();
    if (!configuration.silent && notFirst) out << '\n';
    if (!secure) {
        for (int i = 0; i <= n; ++i) {
            out << "STATE " << i << ": ";
            for (size_t j = 0; j < states[i].size(); ++j) {
                if (j) out << ", ";
                printWithoutTime(out, *states[i][j]);
            }
            out << '\n';
            if (i < n) {
                out << "ACTIONS: ";
                printStep(out, steps[i], costsUsed ? &costs : nullptr);
                out << '\n';
            }
        }
    }
    // The sound check comes first, as its yes settles the matter. If only the complete check
    // agrees, the security stays open. The second check runs only when the first is off or fails,
    // and a plan without a model gets the plain label.
    if (model && configuration.soundCheck >= 0 && isPlanSecure(*model, configuration.soundCheck)) {
        out << "PLAN (secure): ";
    } else if (model && configuration.completeCheck >= 0 &&
               isPlanSecure(*model, configuration.completeCheck)) {
        out << "PLAN (security unknown): ";
    } else {
        out << "PLAN: ";
    }
    // The whole plan follows on one line with "; " between steps, as in "move(a,b); (no action);
    // move(b,c)". In secure mode this is the only place where the actions appear.
    for (int i = 0; i < n; ++i) {
        if (i) out << "; ";
        printStep(out, steps[i], costsUsed ? &costs : nullptr);
    }
    if (costsUsed) {
        out << "  COST: ";
        printModelCost(out, model);
    }
    out << '\n';
    return true;
}

// Asks `question` and reads one answer of at most 99 characters; end of
// input is an answer other than "y".
bool askYes(const char* question) {
    std::cout << '\n' << question << std::flush;
    char line[100];
    if (!std::fgets(line, sizeof line, stdin)) return false;
    // Only the first character counts: "yes" is a yes, "Y" and an empty line are not.
    return line[0] == 'y';
}

} // namespace

int timeOf(GROUND_ATOM atom) {
    return lastArgumentValue(atomTable.atomOf(atom));
}

PLAN planOf(const ASSIGNMENT* model) {
    // The length comes from the atom table and not from the model, so all plans are equally long
    // and can serve as keys in printedPlans. The model must not have more atoms than the table
    // that classifyAtoms() saw.
    PLAN plan(atomTable.size(), '\0');
    if (!model) return plan;
    for (GROUND_ATOM atom = 0; atom < model->size(); ++atom)
        if (atomClasses.action[atom] && isTrue(model->value(atom))) plan[atom] = 1;
    return plan;
}

const PLANNING_STATISTICS& planningStatistics() {
    return statistics;
}

void setSearchConfiguration(const MODEL_GENERATOR_CONFIGURATION& configuration) {
    searchConfiguration = configuration;
}

void planningPreSearchHook() {
    // planOf() and the printer read the classes during the search, so they have to be filled
    // before it starts.
    classifyAtoms();
    const GROUND_ATOM abs = atomTable.find(ATOM("$abs", {}));
    const GROUND_LITERAL literal{abs, 0};
    // A constraint with the single literal "$abs" rules out each answer set that contains this
    // atom.
    groundProgram.addConstraint(std::span<const GROUND_LITERAL>(&literal, 1));
    testMuxStratification();
}

// Outside secure mode every model passes. Otherwise one positive check is enough, and the
// configured sound and complete methods are tried before secureCheck. With both at -1, secureCheck
// alone decides. A model let in by the complete method alone is labelled "security unknown" when
// printed.
bool planFilter(MODEL_GENERATOR&, const INTERPRETATION&, const ASSIGNMENT& model) {
    if (!secureMode()) return true;
    const PLANNING_CONFIGURATION& configuration = planBuilder.configuration();
    if (configuration.soundCheck >= 0 && isPlanSecure(model, configuration.soundCheck)) return true;
    if (configuration.completeCheck >= 0 && isPlanSecure(model, configuration.completeCheck))
        return true;
    return isPlanSecure(model, configuration.secureCheck);
}

bool planCallback(MODEL_GENERATOR& generator, const INTERPRETATION& factsDerivedTrue,
                  const ASSIGNMENT& model) {
    MODEL_GENERATOR_STATISTICS& counters = generator.statistics();
    bool goOn = true;
    // The counter still holds the number of earlier plans here, so the first one gets no empty
    // line before it. A repeated plan returns false and counts neither as printed nor toward
    // maxModels.
    if (printPlan(factsDerivedTrue, &model, counters.answerSetsPrinted != 0,
                  actionDescription.costsUsed)) {
        ++counters.answerSetsPrinted;
        if (counters.answerSetsPrinted == 1) generator.timers().firstAnswerSet.stop();
        const int maxModels = generator.configuration().maxModels;
        // Zero means no limit; with maxModels 2 the search ends after the second printed plan.
        if (maxModels != 0 && static_cast<int64_t>(counters.answerSetsPrinted) == maxModels)
            goOn = false;
    }
    if (!(planningMode() & PLANNING_INTERACTIVE)) return goOn;
    // In secure mode the filter has already checked the plan, so the question is asked only
    // without it.
    if (!secureMode() && askYes("Check whether that plan is secure (y/n)? ")) {
        const bool secure = isPlanSecure(model, planBuilder.configuration().secureCheck);
        std::cout << (secure ? "The plan is secure." : "The plan is NOT secure.") << '\n';
    }
    // The question stands on the left of && and is therefore asked even when the limit is reached;
    // a "y" cannot lift the limit.
    return askYes("Search for other plans (y/n)? ") && goOn;
}

void printFactsPlan(const INTERPRETATION& factsDerivedTrue) {
    // Without a model each step prints as "(no action)", and the states come from the facts alone.
    // Costs are switched off, so no COST part appears.
    printPlan(factsDerivedTrue, nullptr, false, false);
}

} // namespace qor::planning
