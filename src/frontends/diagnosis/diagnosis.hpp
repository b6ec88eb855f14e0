// The diagnosis front-end: the hypotheses and observations read from ".hyp"
// and ".obs" files, the translation of a diagnosis problem into rules of the
// program store, and the line that prints one diagnosis.
// The front-end owns `diagnosisProblem`; the reader fills it, the translation
// reads it once. Hypotheses are numbered from 1 in reading order; the
// translation names hypothesis i by the symbolic constant of its decimal digits.
// Nothing here reads the options record: the driver hands the mode over.
#pragma once

#include "program/atom.hpp"

#include <cstdint>
#include <cstdio>
#include <iosfwd>
#include <string>
#include <vector>

namespace qor {

class INTERPRETATION;
class ASSIGNMENT;

enum DiagnosisFile : int {
    DIAGNOSIS_HYPOTHESES = 0, // ".hyp"
    DIAGNOSIS_OBSERVATIONS = 1, // ".obs"
};

enum DiagnosisKind : int {
    DIAGNOSIS_ABDUCTIVE = 0,
    DIAGNOSIS_REITER = 1,
};

enum DiagnosisVariant : int {
    DIAGNOSIS_ALL = 0,
    DIAGNOSIS_SUBSET_MINIMAL = 1,
    DIAGNOSIS_SINGLE_ERROR = 2,
    DIAGNOSIS_MIN_COST = 3, // abductive only: weighted hypotheses
};

struct DIAGNOSIS_CONFIGURATION {
    DiagnosisKind kind = DIAGNOSIS_ABDUCTIVE;
    DiagnosisVariant variant = DIAGNOSIS_ALL;
};

struct HYPOTHESIS {
    ATOM atom;
    uint32_t weight = 0; // whole units; 0 unless weights are expected
};

struct DIAGNOSIS_PROBLEM {
    std::vector<HYPOTHESIS> hypotheses; // reading order
    std::vector<LITERAL> observations;  // reading order; negated ones carry the flag
};

extern DIAGNOSIS_PROBLEM diagnosisProblem;

// Reads one ".hyp" or ".obs" file into `diagnosisProblem`; the driver has set
// the input name and line 1. `weightedHypotheses` is true under -FDmincost,
// where every hypothesis must carry a weight. A weighted/unweighted mismatch
// ends the process with status 0 after its message. Errors that make the
// file unusable are counted as parser errors, so the run stops after
// reading; a syntax error ends the reading of the file.
void readDiagnosisInput(std::FILE* input, DiagnosisFile file, bool weightedHypotheses);

// Checks the problem against the mode and, when it passes, adds the rules,
// constraints and weak constraints whose answer sets are the diagnoses.
// A failed check writes its message to standard error, translates nothing
// and returns false (the run then ends with status 1). Call once, after all
// inputs are read and before any rewriting.
bool translateDiagnosis(const DIAGNOSIS_CONFIGURATION& configuration);

// "Diagnosis:", then a blank and the hypothesis text for every true atom of
// "_sol": first those among the facts derived by grounding, then those true
// in `model` (null when the facts are the whole answer set) in ground-atom
// order; then a line end.
void printDiagnosis(std::ostream& out, const INTERPRETATION& factsDerivedTrue,
                    const ASSIGNMENT* model);

} // namespace qor
