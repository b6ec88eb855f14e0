// Expression trees of the SQL front-end: the select items and the WHERE
// conditions of one SELECT, built by the grammar actions and owned by the
// SELECT under translation until its rule is emitted. A tree owns its
// operands outright; nodes are never shared.
#pragma once

#include "program/term.hpp"

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace qor {

class SQL_TRANSLATOR;

// Operator codes of SSC_Operator. Comparisons keep their token codes 0 to 5;
// a comparison other than "=" stands for an empty condition, and keeps its
// operands only so that a warning can name it.
enum SqlOperator : int {
    SQL_EQUAL = 0,
    SQL_UNEQUAL = 1,
    SQL_LESS = 2,
    SQL_GREATER = 3,
    SQL_LESS_EQUAL = 4,
    SQL_GREATER_EQUAL = 5,
    SQL_OR = 6,
    SQL_AND = 7,
    SQL_NOT = 8,
    SQL_PLUS = 9,
    SQL_MINUS = 10,
    SQL_TIMES = 11,
    SQL_DIVIDE = 12,
    SQL_NEGATE = 13, // unary minus
};

// Where a node is resolved to a term: as an item of the select list or as an
// operand of "=" in a condition. Operators refuse both, with different errors.
enum class SqlContext { SELECT_ITEM, CONDITION_VALUE };

class SSC_Node {
  public:
    // The term this node stands for in the SELECT being translated; binds a
    // column to a new variable on its first use. Ends the run on an error.
    virtual TERM resolve(SQL_TRANSLATOR& translator, SqlContext context) const = 0;
    virtual ~SSC_Node() = default;
    // The node as it was written, for messages.
    virtual void print(std::ostream& out) const = 0;
};

// A column reference; an empty correlation means an unqualified attribute.
// "SELECT *" is the reference with correlation "*" and an empty attribute.
class SSC_RelSpec final : public SSC_Node {
  public:
    SSC_RelSpec(std::string correlation, std::string attribute)
        : correlation(std::move(correlation)), attribute(std::move(attribute)) {}
    TERM resolve(SQL_TRANSLATOR& translator, SqlContext context) const override;
    void print(std::ostream& out) const override;
    bool isStar() const { return correlation == "*" && attribute.empty(); }

    const std::string correlation;
    const std::string attribute;
};

// A number of a select item or a condition, with its sign as written.
class SSC_Constant final : public SSC_Node {
  public:
    explicit SSC_Constant(std::string text) : text(std::move(text)) {}
    TERM resolve(SQL_TRANSLATOR& translator, SqlContext context) const override;
    void print(std::ostream& out) const override;

    const std::string text;
};

class SSC_Operator final : public SSC_Node {
  public:
    SSC_Operator(int code, std::unique_ptr<SSC_Node> left,
                 std::unique_ptr<SSC_Node> right = nullptr);
    TERM resolve(SQL_TRANSLATOR& translator, SqlContext context) const override;
    void print(std::ostream& out) const override;

    const int code;                                  // SqlOperator
    std::vector<std::unique_ptr<SSC_Node>> operands; // one for NOT and unary minus, else two
};

// The term of a number's text: an integer constant when the text is a plain
// integer (with an optional sign) that fits 32 bits, else the symbolic
// constant of the text.
TERM numberTerm(const std::string& text);

} // namespace qor
