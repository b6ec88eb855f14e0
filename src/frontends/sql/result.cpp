#include "frontends/sql/result.hpp"

#include "program/predicate.hpp"

#include <ostream>

namespace qor {

void printSqlResult(std::ostream& out, const INTERPRETATION& derivedTrue) {
    const uint32_t result = predicateTable.lookup(SQL_RESULT_PREDICATE);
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
