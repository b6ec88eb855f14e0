#include "driver/query_answers.hpp"

#include "driver/options.hpp"
#include "program/predicate.hpp"
#include "program/store.hpp"

#include <iostream>

namespace qor {

namespace {

// The state of one run's query reasoning.
struct QUERY_STATE {
    bool answered = false;         // a ground query's verdict has been printed
    bool accumulated = false;      // the accumulator exists (some answer set was seen)
    std::vector<uint8_t> holds;    // per ground atom: the accumulator's truth value
    std::vector<GROUND_ATOM> atoms; // the "#query" atoms, made with the accumulator
};

QUERY_STATE queryState;

uint32_t queryPredicate() {
    return predicateTable.lookup("#query");
}

void printQueryLiterals(std::ostream& out) {
    const std::vector<LITERAL>& query = *program.query;
    for (size_t i = 0; i < query.size(); ++i) {
        if (i > 0) out << ", ";
        query[i].print(out);
    }
}

// The first answer set decides a ground query (its constraints make every
// answer set a witness, or a counter-example under cautious reasoning).
void printGroundVerdict(bool brave) {
    printQueryLiterals(std::cout);
    if (brave) {
        std::cout << " is bravely true.\n";
        if (!options.silent) std::cout << '\n';
    } else {
        std::cout << " is cautiously false.\n";
    }
    queryState.answered = true;
}

// Brave reasoning starts from nothing known and collects; cautious reasoning
// starts from everything and keeps what every answer set has.
void createAccumulator(bool initial) {
    queryState.accumulated = true;
    queryState.holds.assign(atomTable.size(), initial);
    queryState.atoms = queryAtoms();
}

// One answer set of a non-ground query. Only the "#query" atoms reach the
// output, so only they are kept up to date. Returns whether the search should
// go on. The atoms that can no longer change the accumulator are handed to
// the search, which may then prune the branches that only hold such atoms.
bool accumulate(MODEL_GENERATOR& generator, const ASSIGNMENT& model, bool brave) {
    if (!queryState.accumulated) createAccumulator(!brave);
    generator.answerSetSeen();
    bool anyLeft = false;
    for (GROUND_ATOM atom : queryState.atoms) {
        if (brave != static_cast<bool>(queryState.holds[atom]) &&
            isTrue(model.value(atom)) == brave) {
            queryState.holds[atom] = brave;
            generator.closeQueryAtom(atom);
        }
        anyLeft = anyLeft || queryState.holds[atom];
    }
    return brave || anyLeft;
}

void printAnswer(std::ostream& out, const ATOM& atom) {
    // A "#query" atom with a variable left is no answer.
    if (!atom.isGround()) return;
    const std::span<const TERM> arguments = atom.arguments();
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0) out << ", ";
        print(out, arguments[i]);
    }
    out << '\n';
}

// The "#query" facts that grounding derived, then the "#query" atoms true in
// the accumulator, one answer per line.
void printAnswers(std::ostream& out) {
    const uint32_t predicate = queryPredicate();
    const INTERPRETATION& I = groundProgram.I;
    if (predicate < I.predicateCount()) {
        for (const ATOM& fact : I.atoms(INTERPRETATION::POSITIVE, predicate))
            printAnswer(out, fact);
    }
    for (GROUND_ATOM atom : queryState.atoms) {
        if (queryState.holds[atom]) printAnswer(out, atomTable.atomOf(atom));
    }
}

} // namespace

std::vector<GROUND_ATOM> queryAtoms() {
    std::vector<GROUND_ATOM> atoms;
    const uint32_t predicate = queryPredicate();
    if (predicate == UINT32_MAX) return atoms;
    for (GROUND_ATOM atom = 0; atom < atomTable.size(); ++atom) {
        if (atomTable.atomOf(atom).predicate() == predicate) atoms.push_back(atom);
    }
    return atoms;
}

ANSWER_SET_CALLBACK queryAnswerCallback(bool brave) {
    return [brave](MODEL_GENERATOR& generator, const INTERPRETATION&,
                   const ASSIGNMENT& model) -> bool {
        // Under weak constraints only the optimal answer sets count.
        if (!generator.modelIsFinal()) return true;
        if (!program.queryGround) return accumulate(generator, model, brave);
        printGroundVerdict(brave);
        MODEL_GENERATOR_STATISTICS& statistics = generator.statistics();
        if (++statistics.answerSetsPrinted == 1) generator.timers().firstAnswerSet.stop();
        return false;
    };
}

void answerQueryWithFacts(bool brave) {
    if (program.queryGround) {
        printGroundVerdict(brave);
    } else {
        createAccumulator(false);
    }
}

void printOwedQueryVerdicts(bool brave) {
    if (!program.query || queryState.answered) return;
    std::ostream& out = std::cout;
    if (program.queryGround) {
        printQueryLiterals(out);
        out << (brave ? " is bravely false.\n" : " is cautiously true.\n");
    } else if (queryState.accumulated) {
        printAnswers(out);
    } else {
        out << "No stable model found.\n";
    }
}

} // namespace qor
