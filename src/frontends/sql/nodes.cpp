/*
 * Turns the parts of an SQL expression into terms and prints them back for messages. Columns get
 * their term from the translator, which binds them, and numbers go through numberTerm. Operators
 * have no term: resolving one reports an error chosen by the context.
 */
#include "frontends/sql/nodes.hpp"

#include "frontends/sql/translation.hpp"

#include <charconv>
#include <ostream>

namespace qor {

namespace {

const char* operatorText(int code) {
    // The order must follow the values of SqlOperator, as the code is the index. The last "-" is
    // the unary minus, 13.
    static const char* const texts[] = {"=",   "<>",  "<", ">", "<=", ">=", "OR",
                                        "AND", "NOT", "+", "-", "*",  "/",  "-"};
    return code >= 0 && code <= SQL_NEGATE ? texts[code] : "?";
}

} // namespace

TERM numberTerm(const std::string& text) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // from_chars accepts a leading minus but no plus, so "+5" needs this step to become 5.
    if (first != last && *first == '+') ++first;
    int32_t value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    // The whole text must be consumed: "1.5" stops after 1 and stays symbolic, as does 2147483648,
    // which overflows.
    if (error == std::errc() && end == last) return TERM::integer(value);
    return TERM::constant(text);
}

TERM SSC_RelSpec::resolve(SQL_TRANSLATOR& translator, SqlContext) const {
    return translator.bindColumn(correlation, attribute);
}

void SSC_RelSpec::print(std::ostream& out) const {
    if (!correlation.empty()) out << correlation << '.';
    out << attribute;
}

TERM SSC_Constant::resolve(SQL_TRANSLATOR&, SqlContext) const {
    return numberTerm(text);
}

void SSC_Constant::print(std::ostream& out) const {
    out << text;
}

SSC_Operator::SSC_Operator(int code, std::unique_ptr<SSC_Node> left,
                           std::unique_ptr<SSC_Node> right)
    : code(code) {
    operands.push_back(std::move(left));
    // A null right operand is not stored, so print can tell unary operators by the size.
    if (right) operands.push_back(std::move(right));
}

TERM SSC_Operator::resolve(SQL_TRANSLATOR& translator, SqlContext context) const {
    if (context == SqlContext::SELECT_ITEM)
        translator.fail(4, "In statement ending at line ",
                        {"Error: Complex select lists not supported yet."});
    translator.fail(6, "In statement ending at line ",
                    {"Error: Boolean operator encountered where scalar was expected."});
}

void SSC_Operator::print(std::ostream& out) const {
    if (operands.size() == 1) {
        out << operatorText(code) << (code == SQL_NOT ? " " : "");
        operands[0]->print(out);
        return;
    }
    operands[0]->print(out);
    out << ' ' << operatorText(code) << ' ';
    operands[1]->print(out);
}

} // namespace qor
