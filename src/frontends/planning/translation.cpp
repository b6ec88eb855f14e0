// The translation of the action description into core-language rules over
// the time line 0..n. Every generated rule is written as program text and
// read back at once by the core reader (internal invocation), so the rule
// container holds the generated rules in generation order after the
// background program. The time variables are T$ (the time before) and T$1
// (the current time); initial-section statements use the constant 0.
#include "frontends/planning/plan_builder.hpp"
#include "frontends/planning/plan_search.hpp"

#include "analysis/depgraph.hpp"
#include "driver/report.hpp"
#include "grounding/ground_program.hpp"
#include "input/reader.hpp"
#include "program/predicate.hpp"
#include "program/store.hpp"

#include <cstdlib>
#include <iostream>
#include <set>
#include <sstream>

namespace qor::planning {

namespace {

const ACTION_DESCRIPTION& description = actionDescription;

// splitExecutability puts this before an action name, as in "$exec_move"; isExecName and
// appendRequirements strip it again to get back to the action.
const std::string EXEC_PREFIX = "$exec_";

// The plan length exceeds -N: the time line holds numbers out of range.
bool timesBeyondMaxint = false;

// The abort keeps the promise of [[noreturn]] to the compiler whatever finish does.
[[noreturn]] void fail(std::string_view message) {
    std::cerr << message << '\n';
    planBuilder.configuration().finish(1);
    std::abort();
}

bool isExecName(const std::string& name) {
    return name.starts_with(EXEC_PREFIX) && description.isAction(name.substr(EXEC_PREFIX.size()));
}

bool isAction(const PLAN_LITERAL& literal) {
    return !literal.builtin && description.isAction(literal.name);
}

bool isFluent(const PLAN_LITERAL& literal) {
    return !literal.builtin && description.isFluent(literal.name);
}

// Writes a literal as core-language text, with `time` as an extra last
// argument unless it is empty.
void write(std::ostream& out, const PLAN_LITERAL& literal, const std::string& time) {
    // Default negation is written outside strong negation: a literal on(X) with both signs and the
    // time T$1 becomes "not -on(X,T$1)". Without arguments, the time alone fills the parentheses,
    // as in "off(0)".
    if (literal.negated) out << "not ";
    if (literal.stronglyNegated) out << '-';
    out << literal.name;
    if (literal.arguments.empty() && time.empty()) return;
    out << '(';
    const char* separator = "";
    for (const std::string& argument : literal.arguments) {
        out << separator << argument;
        separator = ",";
    }
    if (!time.empty()) out << separator << time;
    out << ')';
}

// Reads generated text through the core reader; false when it reported an error.
bool readBack(const std::string& text) {
    // The error counter is compared with its value before the call, so errors counted earlier do
    // not make this text fail.
    const unsigned errorsBefore = inputPosition.parserErrors;
    readProgramText(text);
    return inputPosition.parserErrors == errorsBefore;
}

// 1. The background knowledge: no weak constraints, no aggregates, a
// warning for unstratified or disjunctive components, no fluent or action
// named like one of its predicates.
void checkBackgroundKnowledge() {
    if (!program.weakConstraints.empty()) fail("Background knowledge must not contain weak constraints.");
    auto hasAggregate = [](const BODY& body) {
        for (const LITERAL& literal : body)
            if (literal.atom.isAggregate()) return true;
        return false;
    };
    for (const RULE& rule : program.rules)
        if (rule.body() && hasAggregate(*rule.body()))
            fail("Background knowledge must not contain aggregates.");
    for (const CONSTRAINT& constraint : program.constraints)
        if (hasAggregate(constraint.body)) fail("Background knowledge must not contain aggregates.");
    // The graph is built over predicates with negation and disjunction taken into account. Its
    // result only leads to a warning, and the translation goes on.
    const DEPGRAPH depgraph(program.rules, {}, DEPGRAPH_PREDICATES | DEPGRAPH_NEGATION_DISJUNCTION);
    if (!depgraph.isStratified() || depgraph.isDisjunctive())
        std::cerr << "Warning: Background knowledge is either unstratified or includes disjunction.\n";
    // The strongly negated form is looked up as a name of its own with a leading "-", so a
    // background predicate that occurs only as "-p" also blocks the name p.
    auto inBackground = [](const std::string& name) {
        return predicateTable.lookup(name) != UINT32_MAX ||
               predicateTable.lookup("-" + name) != UINT32_MAX;
    };
    for (const auto& [name, arity] : description.fluents)
        if (inBackground(name))
            fail("Predicate names used in the background knowledge can not be used as fluent names.");
    for (const auto& [name, arity] : description.actions)
        if (inBackground(name))
            fail("Predicate names used in the background knowledge can not be used as action names.");
}

// 1a. Whether some action depends on itself through the positive action
// literals of the if-parts of rules with action heads (a depth-first search
// for a back edge over the action names).
bool actionsCyclic(const std::vector<CAUSATION_RULE>& rules) {
    // An edge leads from the head action to each action its if-part needs. With "a if b" and "b if
    // a" the edges are a to b and b to a. Negated literals add no edge.
    std::map<std::string, std::set<std::string>> edges;
    for (const CAUSATION_RULE& rule : rules) {
        if (!rule.head || !isAction(*rule.head)) continue;
        for (const PLAN_LITERAL& literal : rule.ifPart)
            if (!literal.negated && isAction(literal)) edges[rule.head->name].insert(literal.name);
    }
    std::map<std::string, int> state; // 1 on the current path, 2 done
    // The lambda receives itself as an argument in order to recurse. For a to b to a, it marks a
    // and b with 1, meets a again while still marked 1, and reports the cycle.
    auto visit = [&](auto& self, const std::string& node) -> bool {
        state[node] = 1;
        // edges[node] may insert an empty entry while the outer loop walks the same map. This
        // works because std::map keeps iterators and references valid on insertion; an
        // unordered_map could invalidate the iterators.
        for (const std::string& next : edges[node]) {
            if (state[next] == 1) return true;
            if (state[next] == 0 && self(self, next)) return true;
        }
        state[node] = 2;
        return false;
    };
    for (const auto& [node, successors] : edges)
        if (state[node] == 0 && visit(visit, node)) return true;
    return false;
}

// 1a. Every action rule with an if-part derives "$exec_a" instead; the
// action itself becomes executable at most where one of them held.
void splitExecutability(std::vector<CAUSATION_RULE>& rules) {
    // The bound is fixed because the loop appends rules, which need no splitting themselves.
    // Appending may also move the elements, so rules are reached by index and the action is
    // copied, not referenced.
    const size_t count = rules.size();
    for (size_t i = 0; i < count; ++i) {
        if (!rules[i].head || !isAction(*rules[i].head) || rules[i].ifPart.empty()) continue;
        const PLAN_LITERAL action = *rules[i].head;
        rules[i].head->name = EXEC_PREFIX + action.name;
        rules[i].executable = false;
        rules[i].total = false;
        // This rule has no conditions of its own and is total, so it is written as a choice "a v
        // -a". The requires literals of the action are added later by expandRequirements.
        CAUSATION_RULE executable;
        executable.head = action;
        executable.total = true;
        executable.executable = true;
        rules.push_back(std::move(executable));
        // The guard ties the free choice to the conditions. For move(X) outside optimistic mode it
        // ends up as "$abs :- move(X,T$), not $exec_move(X,T$), $nexttime(T$,T$1)."
        CAUSATION_RULE guard;
        PLAN_LITERAL exec = action;
        exec.name = EXEC_PREFIX + action.name;
        exec.negated = true;
        guard.afterPart = {action, exec};
        rules.push_back(std::move(guard));
    }
}

// 1b. The requires literals of the first declaration of `literal`'s
// predicate, with the declaration's parameters replaced by the literal's
// arguments and the other variables renamed apart per literal.
void appendRequirements(const PLAN_LITERAL& literal, std::vector<PLAN_LITERAL>& out) {
    // An "$exec_" atom has no declaration of its own and takes the requirements of its action.
    const std::string name = isExecName(literal.name) ? literal.name.substr(EXEC_PREFIX.size())
                                                      : literal.name;
    const DECLARATION* declaration = description.declarationOf(name);
    if (!declaration) return;
    // The suffix is built from the name and the arguments: for move(a,X), a variable S that is no
    // parameter becomes S_moveaX. Without it, the requirements of two different literals in one
    // rule could share S by accident and constrain each other.
    std::string suffix = "_" + literal.name;
    for (const std::string& argument : literal.arguments)
        suffix += argument;
    const std::vector<std::string>& parameters = declaration->literal.arguments;
    for (const PLAN_LITERAL& requirement : declaration->requirement) {
        PLAN_LITERAL expanded = requirement;
        for (std::string& argument : expanded.arguments) {
            bool replaced = false;
            // Each argument is replaced at most once. With parameters X,Y and arguments Y,X, the
            // requirement p(X,Y) becomes p(Y,X); a second round of replacement would mix them up.
            for (size_t i = 0; i < parameters.size() && i < literal.arguments.size(); ++i) {
                if (argument == parameters[i]) {
                    argument = literal.arguments[i];
                    replaced = true;
                    break;
                }
            }
            // Only a leading capital letter marks a variable. Constants and numbers must stay as
            // they are.
            if (!replaced && !argument.empty() && argument[0] >= 'A' && argument[0] <= 'Z')
                argument += suffix;
        }
        out.push_back(std::move(expanded));
    }
}

// Requirements supply positive literals that bind variables of the head and of negated literals.
// In language C, positive if-part fluents of a rule with a head need them too, since translateRule
// writes those under "not". Positive after-part literals bind their variables themselves. The
// additions are collected apart because the if-part is being iterated, and they must be in place
// before translateRule runs.
void expandRequirements(CAUSATION_RULE& rule, bool languageC) {
    std::vector<PLAN_LITERAL> expanded;
    if (rule.head) appendRequirements(*rule.head, expanded);
    for (const PLAN_LITERAL& literal : rule.ifPart)
        if (isFluent(literal) && (literal.negated || (languageC && rule.head)))
            appendRequirements(literal, expanded);
    for (const PLAN_LITERAL& literal : rule.afterPart)
        if ((isAction(literal) || isFluent(literal)) && literal.negated)
            appendRequirements(literal, expanded);
    rule.ifPart.insert(rule.ifPart.end(), expanded.begin(), expanded.end());
}

// 2. One core rule per causation rule.
void translateRule(const CAUSATION_RULE& rule, bool languageC, bool optimistic) {
    const std::string tc = rule.initial ? "0" : "T$1";
    std::ostringstream text;
    // "$exec_" heads count as action rules. Their if-parts come from action rules and may contain
    // actions, which are refused under a fluent head.
    const bool actionRule =
        rule.head && (isAction(*rule.head) || isExecName(rule.head->name));
    const bool fluentRule = rule.head && !actionRule;
    if (rule.head) {
        write(text, *rule.head, tc);
        if (rule.total) {
            PLAN_LITERAL complement = *rule.head;
            complement.stronglyNegated = !complement.stronglyNegated;
            text << " v ";
            write(text, complement, tc);
        }
    } else if (rule.ifPart.empty() && !optimistic) {
        // Outside optimistic mode, a rule with neither head nor if-part derives "$abs" instead of
        // being a constraint. The violation then stays visible in the answer set, where a
        // constraint would remove it.
        text << "$abs";
    }
    text << " :- ";
    for (const PLAN_LITERAL& literal : rule.ifPart) {
        if (isAction(literal) || isFluent(literal)) {
            if (fluentRule && isAction(literal))
                fail("Actions must not be used in the if-part of causation rules.");
            // In language C both signs are flipped: f is written as "not -f", which holds unless
            // the opposite is derived, and "not f" becomes "-f".
            PLAN_LITERAL written = literal;
            if (languageC && rule.head) {
                written.negated = !written.negated;
                written.stronglyNegated = !written.stronglyNegated;
            }
            write(text, written, tc);
        } else {
            write(text, literal, "");
        }
        // The comma can follow each literal because a time atom always closes the body.
        text << ", ";
    }
    for (const PLAN_LITERAL& literal : rule.afterPart) {
        const bool timed = isAction(literal) || isFluent(literal) || isExecName(literal.name);
        write(text, literal, timed ? "T$" : "");
        text << ", ";
    }
    // The time atom binds the time variables. If on(X) requires block(X), "caused on(X) after
    // move(X)" gives "on(X,T$1) :- block(X), move(X,T$), $nexttime(T$,T$1)." An action rule
    // without an after-part uses $actiontime, which does not hold at the last time n, so it
    // derives no action there.
    if (!rule.afterPart.empty()) {
        text << "$nexttime(T$," << tc << ")";
    } else if (actionRule) {
        text << "$actiontime(" << tc << ")";
    } else {
        text << "$time(" << tc << ")";
    }
    text << '.';
    if (!readBack(text.str())) {
        std::cerr << "Error while translating rule:\n   ";
        print(std::cerr, rule);
        std::cerr << '\n';
        planBuilder.configuration().finish(1);
        std::abort();
    }
}

// 5. The cost of every executed action instance as an atom "$costs_a" and a
// weak constraint over it.
void translateCosts() {
    for (const DECLARATION& declaration : description.declarations) {
        if (declaration.cost.empty()) continue;
        const PLAN_LITERAL& action = declaration.literal;
        // A cost or level that refers to T$1 needs $nexttime in the rule body, as nothing else
        // there binds that variable.
        const bool timed = declaration.costValue == "T$1" || declaration.costLevel == "T$1";
        PLAN_LITERAL costAtom;
        costAtom.name = "$costs_" + action.name;
        costAtom.arguments = action.arguments;
        // The time is part of the cost atom, so the same action executed at two times gives two
        // atoms and is paid for twice. For pay(X) with cost C the rule is "$costs_pay(X,T$,C) :-
        // pay(X,T$), ...", with the where literals at the end. The level goes before the cost if
        // the description uses levels at all.
        costAtom.arguments.push_back("T$");
        if (description.costLevelsUsed) costAtom.arguments.push_back(declaration.costLevel);
        costAtom.arguments.push_back(declaration.costValue);
        std::ostringstream rule;
        write(rule, costAtom, "");
        rule << " :- ";
        write(rule, action, "T$");
        for (const PLAN_LITERAL& literal : declaration.where) {
            rule << ", ";
            write(rule, literal, "");
        }
        if (timed) rule << ", $nexttime(T$,T$1)";
        rule << '.';
        std::ostringstream weak;
        weak << ":~ ";
        write(weak, costAtom, "");
        auto isVariableText = [](const std::string& text) {
            return !text.empty() && text[0] >= 'A' && text[0] <= 'Z';
        };
        // A variable cost or level counts only when it is greater than 0; instances with other
        // values add no weak constraint. Constants are written without this test.
        if (isVariableText(declaration.costValue)) weak << ", 0 < " << declaration.costValue;
        if (isVariableText(declaration.costLevel)) weak << ", 0 < " << declaration.costLevel;
        weak << ". [" << declaration.cost << "]";
        if (!readBack(rule.str()) || !readBack(weak.str())) {
            std::cerr << "Error while translating declaration:\n   ";
            print(std::cerr, declaration);
            std::cerr << '\n';
            planBuilder.configuration().finish(1);
            std::abort();
        }
    }
}

// variables('X', 3) gives "X1,X2,X3,". The trailing comma lets callers append the time directly,
// and a count of 0 gives an empty string.
std::string variables(char letter, uint32_t count) {
    std::string text;
    for (uint32_t i = 1; i <= count; ++i)
        text += std::string(1, letter) + std::to_string(i) + ",";
    return text;
}

// 4. At least min and at most max actions per time, through a projection of
// every executed action onto one predicate, or pairwise constraints when at
// most one action may occur.
void constrainNumberOfActions(int minActions, int maxActions) {
    // Padding with zeros gives all projected atoms one arity, so a single #count covers them. With
    // a largest arity of 2, an action wait without arguments gives "$proj_action(wait,0,0,T) :-
    // wait(T)." The name as first argument keeps actions with equal arguments distinct.
    const uint32_t m = description.largestActionArity;
    for (const auto& [name, arity] : description.actions) {
        std::string text = "$proj_action(" + name + "," + variables('X', arity);
        for (uint32_t i = arity; i < m; ++i)
            text += "0,";
        text += "T) :- " + name + "(" + variables('X', arity) + "T).";
        if (!readBack(text)) internalError("constrainNumberOfActions");
    }
    std::string projection = "A,";
    projection += variables('X', m);
    // For limits 1 and 3 and arity 2 the text is ":- $actiontime(T), not 1 <= #count{A,X1,X2 :
    // $proj_action(A,X1,X2,T)} <= 3." The substr cuts the trailing comma off the counted terms. A
    // maximum of 0 or less leaves the upper bound out.
    std::string text = ":- $actiontime(T), not " + std::to_string(minActions) + " <= #count{" +
                       projection.substr(0, projection.size() - 1) + " : $proj_action(" +
                       projection + "T)}";
    if (maxActions > 0) text += " <= " + std::to_string(maxActions);
    text += '.';
    if (!readBack(text)) internalError("constrainNumberOfActions");
}

void processNoConcurrency() {
    for (auto a = description.actions.begin(); a != description.actions.end(); ++a) {
        const auto& [name, arity] = *a;
        // Two instances of one action differ if they differ in some argument, so each position
        // gets a constraint, such as ":- move(Y1,Y2,T), move(Z1,Z2,T), Y2 != Z2." An action
        // without arguments has one instance per time and needs none.
        for (uint32_t j = 1; j <= arity; ++j) {
            const std::string text = ":- " + name + "(" + variables('Y', arity) + "T), " + name +
                                     "(" + variables('Z', arity) + "T), Y" + std::to_string(j) +
                                     " != Z" + std::to_string(j) + ".";
            if (!readBack(text)) internalError("processNoConc");
        }
        // Starting after a handles each pair of different actions once. No inequality is needed
        // here, since any two instances conflict.
        for (auto b = std::next(a); b != description.actions.end(); ++b) {
            const std::string text = ":- " + name + "(" + variables('Y', arity) + "T), " +
                                     b->first + "(" + variables('Z', b->second) + "T).";
            if (!readBack(text)) internalError("processNoConc");
        }
    }
}

void limitActions() {
    const int minActions = description.minActions;
    const int maxActions = description.maxActions;
    // A minimum leads to counting even if the maximum is 1, because pairwise constraints can
    // forbid actions but not demand one. When neither limit is positive, nothing is written.
    if (minActions > 0) {
        if (maxActions > 0 && minActions > maxActions)
            fail("-planminactions: Minimum number of actions must be less than or equal to "
                 "maximum number of actions per time.");
        constrainNumberOfActions(minActions, maxActions);
    } else if (maxActions == 1) {
        processNoConcurrency();
    } else if (maxActions > 0) {
        constrainNumberOfActions(minActions, maxActions);
    }
}

// 3. The facts of the time line.
int writeTimeLine() {
    const PLANNING_CONFIGURATION& configuration = planBuilder.configuration();
    // The configured length takes precedence over the one in the goal query, and zero is the last
    // resort.
    int n = configuration.planLength;
    if (n < 0 && description.goal && description.goal->length >= 0) n = description.goal->length;
    if (n < 0) {
        std::cerr << "Warning: No plan length given. Plan length defaults to zero.\n";
        n = 0;
    }
    // Times above #maxint are reported by the core reader's range check and
    // kept, as the warning announces; only other failures are faults.
    timesBeyondMaxint = configuration.maxInt >= 0 && configuration.maxInt < n;
    if (timesBeyondMaxint) std::cerr << "Warning: #maxint is smaller than plan length.\n";
    // For n = 2 this writes $time, $actiontime for 0 and 1, and $nexttime for (0,1) and (1,2).
    // Time 2 gets only $time afterwards, as no step starts at the end.
    for (int t = 0; t < n; ++t) {
        const std::string time = std::to_string(t);
        if (!readBack("$time(" + time + "). $actiontime(" + time + "). $nexttime(" + time + ", " +
                      std::to_string(t + 1) + ").") &&
            !timesBeyondMaxint) {
            internalError("time line");
        }
    }
    if (!readBack("$time(" + std::to_string(n) + ").") && !timesBeyondMaxint)
        internalError("time line");
    return n;
}

// 6. "$goal" holds when the goal literals hold at time n; it must hold.
void translateGoal(int n) {
    if (!description.goal) fail("No goal query has been specified.");
    const std::vector<PLAN_LITERAL>& literals = description.goal->literals;
    for (const PLAN_LITERAL& literal : literals)
        if (!isFluent(literal)) fail("Only fluent literals allowed in planning goal queries.");
    // Each variable of a negated goal literal must also occur in a positive one: "on(X), not
    // clear(Y)" is refused because of Y. Constants also land in the set, without effect.
    std::set<std::string> bound;
    for (const PLAN_LITERAL& literal : literals)
        if (!literal.negated) bound.insert(literal.arguments.begin(), literal.arguments.end());
    for (const PLAN_LITERAL& literal : literals) {
        for (const std::string& argument : literal.arguments) {
            if (argument[0] >= 'A' && argument[0] <= 'Z' && !bound.count(argument)) {
                std::cerr << "Goal query is not safe:\n   ";
                print(std::cerr, literals, ",");
                std::cerr << "? (" << n << ")\n";
                planBuilder.configuration().finish(1);
                std::abort();
            }
        }
    }
    std::ostringstream text;
    text << "$goal :- ";
    const std::string time = std::to_string(n);
    for (size_t i = 0; i < literals.size(); ++i) {
        if (i) text << ',';
        write(text, literals[i], time);
    }
    text << '.';
    // The goal rule contains time n and may fail the range check that writeTimeLine has announced.
    // The constraint has no time, so its failure is a fault in either case. buildCheckProgram
    // recognises this constraint by its first literal.
    if ((!readBack(text.str()) && !timesBeyondMaxint) || !readBack(":- not $goal. "))
        internalError("goal");
}

} // namespace

int planLength = 0;

void translatePlanningProblem() {
    const PLANNING_CONFIGURATION& configuration = planBuilder.configuration();
    // The background check comes first, while the rule container and the predicate table do not
    // yet hold generated rules, whose aggregates and fluent names it would reject.
    checkBackgroundKnowledge();
    // Splitting and expansion change the rules, so they work on a copy. The cycle test must
    // precede the split, after which no rule with an action head has an if-part.
    std::vector<CAUSATION_RULE> rules = description.rules;
    const bool cyclic = actionsCyclic(rules);
    translateCosts();
    if (cyclic) splitExecutability(rules);
    const bool optimistic = (configuration.planningMode & PLANNING_OPTIMISTIC) != 0;
    for (CAUSATION_RULE& rule : rules) {
        expandRequirements(rule, configuration.languageC);
        translateRule(rule, configuration.languageC, optimistic);
    }
    limitActions();
    planLength = writeTimeLine();
    translateGoal(planLength);
    // Both atoms are registered even if no rule mentions them, as can happen to "$abs" in
    // optimistic mode, because isPlanSecure looks them up by name.
    atomTable.registerAtom(ATOM("$abs", {}));
    atomTable.registerAtom(ATOM("$goal", {}));
}

} // namespace qor::planning
