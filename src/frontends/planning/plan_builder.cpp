/*
 * Turns what the grammar recognizes into entries of the global actionDescription: declarations,
 * causation rules and a goal. The statement methods build CAUSATION_RULE values and pass them to
 * store(), which drops empty rules and appends the others. An error is mostly just reported, and
 * the faulty item is still built and kept, so that parsing can go on and find further errors.
 * configure() has to run first, because languageC and the integer bound steer the checks. Names
 * have to be declared before the statements that use them, since isAction() and isFluent() see
 * only what declare() has entered so far.
 */
#include "frontends/planning/plan_builder.hpp"

#include "driver/report.hpp"
#include "plan_parser.hpp"

#include <iostream>

namespace qor::planning {

PLAN_BUILDER planBuilder;

namespace {

// Looks at the first character only and accepts ASCII capitals: "X" and "T$1" pass, while "x", "_"
// and the empty string do not.
bool isVariable(const std::string& text) {
    return !text.empty() && text[0] >= 'A' && text[0] <= 'Z';
}

std::vector<PLAN_LITERAL> concatenate(std::vector<PLAN_LITERAL> first,
                                      const std::vector<PLAN_LITERAL>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// F with its strong negation flipped, under "not" when `negated`.
PLAN_LITERAL complement(const PLAN_LITERAL& literal, bool negated) {
    PLAN_LITERAL result = literal;
    result.stronglyNegated = !literal.stronglyNegated;
    // Assigned, not toggled, so a "not" on the input literal is lost. With `negated` true, f
    // becomes not -f and -f becomes not f.
    result.negated = negated;
    return result;
}

} // namespace

void PLAN_BUILDER::configure(const PLANNING_CONFIGURATION& configuration) {
    configuration_ = configuration;
    // The bounds are copied because noConcurrency() may change them later in the description,
    // while configuration_ keeps the command-line values.
    actionDescription.minActions = configuration.minActions;
    actionDescription.maxActions = configuration.maxActions;
    actionDescription.secure = (configuration.planningMode & PLANNING_SECURE) != 0;
}

// Registers the name for the later isAction()/isFluent() checks and appends the declaration.
// Errors do not stop it: even a declaration with a name already in use is appended, only its name
// is not entered again.
void PLAN_BUILDER::declare(PLAN_LITERAL literal, std::vector<PLAN_LITERAL> requirement,
                           std::optional<std::pair<std::string, std::string>> cost,
                           std::vector<PLAN_LITERAL> where) {
    ACTION_DESCRIPTION& description = actionDescription;
    // Leaves at the first argument that is not a variable, so p(a,b) gives one message and not
    // two.
    for (const std::string& argument : literal.arguments) {
        if (!isVariable(argument)) {
            reportParserError("Only variables allowed in action/fluent declaration");
            break;
        }
    }
    // Actions and fluents share one name space, and the lookup ignores the arity. After fluent
    // on(X,Y), both an action on(X) and a second fluent on(X) are refused, and the first arity
    // stays.
    bool inUse = false;
    if (description.isAction(literal.name)) {
        reportParserError("Action/Fluent name already in use");
        inUse = true;
    }
    if (description.isFluent(literal.name)) {
        reportParserError("Action/Fluent name already in use");
        inUse = true;
    }
    DECLARATION declaration;
    if (cost) {
        if (!declaringActions_) reportParserError("Costs not allowed for fluents");
        if (configuration_.languageC) reportParserError("Costs not allowed inPlanning Language C");
        // Value and level are kept apart and also joined with a colon: value "C" and level "T$1"
        // give cost "C:T$1".
        declaration.costValue = cost->first;
        declaration.costLevel = cost->second;
        declaration.cost = cost->first + ":" + cost->second;
        // Set even if the cost was reported as an error. The plan search reads this flag to decide
        // whether "$costs_" atoms are classified and costs are printed.
        description.costsUsed = true;
    }
    const uint32_t arity = static_cast<uint32_t>(literal.arguments.size());
    if (!inUse) {
        if (declaringActions_) {
            description.actions.emplace(literal.name, arity);
            description.largestActionArity = std::max(description.largestActionArity, arity);
        } else {
            description.fluents.emplace(literal.name, arity);
        }
    }
    // In language C the declaration is also a total rule, "literal if requirement". It copies both
    // parts, because they are moved into the declaration further down; moving them here would
    // leave that declaration empty.
    if (configuration_.languageC) {
        CAUSATION_RULE rule;
        rule.head = literal;
        rule.ifPart = requirement;
        rule.total = true;
        // Follows the kind of declaration and not the current section: fluent rules are initial,
        // action rules are not.
        rule.initial = !declaringActions_;
        description.rules.push_back(std::move(rule));
    }
    declaration.literal = std::move(literal);
    declaration.requirement = std::move(requirement);
    declaration.where = std::move(where);
    declaration.action = declaringActions_;
    description.declarations.push_back(std::move(declaration));
}

// Makes the plan printer expect a level argument before the value in each cost atom and write
// costs as ":<C:L>".
void PLAN_BUILDER::costLevelUsed() {
    actionDescription.costLevelsUsed = true;
}

std::string PLAN_BUILDER::timeCost() {
    return "T$1";
}

// The name comes back unchanged even after an error, so the grammar always has a term to continue
// with.
std::string PLAN_BUILDER::costName(std::string name) {
    if (!isVariable(name))
        reportParserError("Action costs or cost levels should be 'time', a number, or a variable");
    return name;
}

// A rule without head, if part and after part is dropped here. One with a head alone is kept as a
// fact-like rule, and one with a body alone as a prohibition.
void PLAN_BUILDER::store(CAUSATION_RULE rule) {
    if (!rule.head && rule.ifPart.empty() && rule.afterPart.empty()) {
        reportParserError("Empty rules not allowed");
        return;
    }
    // Reported but still stored. nonexecutable() and inertial() fill the after part themselves, so
    // this also catches them in the initial section when the user wrote no "after".
    if (rule.initial && !rule.afterPart.empty())
        reportParserError("No dynamic rules allowed in initial section");
    actionDescription.rules.push_back(std::move(rule));
}

// Stops at the first hit, which gives one message per statement however many literals are under
// "not".
void PLAN_BUILDER::refuseNegation(const std::vector<PLAN_LITERAL>& literals, const char* message) {
    for (const PLAN_LITERAL& literal : literals) {
        if (literal.negated) {
            reportParserError(message);
            return;
        }
    }
}

// Without a head the fluent check is skipped and the rule forbids its body. The check uses the
// bare name, so -f is accepted once f is declared.
void PLAN_BUILDER::caused(std::optional<PLAN_LITERAL> head, CONDITIONS conditions) {
    if (head && !actionDescription.isFluent(head->name))
        reportParserError("Only fluents can be caused");
    CAUSATION_RULE rule;
    rule.head = std::move(head);
    rule.ifPart = std::move(conditions.ifPart);
    rule.afterPart = std::move(conditions.afterPart);
    rule.initial = initial_;
    store(std::move(rule));
}

void PLAN_BUILDER::nonexecutable(std::vector<PLAN_LITERAL> actions, CONDITIONS conditions) {
    if (conditions.hasAfter) reportParserError("No after part allowed in nonexecutable statements");
    refuseNegation(actions, "Negation as failure not allowed for A in rule: nonexecutable A if B");
    for (const PLAN_LITERAL& action : actions) {
        if (!actionDescription.isAction(action.name)) {
            reportParserError("Only actions allowed for A in rule: nonexecutable A if B");
            break;
        }
    }
    CAUSATION_RULE rule;
    // Conditions and actions both belong to the state before the transition, so "nonexecutable a
    // if f" becomes a headless rule with after part f, a and an empty if part.
    rule.afterPart = concatenate(std::move(conditions.ifPart), actions);
    rule.initial = initial_;
    store(std::move(rule));
}

// Leaves the head unset, which makes the rule a prohibition. With both parts empty, store()
// rejects it.
void PLAN_BUILDER::forbidden(std::vector<PLAN_LITERAL> ifPart, std::vector<PLAN_LITERAL> afterPart) {
    CAUSATION_RULE rule;
    rule.ifPart = std::move(ifPart);
    rule.afterPart = std::move(afterPart);
    rule.initial = initial_;
    store(std::move(rule));
}

void PLAN_BUILDER::executable(PLAN_LITERAL action, CONDITIONS conditions) {
    if (configuration_.languageC) reportParserError("Executable not allowed in Frontend -FPc");
    if (!actionDescription.isAction(action.name))
        reportParserError("Only actions allowed for A in rule: executable A if B");
    if (conditions.hasAfter) reportParserError("No after part allowed in executable statements");
    CAUSATION_RULE rule;
    rule.head = std::move(action);
    rule.ifPart = std::move(conditions.ifPart);
    // Both flags are set: `total` alone is what total() produces for fluents, and `executable`
    // tells this action rule apart from it.
    rule.total = true;
    rule.executable = true;
    store(std::move(rule));
}

// Makes one rule per listed fluent. The conditions are copied into each rule and not moved, since
// the next fluent needs them again.
void PLAN_BUILDER::inertial(std::vector<PLAN_LITERAL> fluents, CONDITIONS conditions) {
    if (configuration_.languageC && (!conditions.ifPart.empty() || conditions.hasAfter))
        reportParserError("inertial ... if... after ... not allowed in Frontend -FPc");
    refuseNegation(fluents, "Negation as failure not allowed for A in rule: inertial A if B after C");
    for (const PLAN_LITERAL& fluent : fluents) {
        // K: caused F if not -F, B after F, C.  C: caused F if F, B after F, C.
        CAUSATION_RULE rule;
        rule.head = fluent;
        // In K, "inertial -f" gives head -f with "not f" in front of the conditions. Language C
        // has no negation as failure and puts the fluent itself there.
        rule.ifPart.push_back(configuration_.languageC ? fluent : complement(fluent, true));
        rule.ifPart.insert(rule.ifPart.end(), conditions.ifPart.begin(), conditions.ifPart.end());
        rule.afterPart.push_back(fluent);
        rule.afterPart.insert(rule.afterPart.end(), conditions.afterPart.begin(),
                              conditions.afterPart.end());
        rule.initial = initial_;
        store(std::move(rule));
    }
}

// The strong negation is refused because the rule names the fluent by its positive form; `total`
// then marks the rule as leaving its truth value open.
void PLAN_BUILDER::total(PLAN_LITERAL fluent, CONDITIONS conditions) {
    if (fluent.stronglyNegated)
        reportParserError("True negation not allowed for A in rule: total A if B after C");
    if (configuration_.languageC) reportParserError("Total not allowed in Frontend -FPc");
    if (!actionDescription.isFluent(fluent.name))
        reportParserError("Only fluents allowed for A in rule: total A if B");
    CAUSATION_RULE rule;
    rule.head = std::move(fluent);
    rule.ifPart = std::move(conditions.ifPart);
    rule.afterPart = std::move(conditions.afterPart);
    rule.total = true;
    rule.initial = initial_;
    store(std::move(rule));
}

// Works like inertial() without the after part, and is therefore accepted in the initial section
// too.
void PLAN_BUILDER::defaults(std::vector<PLAN_LITERAL> fluents) {
    refuseNegation(fluents, "Negation as failure not allowed for A in rule: default A");
    for (const PLAN_LITERAL& fluent : fluents) {
        // K: caused F if not -F.  C: caused F if F.
        CAUSATION_RULE rule;
        rule.head = fluent;
        rule.ifPart.push_back(configuration_.languageC ? fluent : complement(fluent, true));
        rule.initial = initial_;
        store(std::move(rule));
    }
}

// Zero means no bound, so the limit of one action per step applies only if neither bound is set. A
// given maximum of 3 stays 3, and a given minimum of 2 also keeps this from taking effect.
void PLAN_BUILDER::noConcurrency() {
    if (actionDescription.minActions == 0 && actionDescription.maxActions == 0)
        actionDescription.maxActions = 1;
}

void PLAN_BUILDER::securePlan() {
    if (configuration_.languageC) {
        reportParserError("Secure Planning not allowed in Frontend -FPc");
        return;
    }
    // Optimistic mode from the command line wins over the statement, without a message.
    if (configuration_.planningMode & PLANNING_OPTIMISTIC) return;
    actionDescription.secure = true;
    // The search tests this bit through planningMode(), not the flag in the description. Without
    // it planFilter() would let every model through.
    configuration_.planningMode |= PLANNING_SECURE;
}

// The last goal wins, and replacing one is a warning, not an error. A negative length means that
// none was given.
void PLAN_BUILDER::goal(std::vector<PLAN_LITERAL> literals, int length) {
    GOAL goal{std::move(literals), length};
    if (actionDescription.goal) {
        std::cerr << "Warning: goal: ";
        print(std::cerr, *actionDescription.goal);
        // An old goal without a plan length has no blank before the new one.
        std::cerr << (actionDescription.goal->length >= 0 ? " replaces goal: " : " replaces goal:");
        print(std::cerr, goal);
        std::cerr << '\n';
    }
    // Moved only now, because the warning above still prints both goals.
    actionDescription.goal = std::move(goal);
}

PLAN_LITERAL PLAN_BUILDER::negate(PLAN_LITERAL literal) {
    if (configuration_.languageC)
        reportParserError("Negation as failure not allowed in Planning Language C");
    literal.negated = true;
    return literal;
}

PLAN_LITERAL PLAN_BUILDER::builtin(std::string name, std::vector<std::string> arguments) {
    PLAN_LITERAL literal;
    literal.name = std::move(name);
    literal.arguments = std::move(arguments);
    literal.builtin = true;
    return literal;
}

// Converting to an integer and back normalizes the text: "007" becomes "7". The bound itself is
// allowed, so with -N 10 the number 10 passes and 11 is reported; a negative maxInt turns the
// check off.
std::string PLAN_BUILDER::number(const std::string& digits) {
    const int32_t value = std::stoi(digits);
    if (configuration_.maxInt >= 0 && value > configuration_.maxInt)
        reportParserError("number outside of given integer range");
    return std::to_string(value);
}

// After the error "0" stands in as a valid term, so the parser can finish the statement.
std::string PLAN_BUILDER::maxint() {
    if (configuration_.maxInt < 0) {
        reportParserError("#maxint used but no upper integer bound (option -N) given");
        return "0";
    }
    return std::to_string(configuration_.maxInt);
}

// Reports on each call and returns the same term as timeCost(), which keeps the literal well
// formed.
std::string PLAN_BUILDER::timeTerm() {
    reportParserError("Keyword 'time' not allowed here");
    return "T$1";
}

int PLAN_BUILDER::planLength(const std::string& digits) {
    return std::stoi(digits);
}

void configurePlanning(const PLANNING_CONFIGURATION& configuration) {
    planBuilder.configure(configuration);
}

unsigned planningMode() {
    return planBuilder.planningMode();
}

// The scanner must be given the input before the parser asks for tokens, and its buffer may go
// only after parse() has returned. The parser is new for each input, while everything it collected
// stays in planBuilder and actionDescription.
void readPlanningInput(std::FILE* input) {
    scanPlanFile(input);
    PLAN_PARSER parser;
    parser.parse();
    releasePlanScanBuffer();
}

} // namespace qor::planning
