// Basic rewriting: literals over predicates that nothing defines (kind still
// undetermined after reading) can never be true, so a positive one makes its
// statement useless and a negated one is always satisfied.
#include "analysis/rewriting.hpp"

#include "driver/options.hpp"
#include "program/aggregate.hpp"
#include "program/predicate.hpp"
#include "program/store.hpp"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace qor {

namespace {

bool isUndefined(const ATOM& atom) {
    return predicateTable.kind(atom.predicate()) == PREDICATE_UNDETERMINED;
}

// Sets the flags for `body` without changing it.
void scanBody(const BODY& body, BasicRewritingResult& result) {
    for (const LITERAL& literal : body) {
        if (literal.atom.isAggregate()) {
            result.usesAggregates = true;
        } else if (!literal.negative && literal.atom.isBuiltin()) {
            result.usesBuiltins = true;
        }
    }
}

// Walks the positive literals in order, setting the flags; returns false at
// the first literal over an undefined predicate when deletion is on, because
// the statement can never apply.
bool keepPositivePart(const BODY& body, bool deleteRules, BasicRewritingResult& result) {
    for (const LITERAL& literal : body.positive()) {
        if (deleteRules && isUndefined(literal.atom)) return false;
        if (literal.atom.isBuiltin()) {
            result.usesBuiltins = true;
        } else if (literal.atom.isAggregate()) {
            result.usesAggregates = true;
        }
    }
    return true;
}

// Removes the negated literals over undefined predicates (always true).
void dropTrueNegatives(BODY& body, BasicRewritingResult& result) {
    std::vector<LITERAL>& literals = body.literals();
    const auto negatives = literals.begin() + static_cast<std::ptrdiff_t>(body.firstNegative());
    for (auto it = negatives; it != literals.end(); ++it) {
        if (it->atom.isAggregate()) result.usesAggregates = true;
    }
    literals.erase(std::remove_if(negatives, literals.end(),
                                  [](const LITERAL& literal) { return isUndefined(literal.atom); }),
                   literals.end());
    body.recomputeMark();
}

// Rewrites one rule; returns false when the rule leaves the rules (deleted, or
// turned into a constraint that is appended to the constraints).
bool rewriteRule(RULE& rule, bool deleteRules, bool wellFounded, BasicRewritingResult& result) {
    BODY* body = rule.body();
    if (!body) return true;
    if (!keepPositivePart(*body, deleteRules, result)) return false;
    dropTrueNegatives(*body, result);
    if (body->empty()) {
        rule = RULE(std::move(rule.head()), std::nullopt);
        return true;
    }
    if (wellFounded) return true;
    // A head atom whose negation is in the body can never be derived by this
    // rule without contradicting its own body.
    std::vector<ATOM>& head = rule.head();
    head.erase(std::remove_if(head.begin(), head.end(),
                              [&](const ATOM& atom) {
                                  return std::any_of(
                                      body->negative().begin(), body->negative().end(),
                                      [&](const LITERAL& literal) { return literal.atom == atom; });
                              }),
               head.end());
    if (!head.empty()) return true;
    program.constraints.push_back(CONSTRAINT{std::move(*body), false});
    return false;
}

// Keeps the elements for which `keep` holds, in their order.
template <class T, class Keep> void compact(std::vector<T>& items, Keep keep) {
    size_t kept = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        if (!keep(items[i])) continue;
        if (kept != i) items[kept] = std::move(items[i]);
        ++kept;
    }
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(kept), items.end());
}

} // namespace

BasicRewritingResult basicRewriting(bool wellFounded) {
    BasicRewritingResult result;
    if (!options.ORb) {
        for (const RULE& rule : program.rules) {
            if (rule.body()) scanBody(*rule.body(), result);
        }
        for (const CONSTRAINT& constraint : program.constraints)
            scanBody(constraint.body, result);
        for (const WEAKCONSTRAINT& weak : program.weakConstraints)
            scanBody(weak.body, result);
        return result;
    }
    const bool deleteRules = options.ORdr;
    compact(program.rules,
            [&](RULE& rule) { return rewriteRule(rule, deleteRules, wellFounded, result); });
    // Runs over the constraints made from rules above as well; their bodies
    // are already rewritten, so this only repeats the flags.
    compact(program.constraints, [&](CONSTRAINT& constraint) {
        if (!keepPositivePart(constraint.body, deleteRules, result)) return false;
        dropTrueNegatives(constraint.body, result);
        if (constraint.body.empty()) result.inconsistent = true;
        return true;
    });
    for (const WEAKCONSTRAINT& weak : program.weakConstraints)
        scanBody(weak.body, result);
    return result;
}

} // namespace qor
