// Shared set-up of the instantiation tests: every test starts from empty
// global tables, reads its program with the reader and grounds it with the
// INSTANTIATOR over the instantiation-order dependency graph, as a run does
// (without the rewritings, so the ground program follows the text directly).
#pragma once

#include "analysis/depgraph.hpp"
#include "common/global_tables.hpp"
#include "driver/options.hpp"
#include "driver/report.hpp"
#include "grounding/ground_program.hpp"
#include "grounding/instantiator.hpp"
#include "input/builder.hpp"
#include "input/reader.hpp"
#include "program/predicate.hpp"
#include "program/store.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>

namespace qor::test {

class GroundingTest : public ::testing::Test {
  protected:
    void SetUp() override { resetGlobalTables(); }

  public:
    static void read(std::string_view text) {
        ASSERT_EQ(readProgramText(text), PARSE_OK) << text;
        ASSERT_EQ(inputPosition.parserErrors, 0u) << text;
    }

    // Grounds the program read so far; returns what ground() returned.
    static bool groundProgramRead(InstantiatorStatus* status = nullptr) {
        const DEPGRAPH depgraph(program.rules, {}, 65537);
        INSTANTIATOR instantiator(depgraph);
        const bool grounded = instantiator.ground();
        if (status) *status = instantiator.status();
        return grounded;
    }

    // The ground program as text: the atoms derived true (predicate by
    // predicate, in atom order) as facts, then the rules, constraints and
    // weak constraints, one per line, each of the four blocks ended by "--".
    static std::string groundText() {
        std::ostringstream out;
        const INTERPRETATION& I = groundProgram.I;
        for (uint32_t p = 0; p < I.predicateCount(); ++p) {
            for (const ATOM& atom : I.atoms(INTERPRETATION::POSITIVE, p))
                out << atom << ".\n";
        }
        out << "--\n";
        for (const GROUND_RULE& rule : groundProgram.rules) {
            print(out, rule);
            out << '\n';
        }
        out << "--\n";
        for (const GROUND_CONSTRAINT& constraint : groundProgram.constraints) {
            print(out, constraint);
            out << '\n';
        }
        out << "--\n";
        for (const GROUND_WEAKCONSTRAINT& weak : groundProgram.weakConstraints) {
            print(out, weak);
            out << '\n';
        }
        for (const GROUND_WEAKCONSTRAINT& weak : groundProgram.violatedWeakConstraints) {
            print(out, weak);
            out << '\n';
        }
        out << "--\n";
        return out.str();
    }

    // Reads and grounds `text`, then returns groundText().
    static std::string ground(std::string_view text) {
        read(text);
        EXPECT_TRUE(groundProgramRead()) << text;
        return groundText();
    }
};

} // namespace qor::test
