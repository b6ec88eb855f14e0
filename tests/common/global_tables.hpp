// Empties every global table of the program and the ground program, as a
// fresh run finds them, so that predicate, constant and atom numbers in a
// test do not depend on the tests before it.
#pragma once

#include "driver/options.hpp"
#include "driver/report.hpp"
#include "grounding/ground_program.hpp"
#include "input/builder.hpp"
#include "program/aggregate.hpp"
#include "program/predicate.hpp"
#include "program/store.hpp"

namespace qor::test {

inline void resetGlobalTables() {
    // Shared aggregate functions and atoms look up their predicate's kind
    // when destroyed: release them before the predicate table.
    sharedAggregateSets.clear();
    sharedAggregateFunctions.clear();
    groundSetTable = GROUND_SET_TABLE();
    aggregateFunctionTable = AGGREGATE_FUNCTION_TABLE();
    groundProgram = GROUND_PROGRAM();
    atomTable = ATOM_TABLE();
    program = PROGRAM();
    predicateTable = PREDICATE_TABLE();
    predicateTable.registerBuiltins();
    constantTable = CONSTANT_TABLE();
    integerTable = INTEGER_TABLE();
    createDefaultObject();
    options = OPTIONS();
    inputPosition = INPUT_POSITION();
    // The reader's parse-time state (among it the last predicate it
    // interned) belongs to the tables just emptied.
    programBuilder = PROGRAM_BUILDER();
}

} // namespace qor::test
