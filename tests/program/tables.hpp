// Shared set-up of the program tests: the process-wide tables are filled once
// (built-ins first, as at the start of a run); tests use predicate names of
// their own so that they do not depend on each other's order.
#pragma once

#include "program/atom.hpp"
#include "program/predicate.hpp"

#include <sstream>
#include <string>

namespace qor::test {

inline void registerBuiltinsOnce() {
    if (predicateTable.size() == 0) predicateTable.registerBuiltins();
}

// The printed text of anything with a print(std::ostream&) member.
template <typename Printable> std::string text(const Printable& value) {
    std::ostringstream out;
    value.print(out);
    return out.str();
}

inline TERM constant(std::string_view name) {
    return TERM::constant(name);
}
inline TERM integer(int32_t value) {
    return TERM::integer(value);
}
inline TERM variable(uint32_t number) {
    return TERM::variable(number);
}

} // namespace qor::test
