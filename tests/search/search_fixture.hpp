// Shared set-up of the search tests: every test starts from empty global
// tables, reads its program with the reader, grounds it as a run does and
// builds a MODEL_GENERATOR over the ground program. Helpers name atoms and
// rules by their text and show truth values as short codes.
#pragma once

#include "analysis/depgraph.hpp"
#include "common/global_tables.hpp"
#include "driver/options.hpp"
#include "driver/report.hpp"
#include "grounding/ground_program.hpp"
#include "grounding/instantiator.hpp"
#include "input/builder.hpp"
#include "input/reader.hpp"
#include "program/aggregate.hpp"
#include "program/predicate.hpp"
#include "program/store.hpp"
#include "search/model_generator.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace qor::test {

class SearchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        generator.reset();
        resetGlobalTables();
    }

    void TearDown() override { generator.reset(); }

    // Reads and grounds `programText`, then builds the generator with `flags`.
    void build(std::string_view programText, unsigned flags = MG_MODEL_CHECK | MG_GUS,
               bool negPts = true) {
        ASSERT_EQ(readProgramText(programText), PARSE_OK) << programText;
        ASSERT_EQ(inputPosition.parserErrors, 0u) << programText;
        const DEPGRAPH depgraph(program.rules, {}, DEPGRAPH_PREDICATES | DEPGRAPH_TAMSEL);
        INSTANTIATOR instantiator(depgraph);
        ASSERT_TRUE(instantiator.ground()) << programText;
        atomTable.freeze();
        MODEL_GENERATOR_CONFIGURATION configuration;
        configuration.rules = groundProgram.rules;
        configuration.constraints = groundProgram.constraints;
        configuration.flags = flags;
        configuration.hasAggregates = !sharedAggregateFunctions.empty();
        configuration.negPts = negPts;
        configuration.answerSetCallback = [this](MODEL_GENERATOR&, const INTERPRETATION&,
                                                 const ASSIGNMENT& model) {
            answerSets.push_back(text(model));
            return answerSets.size() != stopAfter;
        };
        if (configure) configure(configuration);
        generator = std::make_unique<MODEL_GENERATOR>(std::move(configuration));
    }

    static GROUND_ATOM atom(std::string_view name) {
        const GROUND_ATOM id = atomTable.find(ATOM(name, {}));
        EXPECT_NE(id, NO_GROUND_ATOM) << name;
        return id;
    }
    // The atom name(argument).
    static GROUND_ATOM atom(std::string_view name, int32_t argument) {
        const TERM term = TERM::integer(argument);
        const GROUND_ATOM id = atomTable.find(ATOM(name, std::span<const TERM>(&term, 1)));
        EXPECT_NE(id, NO_GROUND_ATOM) << name << '(' << argument << ')';
        return id;
    }
    // The first ground aggregate atom.
    static GROUND_ATOM firstAggregateAtom() {
        for (GROUND_ATOM id = 0; id < atomTable.size(); ++id) {
            if (atomTable.atomOf(id).isAggregate()) return id;
        }
        ADD_FAILURE() << "no aggregate atom";
        return 0;
    }

    // The ground rule printed as `text` (without the final ".").
    static GROUND_RULE& rule(std::string_view text) {
        for (GROUND_RULE& candidate : groundProgram.rules) {
            std::ostringstream out;
            print(out, candidate);
            if (out.str() == std::string(text) + ".") return candidate;
        }
        ADD_FAILURE() << "no ground rule " << text;
        return groundProgram.rules.front();
    }

    // "U", "F", "M" (must be true), "TM" (true from must be true), "T".
    std::string value(std::string_view name) const {
        switch (generator->assignment().value(atom(name))) {
        case UNDEFINED:
            return "U";
        case FALSE:
            return "F";
        case MUST_BE_TRUE:
            return "M";
        case TRUE_FROM_MBT:
            return "TM";
        case TRUE:
            return "T";
        }
        return "?";
    }

    // "name=code" for each name, joined by blanks.
    std::string values(std::initializer_list<std::string_view> names) const {
        std::string out;
        for (std::string_view name : names) {
            if (!out.empty()) out += ' ';
            out += std::string(name) + '=' + value(name);
        }
        return out;
    }

    // undefHead undefPos undefNeg mbtHead mbtPos ruleState supportedHead, of
    // a GROUND_RULE record or of the RULE_COUNTERS the generator keeps.
    template <typename COUNTERS> static std::string counters(const COUNTERS& r) {
        std::ostringstream out;
        out << r.undefHead << ' ' << r.undefPos << ' ' << r.undefNeg << ' ' << r.mbtHead << ' '
            << r.mbtPos << ' ' << r.ruleState << ' ' << r.supportedHead;
        return out.str();
    }

    // The counters the generator keeps for rule `r` during a run.
    std::string liveCounters(const GROUND_RULE& r) const {
        return counters(
            generator->ruleCounters(static_cast<uint32_t>(&r - groundProgram.rules.data())));
    }

    // The true ordinary atoms of `model`, sorted, as "{a, b}".
    static std::string text(const ASSIGNMENT& model) {
        std::vector<std::string> names;
        for (GROUND_ATOM a = 0; a < model.size(); ++a) {
            const ATOM& stored = atomTable.atomOf(a);
            if (!isTrue(model.value(a)) || stored.isAggregate()) continue;
            std::ostringstream out;
            out << stored;
            names.push_back(out.str());
        }
        std::sort(names.begin(), names.end());
        std::string out = "{";
        for (size_t i = 0; i < names.size(); ++i)
            out += (i ? ", " : "") + names[i];
        return out + "}";
    }

    // Runs the whole search; the answer sets in the order found.
    std::vector<std::string> run() {
        answerSets.clear();
        generator->run();
        return answerSets;
    }

    std::unique_ptr<MODEL_GENERATOR> generator;
    std::vector<std::string> answerSets;
    size_t stopAfter = 0; // the callback asks to stop after this many; 0 = never
    // Adjusts the configuration before build() creates the generator.
    std::function<void(MODEL_GENERATOR_CONFIGURATION&)> configure;
};

} // namespace qor::test
