/*
 * Defines the shared action description and writes its parts back as planning-language text. The
 * overloads build on each other: declarations, rules and goals pass their literals to the list
 * overload, which prints each one through the single-literal overload. Optional parts are left out
 * together with their keyword when empty.
 */
#include "frontends/planning/action_description.hpp"

#include <ostream>

namespace qor::planning {

ACTION_DESCRIPTION actionDescription;

// With both flags set, p over a and b prints as "not -p(a,b)"; without arguments the parentheses
// go too.
void print(std::ostream& out, const PLAN_LITERAL& literal) {
    if (literal.negated) out << "not ";
    if (literal.stronglyNegated) out << '-';
    out << literal.name;
    if (literal.arguments.empty()) return;
    out << '(';
    for (size_t i = 0; i < literal.arguments.size(); ++i)
        out << (i ? "," : "") << literal.arguments[i];
    out << ')';
}

void print(std::ostream& out, const std::vector<PLAN_LITERAL>& literals, const char* separator) {
    for (size_t i = 0; i < literals.size(); ++i) {
        if (i) out << separator;
        print(out, literals[i]);
    }
}

void print(std::ostream& out, const DECLARATION& declaration) {
    out << (declaration.action ? "actions: " : "fluents: ");
    print(out, declaration.literal);
    if (!declaration.requirement.empty()) {
        out << " requires ";
        print(out, declaration.requirement);
    }
    if (!declaration.cost.empty()) out << " costs " << declaration.cost;
    if (!declaration.where.empty()) {
        out << " where ";
        print(out, declaration.where);
    }
}

void print(std::ostream& out, const CAUSATION_RULE& rule) {
    // When both flags are set, executable wins and total is not printed.
    if (rule.executable) {
        out << "executable ";
    } else if (rule.total) {
        out << "total ";
    }
    out << "caused ";
    if (rule.head) {
        print(out, *rule.head);
    } else {
        out << "false";
    }
    if (!rule.ifPart.empty()) {
        out << " if ";
        print(out, rule.ifPart);
    }
    if (!rule.afterPart.empty()) {
        out << " after ";
        print(out, rule.afterPart);
    }
}

void print(std::ostream& out, const GOAL& goal) {
    print(out, goal.literals, ",");
    out << "? (";
    // Length 0 is a real length and prints as "(0)"; only a negative one leaves the parentheses
    // empty.
    if (goal.length >= 0) out << goal.length;
    out << ')';
}

// Scans in stored order and compares the name without its strong-negation sign. The pointer refers
// into the vector, so adding declarations can invalidate it.
const DECLARATION* ACTION_DESCRIPTION::declarationOf(const std::string& name) const {
    for (const DECLARATION& declaration : declarations) {
        if (declaration.literal.name == name) return &declaration;
    }
    return nullptr;
}

} // namespace qor::planning
