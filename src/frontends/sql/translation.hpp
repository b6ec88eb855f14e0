// SQL_TRANSLATOR: the translation state of one ".sql" input, created before
// its first token and released after its last. It holds the schema, the
// stack of result scopes and the state of every SELECT whose parse is open,
// and turns each SELECT into one rule of the program store when it ends.
// Invariants: the scope stack is never empty; the innermost open SELECT is
// the last entry of `selects_`; translation errors end the run at once.
#pragma once

#include "frontends/sql/nodes.hpp"
#include "frontends/sql/reader.hpp"
#include "program/term.hpp"

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qor {

class SQL_TRANSLATOR {
  public:
    // Becomes the active translator until it is destroyed.
    explicit SQL_TRANSLATOR(const SQL_CONFIGURATION& configuration);
    ~SQL_TRANSLATOR();
    SQL_TRANSLATOR(const SQL_TRANSLATOR&) = delete;
    SQL_TRANSLATOR& operator=(const SQL_TRANSLATOR&) = delete;

    const SQL_CONFIGURATION& configuration() const { return configuration_; }

    // Schema: relation r with attributes a1..an is the predicate r of arity n.
    void declareRelation(const std::string& name, std::vector<std::string> attributes);
    // A WITH element: its relation is declared and its SELECTs define it.
    void enterScope(const std::string& name, std::vector<std::string> attributes);
    void leaveScope();
    // After a query statement the next result predicate takes over.
    void nextStatement();

    void beginSelect();
    // A FROM item: `correlation` is the alias, or the relation's own name.
    void registerCorrelation(const std::string& relation, const std::string& correlation);
    void addSelectItem(std::unique_ptr<SSC_Node> item);
    void setCondition(std::unique_ptr<SSC_Node> condition);
    // Resolves the select items, translates the condition, stores the rule.
    void endSelect();

    // The term bound to a column of the SELECT under translation, bound to a
    // new variable on first use. An empty correlation is looked up through
    // the attribute index.
    TERM bindColumn(const std::string& correlation, const std::string& attribute);

    // Writes `text` to the diagnostics stream after what was echoed so far.
    void warn(std::string_view text) const;

    // Prints the location line and `lines` on the diagnostics stream and ends
    // the process with `status`.
    [[noreturn]] void fail(int status, std::string_view location,
                           std::initializer_list<std::string> lines) const;
    // The same with a prepared list of message lines.
    [[noreturn]] void fail(int status, std::string_view location,
                           const std::vector<std::string>& lines) const;

  private:
    using COLUMN = std::pair<std::string, std::string>; // (correlation, attribute)

    struct SELECT_STATE {
        std::map<std::string, std::string> correlations; // name -> relation, in byte order
        std::vector<std::string> fromOrder;              // correlation names as listed in FROM
        std::map<COLUMN, TERM> bindings;
        std::vector<std::unique_ptr<SSC_Node>> items;
        std::unique_ptr<SSC_Node> condition;
        std::vector<TERM> head;
        uint32_t nextVariable = 0; // number of the next "X" variable
    };

    SELECT_STATE& current() { return selects_.back(); }
    const std::vector<std::string>* attributesOf(const std::string& relation) const;
    std::string resolveCorrelation(const std::string& attribute);
    void resolveItems();
    void translateCondition(const SSC_Node* condition, bool insideAnd);
    void unify(TERM a, TERM b);
    void replaceEverywhere(TERM from, TERM to);
    void emitRule();

    SQL_CONFIGURATION configuration_;
    std::map<std::string, std::vector<std::string>> schema_; // relation -> attributes
    std::map<std::string, std::vector<std::string>>
        attributeIndex_;                // attribute -> relations, in declaration order
    std::vector<std::string> scopes_;   // result predicates; the top is current
    uint32_t statements_ = 0;           // query statements finished
    std::vector<SELECT_STATE> selects_; // open SELECTs, innermost last
};

// The translator of the ".sql" input being read; only valid during a read.
SQL_TRANSLATOR& activeSqlTranslator();

} // namespace qor
