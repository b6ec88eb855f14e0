#include "input/query.hpp"

#include "driver/options.hpp"
#include "input/checks.hpp"
#include "program/predicate.hpp"
#include "program/store.hpp"

#include <algorithm>
#include <iostream>

namespace qor {

namespace {

// Constraints that prepareQuery added; the program's own constraints are
// the rest, and any of them rules out magic sets.
size_t queryConstraintCount = 0;

void printLiterals(std::ostream& out, const std::vector<LITERAL>& literals) {
    for (size_t i = 0; i < literals.size(); ++i) {
        if (i > 0) out << ", ";
        literals[i].print(out);
    }
}

bool isBraveOrCautious() {
    return options.frontEnd == FRONTEND_BRAVE || options.frontEnd == FRONTEND_CAUTIOUS;
}

} // namespace

void storeQuery(BODY query, unsigned variableCount) {
    if (program.query) {
        std::cout << "Query ";
        printLiterals(std::cout, query.literals());
        std::cout << " replaces ";
        printLiterals(std::cout, *program.query);
        std::cout << ".\n";
    }
    checkQuery(query, variableCount);
    program.query = std::move(query.literals());
}

bool prepareQuery() {
    queryConstraintCount = 0;
    if (!program.query) {
        if (!isBraveOrCautious()) return true;
        std::cout.flush();
        std::cerr << "No query supplied. Cannot continue.\n";
        return false;
    }
    const std::vector<LITERAL>& query = *program.query;
    // The variables of an aggregate's set are its own: they neither make the
    // query non-ground nor name an answer column.
    std::vector<uint32_t> variables;
    for (const LITERAL& literal : query)
        appendGlobalVariables(literal.atom, variables);
    const bool ground = variables.empty();
    program.queryGround = ground;
    if (!ground && !isBraveOrCautious()) {
        std::cout.flush();
        std::cerr << "Non-ground queries are only supported with brave and cautious reasoning.\n";
        return false;
    }

    if (options.frontEnd != FRONTEND_CAUTIOUS) {
        // Brave reasoning, and plain answer sets filtered by the query: an
        // answer set must make every ground query literal true.
        for (const LITERAL& literal : query) {
            if (!literal.atom.isGround()) continue;
            const LITERAL complement{literal.atom, !literal.negative};
            storeConstraint({&complement, 1});
            ++queryConstraintCount;
        }
        if (ground) return true;
    } else if (ground) {
        // Any answer set that survives this constraint is a counter-example.
        storeConstraint(query);
        ++queryConstraintCount;
        return true;
    }

    // Its ground instances are the answers: one argument per variable of the
    // query, in number order. Variables are numbered from 0 in order of
    // appearance, so without aggregates these are the numbers 0 to the
    // highest one.
    std::sort(variables.begin(), variables.end());
    std::vector<TERM> arguments;
    for (uint32_t number : variables)
        arguments.push_back(TERM::variable(number));
    std::vector<ATOM> head;
    head.emplace_back("#query", arguments, PREDICATE_IDB);
    storeRule(RULE(std::move(head), BODY(query)));
    return true;
}

bool magicSetsApplicable(bool usesAggregates) {
    const char* reason = nullptr;
    if (!program.query) {
        reason = "No query supplied.";
    } else if (program.constraints.size() > queryConstraintCount) {
        reason = "The program contains integrity constraints.";
    } else if (!program.weakConstraints.empty()) {
        reason = "The program contains weak constraints.";
    } else if (usesAggregates) {
        reason = "The program contains aggregates.";
    } else if (!isBraveOrCautious()) {
        reason = "Neither brave nor cautious reasoning was specified.";
    } else if (std::all_of(
                   program.query->begin(), program.query->end(), [](const LITERAL& literal) {
                       return literal.atom.isPropositional() ||
                              predicateTable.kind(literal.atom.predicate()) != PREDICATE_IDB;
                   })) {
        reason = "The query is propositional or EDB.";
    }
    if (!reason) return true;
    if (options.magicRequested) {
        std::cout.flush();
        std::cerr << "Warning: " << reason << "\nWarning: Magic Sets not applied.\n";
    }
    return false;
}

} // namespace qor
