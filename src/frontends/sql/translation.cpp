/*
 * Turns the SELECTs of an SQL input into rules. While a SELECT is open, its items, correlations
 * and condition are only collected on a stack; the work is done when it ends. Then columns get
 * variables in a table of bindings, equalities merge those terms, and the rule takes its head from
 * the select items and its body from the relations with bound columns. The schema and its
 * attribute index outlive the SELECT and locate unqualified columns.
 */
#include "frontends/sql/translation.hpp"

#include "driver/report.hpp"
#include "frontends/sql/result.hpp"
#include "input/checks.hpp"
#include "program/store.hpp"

#include <algorithm>
#include <optional>
#include <ostream>
#include <sstream>

namespace qor {

namespace {

SQL_TRANSLATOR* activeTranslator = nullptr;

std::string nodeText(const SSC_Node& node) {
    std::ostringstream out;
    node.print(out);
    return out.str();
}

} // namespace

SQL_TRANSLATOR& activeSqlTranslator() {
    return *activeTranslator;
}

SQL_TRANSLATOR::SQL_TRANSLATOR(const SQL_CONFIGURATION& configuration)
    : configuration_(configuration), scopes_{sqlResultPredicate(0)} {
    activeTranslator = this;
}

SQL_TRANSLATOR::~SQL_TRANSLATOR() {
    activeTranslator = nullptr;
}

void SQL_TRANSLATOR::warn(std::string_view text) const {
    configuration_.echo->flush();
    *configuration_.diagnostics << text;
}

void SQL_TRANSLATOR::fail(int status, std::string_view location,
                          std::initializer_list<std::string> lines) const {
    // The explicit vector selects the other overload; passing `lines` on as it is would call this
    // function again without end.
    fail(status, location, std::vector<std::string>(lines));
}

void SQL_TRANSLATOR::fail(int status, std::string_view location,
                          const std::vector<std::string>& lines) const {
    configuration_.echo->flush();
    std::ostream& out = *configuration_.diagnostics;
    if (!location.empty()) out << location << inputPosition.line << ":\n";
    for (const std::string& line : lines)
        out << line << '\n';
    out.flush();
    exitNow(status);
}

// A redeclared relation takes its new attribute list; the attribute index
// forgets the old one first.
void SQL_TRANSLATOR::declareRelation(const std::string& name, std::vector<std::string> attributes) {
    // The old attribute list exists only in the schema, so the index is cleaned before the schema
    // entry is replaced. Redeclaring r(a, b) as r(b, c) takes r out of a and b, then appends it to
    // b and c.
    if (auto old = schema_.find(name); old != schema_.end()) {
        for (const std::string& attribute : old->second)
            std::erase(attributeIndex_[attribute], name);
    }
    for (const std::string& attribute : attributes) {
        std::vector<std::string>& relations = attributeIndex_[attribute];
        if (std::find(relations.begin(), relations.end(), name) == relations.end())
            relations.push_back(name);
    }
    schema_[name] = std::move(attributes);
}

// The relation stays in the schema after leaveScope, so later SELECTs can name it in FROM. A
// missing leaveScope would make later rules define the wrong predicate.
void SQL_TRANSLATOR::enterScope(const std::string& name, std::vector<std::string> attributes) {
    scopes_.push_back(name);
    declareRelation(name, std::move(attributes));
}

void SQL_TRANSLATOR::leaveScope() {
    scopes_.pop_back();
}

// The constructor has pushed number 0, so the first call here pushes number 1; the earlier name
// stays below it.
void SQL_TRANSLATOR::nextStatement() {
    scopes_.push_back(sqlResultPredicate(++statements_));
}

void SQL_TRANSLATOR::beginSelect() {
    // The vector may move its entries when it grows, so a reference from current() must not be
    // kept across this call.
    selects_.emplace_back();
}

// Unaliased means that the correlation is the relation's own name.
void SQL_TRANSLATOR::registerCorrelation(const std::string& relation,
                                         const std::string& correlation) {
    SELECT_STATE& select = current();
    // emplace leaves an existing entry alone, so on a clash `entry` still shows the first use,
    // which picks the hint: in "FROM r, s r" the old use is unaliased, in "FROM s r, r" the new
    // one is, and "FROM r x, s x" gets no hint.
    const auto [entry, added] = select.correlations.emplace(correlation, relation);
    if (added) {
        select.fromOrder.push_back(correlation);
        return;
    }
    std::vector<std::string> lines{"Error: Correlation " + correlation + " already exists."};
    const bool oldUnaliased = entry->second == correlation;
    const bool newUnaliased = relation == correlation;
    if (oldUnaliased && newUnaliased) {
        lines.push_back("       You probably have the same relation twice in your selectlist,");
        lines.push_back("       without defining aliases");
    } else if (newUnaliased) {
        lines.push_back("       You've used this unaliased relation as a correlation before.");
    } else if (oldUnaliased) {
        lines.push_back("       You've used this correlation as an unaliased relation before.");
    }
    fail(8, "At Selectlist on line ", lines);
}

// Items are kept unresolved because the select list comes before FROM in SQL, when the
// correlations are not registered yet.
void SQL_TRANSLATOR::addSelectItem(std::unique_ptr<SSC_Node> item) {
    current().items.push_back(std::move(item));
}

void SQL_TRANSLATOR::setCondition(std::unique_ptr<SSC_Node> condition) {
    current().condition = std::move(condition);
}

const std::vector<std::string>* SQL_TRANSLATOR::attributesOf(const std::string& relation) const {
    const auto found = schema_.find(relation);
    return found == schema_.end() ? nullptr : &found->second;
}

// The one registered correlation whose relation has `attribute`; none or
// several end the run.
std::string SQL_TRANSLATOR::resolveCorrelation(const std::string& attribute) {
    const SELECT_STATE& select = current();
    static const std::vector<std::string> noRelations;
    const auto indexed = attributeIndex_.find(attribute);
    const std::vector<std::string>& relations =
        indexed == attributeIndex_.end() ? noRelations : indexed->second;
    const auto hasAttribute = [&](const std::string& relation) {
        return std::find(relations.begin(), relations.end(), relation) != relations.end();
    };
    std::vector<std::pair<std::string, std::string>> candidates; // (correlation, relation)
    for (const auto& [correlation, relation] : select.correlations) {
        if (hasAttribute(relation)) candidates.emplace_back(correlation, relation);
    }
    // With r(a, b) and s(b, c), "FROM r, s" resolves a to r, while b has two candidates and is
    // ambiguous. In "FROM r x, r y" both candidates share one relation, which selects the first of
    // the two hints below.
    if (candidates.size() == 1) return candidates.front().first;
    std::vector<std::string> lines;
    if (candidates.empty()) {
        lines.push_back("Error: Attribute '" + attribute +
                        "' doesn't occur in any active relation");
        if (!relations.empty()) {
            lines.push_back("       There are even other relations having the same attribute:");
            for (const std::string& relation : relations)
                lines.push_back("       Relation: " + relation);
        }
        fail(2, "At line ", lines);
    }
    lines.push_back("Error: Attribute '" + attribute + "' is ambiguous.");
    std::vector<std::string> candidateRelations;
    for (const std::string& relation : relations) {
        const bool active =
            std::any_of(candidates.begin(), candidates.end(),
                        [&](const auto& candidate) { return candidate.second == relation; });
        if (active) candidateRelations.push_back(relation);
    }
    if (candidateRelations.size() == 1) {
        lines.push_back("       There are several Correlation names for a matching relation");
        lines.push_back("       You'll have to qualify the attribute.");
    } else {
        lines.push_back("       You'd better qualifiy it.");
        lines.push_back("       Candidate relations/correlations are:");
        for (const std::string& relation : candidateRelations) {
            lines.push_back("       Relation: " + relation);
            std::string correlations = "       Correlation(s):";
            for (const auto& [correlation, candidateRelation] : candidates) {
                if (candidateRelation == relation) correlations += " " + correlation;
            }
            lines.push_back(correlations);
        }
    }
    fail(1, "In statement ending at line ", lines);
}

TERM SQL_TRANSLATOR::bindColumn(const std::string& correlationName, const std::string& attribute) {
    const std::string correlation =
        correlationName.empty() ? resolveCorrelation(attribute) : correlationName;
    SELECT_STATE& select = current();
    const auto registered = select.correlations.find(correlation);
    if (registered == select.correlations.end())
        fail(9, "At line ",
             {"Error: Correlation " + correlation + " doesn't exist in the current context."});
    const std::vector<std::string>* attributes = attributesOf(registered->second);
    if (!attributes ||
        std::find(attributes->begin(), attributes->end(), attribute) == attributes->end())
        fail(1, "", {"Error: reference to undefined attribute '" + attribute + "'"});
    // A column keeps one entry for the whole SELECT: the first column takes X0 and raises the
    // counter to 1, and using it again returns that entry and leaves the counter. After unify the
    // entry may hold another variable or a constant.
    const auto [binding, added] = select.bindings.emplace(COLUMN{correlation, attribute},
                                                          TERM::variable(select.nextVariable));
    if (added) ++select.nextVariable;
    return binding->second;
}

// "SELECT *" stands for every attribute of the FROM correlations, in FROM
// order and schema order.
void SQL_TRANSLATOR::resolveItems() {
    SELECT_STATE& select = current();
    for (const std::unique_ptr<SSC_Node>& item : select.items) {
        const auto* column = dynamic_cast<const SSC_RelSpec*>(item.get());
        if (!column || !column->isStar()) {
            select.head.push_back(item->resolve(*this, SqlContext::SELECT_ITEM));
            continue;
        }
        // `fromOrder` is needed because the correlation map is sorted by name. With r(a, b) and
        // s(b), "SELECT * FROM s, r" gives the head s.b, r.a, r.b as X0, X1, X2.
        for (const std::string& correlation : select.fromOrder) {
            const std::vector<std::string>* attributes =
                attributesOf(select.correlations[correlation]);
            if (!attributes) continue;
            for (const std::string& attribute : *attributes)
                select.head.push_back(bindColumn(correlation, attribute));
        }
    }
}

// The bindings feed the body and later conditions, while the head has already been resolved;
// changing only one of them would break the link between head and body.
void SQL_TRANSLATOR::replaceEverywhere(TERM from, TERM to) {
    SELECT_STATE& select = current();
    for (auto& [column, term] : select.bindings) {
        if (term == from) term = to;
    }
    std::replace(select.head.begin(), select.head.end(), from, to);
}

// Two variables become the one with the smaller number; a variable equated
// with a constant becomes the constant.
void SQL_TRANSLATOR::unify(TERM a, TERM b) {
    if (a == b) return;
    if (a.isVariable() && b.isVariable()) {
        // After the swap `a` has the larger number and is the one replaced. Equating X0 with X1
        // turns the head (X0, X1) into (X0, X0), and number 1 is not given out again.
        if (a.value < b.value) std::swap(a, b);
        replaceEverywhere(a, b);
    } else if (a.isVariable()) {
        replaceEverywhere(a, b);
    } else if (b.isVariable()) {
        replaceEverywhere(b, a);
    } else {
        // Two different constants can also meet through a column: after "a = 1" the term of a is
        // 1, so "AND a = 2" compares 1 with 2.
        fail(3, "In statement ending at line ",
             {"Error: One condition will always be false.",
              "         The query will always be empty.", "Error: Cannot handle this yet."});
    }
}

// Only "=" joined by AND is translated. A comparison other than "=" adds
// nothing; inside AND it is left out with a warning that names it, and the
// rest of the condition is kept.
void SQL_TRANSLATOR::translateCondition(const SSC_Node* condition, bool insideAnd) {
    if (!condition) return;
    const auto* operation = dynamic_cast<const SSC_Operator*>(condition);
    if (!operation) {
        fail(7, "In statement ending at line ",
             {"Error: Scalar value encountered where boolean was expected."});
    }
    switch (operation->code) {
    case SQL_EQUAL: {
        const TERM left = operation->operands[0]->resolve(*this, SqlContext::CONDITION_VALUE);
        const TERM right = operation->operands[1]->resolve(*this, SqlContext::CONDITION_VALUE);
        unify(left, right);
        return;
    }
    case SQL_UNEQUAL:
    case SQL_LESS:
    case SQL_GREATER:
    case SQL_LESS_EQUAL:
    case SQL_GREATER_EQUAL:
        if (insideAnd) {
            warn("Warning: Ignoring the comparison " + nodeText(*operation) +
                 " in the WHERE clause.\n");
        }
        return;
    case SQL_AND:
        // The left side is finished first, so the right side sees its replacements: in "a = b AND
        // b = 5" X1 becomes X0, then b yields X0, and both columns end as 5.
        translateCondition(operation->operands[0].get(), true);
        translateCondition(operation->operands[1].get(), true);
        return;
    case SQL_OR:
    case SQL_NOT:
        fail(4, "In statement ending at line ",
             {"Error: Operators other than = and AND are not supported yet."});
    case SQL_PLUS:
    case SQL_MINUS:
    case SQL_TIMES:
    case SQL_DIVIDE:
    case SQL_NEGATE:
        fail(7, "In statement ending at line ",
             {"Error: Scalar value encountered where boolean was expected."});
    default:
        fail(5, "In statement ending at line ", {"Internal Error: Undefined SSC_Tree Nodetype"});
    }
}

// Head: the current scope's predicate over the select items. Body: one atom
// per correlation with a binding, in byte order of the correlation names;
// attributes without a binding get new variables.
void SQL_TRANSLATOR::emitRule() {
    SELECT_STATE& select = current();
    BODY body;
    for (const auto& [correlation, relation] : select.correlations) {
        const auto bindingOf = [&](const std::string& attribute) {
            return select.bindings.find(COLUMN{correlation, attribute});
        };
        const auto isBound = [&](const std::string& attribute) {
            return bindingOf(attribute) != select.bindings.end();
        };
        const std::vector<std::string>* attributes = attributesOf(relation);
        if (!attributes || std::none_of(attributes->begin(), attributes->end(), isBound)) continue;
        std::vector<TERM> arguments;
        for (const std::string& attribute : *attributes) {
            // A fresh variable is not recorded in the bindings, so it occurs once in the rule. For
            // r(a, b) with only a bound, to X0, this gives r(X0, X1).
            arguments.push_back(isBound(attribute) ? bindingOf(attribute)->second
                                                   : TERM::variable(select.nextVariable++));
        }
        LITERAL literal{ATOM(relation, std::span<const TERM>(arguments))};
        // Two correlations of one relation can end with equal arguments: for r(a), "FROM r x, r y
        // WHERE x.a = y.a" gives r(X0) twice, and one copy is enough.
        if (!body.contains(literal)) body.add(std::move(literal));
    }
    std::vector<ATOM> head;
    head.emplace_back(scopes_.back(), std::span<const TERM>(select.head));
    std::optional<BODY> ruleBody(std::move(body));
    // The counter is read after the body loop has raised it, so it lies above the variable numbers
    // in use. A rule that fails the check is not stored.
    if (checkRule(head, ruleBody, select.nextVariable))
        storeRule(RULE(std::move(head), std::move(ruleBody)));
}

void SQL_TRANSLATOR::endSelect() {
    // Items go first so that equalities in the condition can still rewrite the head, and the rule
    // comes last because it reads the final bindings. The pop frees the collected nodes and makes
    // an enclosing SELECT current again.
    resolveItems();
    translateCondition(current().condition.get(), false);
    emitRule();
    selects_.pop_back();
}

} // namespace qor
