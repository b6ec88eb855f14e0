/*
 * Prints one answer set as a diagnosis by turning each true _sol atom back into the text of the
 * hypothesis it numbers. The texts come from diagnosisProblem and are cached at the first
 * hypothesis printed, so the problem must be complete by then and later changes to it do not show.
 */
#include "frontends/diagnosis/diagnosis.hpp"

#include "checking/truth_value.hpp"
#include "grounding/ground_program.hpp"
#include "program/predicate.hpp"
#include "search/assignment.hpp"

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace qor {

namespace {

// The texts of the hypotheses, made on first use; index i - 1 for hypothesis i.
const std::vector<std::string>& hypothesisTexts() {
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> made;
        for (const HYPOTHESIS& hypothesis : diagnosisProblem.hypotheses) {
            std::ostringstream text;
            text << hypothesis.atom;
            made.push_back(text.str());
        }
        return made;
    }();
    return texts;
}

// " " and the text of the hypothesis that the argument of `atom`, a _sol atom, numbers.
void printHypothesisOf(std::ostream& out, const ATOM& atom) {
    const std::string& digits = constantTable.name(atom.arguments().front().value);
    // Hypotheses count from 1 and the vector from 0: the constant "3" selects index 2.
    out << ' ' << hypothesisTexts()[std::stoul(digits) - 1];
}

} // namespace

void printDiagnosis(std::ostream& out, const INTERPRETATION& factsDerivedTrue,
                    const ASSIGNMENT* model) {
    out << "Diagnosis:";
    const uint32_t sol = predicateTable.lookup("_sol");
    // Without a _sol predicate the line is just the label.
    if (sol != UINT32_MAX) {
        if (sol < factsDerivedTrue.predicateCount()) {
            for (const ATOM& fact : factsDerivedTrue.atoms(INTERPRETATION::POSITIVE, sol))
                printHypothesisOf(out, fact);
        }
        // A null model ends the loop before its size is asked for.
        for (GROUND_ATOM atom = 0; model && atom < model->size(); ++atom) {
            if (!isTrue(model->value(atom))) continue;
            const ATOM& stored = atomTable.atomOf(atom);
            if (stored.predicate() == sol) printHypothesisOf(out, stored);
        }
    }
    out << '\n';
}

} // namespace qor
