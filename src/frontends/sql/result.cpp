/*
 * Names the predicate that holds a query's rows and prints the rows of statement 0; the translator
 * uses the same names as rule heads, which links the two.
 */
#include "frontends/sql/result.hpp"

#include "program/predicate.hpp"

#include <ostream>

namespace qor {

std::string sqlResultPredicate(uint32_t statement) {
    return "sql2dl__intern" + std::to_string(statement);
}

void printSqlResult(std::ostream& out, const INTERPRETATION& derivedTrue) {
    const uint32_t result = predicateTable.lookup(sqlResultPredicate(0));
    // A result predicate unknown to the table prints nothing, not even an empty line.
    if (result == UINT32_MAX) return;
    for (const ATOM& row : derivedTrue.atoms(INTERPRETATION::POSITIVE, result)) {
        for (TERM value : row.arguments()) {
            if (value.isInteger()) {
                out << value.integerValue() << "\t\t";
                continue;
            }
            const std::string& text = constantTable.name(value.value);
            out << text << (text.size() <= 7 ? "\t\t" : "\t");
        }
        out << '\n';
    }
}

} // namespace qor
