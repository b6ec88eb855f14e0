// The action description of a planning run: declarations of fluents and
// actions, causation rules, options and the goal, as the ".plan" reader
// stores them and the translation reads them. Literals are kept as texts
// (names and argument texts), since the translation writes program text that
// the core reader reads back. One process-wide instance, filled while the
// inputs are read and read-only once the translation has started.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qor::planning {

// A literal of the planning language. Built-ins are kept in prefix form
// (name "<", "#int", "+", ...) so that they print as the core reader reads them.
struct PLAN_LITERAL {
    std::string name;                   // without the strong-negation sign
    std::vector<std::string> arguments; // argument texts
    bool stronglyNegated = false;       // "-"
    bool negated = false;               // "not"
    bool builtin = false;

    // The name as a predicate of the core language ("-" prefixed when negated strongly).
    std::string predicateName() const { return stronglyNegated ? "-" + name : name; }
};

// "not ", "-", the name and the parenthesised arguments joined by ",".
void print(std::ostream& out, const PLAN_LITERAL& literal);
// The literals joined by `separator`.
void print(std::ostream& out, const std::vector<PLAN_LITERAL>& literals,
           const char* separator = ", ");

struct DECLARATION {
    PLAN_LITERAL literal;                  // every argument a variable
    std::vector<PLAN_LITERAL> requirement; // the requires literals
    std::string cost;                      // "C:L", empty without a cost part
    std::string costValue, costLevel;      // the two parts of `cost`
    std::vector<PLAN_LITERAL> where;       // the where literals
    bool action = false;                   // declared in an actions section
};

// "actions: "/"fluents: " literal [" requires " ...] [" costs " ...] [" where " ...].
void print(std::ostream& out, const DECLARATION& declaration);

struct CAUSATION_RULE {
    std::optional<PLAN_LITERAL> head; // none for "caused false" and constraints
    std::vector<PLAN_LITERAL> ifPart;
    std::vector<PLAN_LITERAL> afterPart;
    bool initial = false;    // stated in the initially section: holds at time 0
    bool total = false;      // head becomes H v -H
    bool executable = false; // an executability statement (printed "executable ")
};

// ["total "|"executable "] "caused " head-or-"false" [" if " ...] [" after " ...].
void print(std::ostream& out, const CAUSATION_RULE& rule);

struct GOAL {
    std::vector<PLAN_LITERAL> literals;
    int length = -1; // the number of "? (n)", -1 without it
};

// The goal literals joined by ",", "? (" and the length (or nothing) and ")".
void print(std::ostream& out, const GOAL& goal);

struct ACTION_DESCRIPTION {
    std::map<std::string, uint32_t> actions; // name -> arity
    std::map<std::string, uint32_t> fluents; // name -> arity
    uint32_t largestActionArity = 0;
    std::vector<DECLARATION> declarations;
    std::vector<CAUSATION_RULE> rules;
    int minActions = 0; // per time, 0 = no bound
    int maxActions = 0;
    bool secure = false; // securePlan or -FPsec
    std::optional<GOAL> goal;
    bool costsUsed = false;
    bool costLevelsUsed = false;

    bool isAction(const std::string& name) const { return actions.count(name) != 0; }
    bool isFluent(const std::string& name) const { return fluents.count(name) != 0; }
    // The first declaration of `name`, or null.
    const DECLARATION* declarationOf(const std::string& name) const;
};

extern ACTION_DESCRIPTION actionDescription;

} // namespace qor::planning
