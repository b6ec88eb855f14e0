// Result output on standard output: the set-up of the standard streams, the
// debugging dumps of the non-ground and the ground program, the ground program
// printed by -instantiate, answer-set and cost texts. The program store and
// the ground program own everything printed here; these functions only read.
#pragma once

#include "grounding/ground_program.hpp"
#include "search/model_generator.hpp"

#include <cstdint>
#include <iosfwd>
#include <span>

namespace qor {

// Unsynchronised C++ streams with a large buffer on standard output, so that
// printing millions of atoms costs no system call per atom. Call first.
void setUpStandardStreams();
// Flushes standard output and returns errno of the first write to it that
// failed during the run, 0 when nothing was lost.
int standardOutputError();
// The end of one answer set (or plan, or diagnosis) on standard output: a
// terminal or pipe gets it at once, so that an interrupt or a reader that
// stops early never sees half of one.
void answerSetPrinted();

// "--print-edb": "{", every EDB fact followed by a blank, "}" and a line end;
// predicate by predicate in predicate order, each in atom order.
void printEdbFacts(std::ostream& out);
// "--print-idb", "--print-constraints", "--print-wconstraints": the
// statements in stored order, one per line, and a line end after the last
// (an empty list prints one line end).
void printRules(std::ostream& out);
void printConstraints(std::ostream& out);
void printWeakConstraints(std::ostream& out);
// The non-ground dumps selected by the --print- options, in that order.
void printNonGroundDumps(std::ostream& out);

// The ground rules, constraints and weak constraints, one per line, and a
// line end after the last, so an empty container prints an empty line.
// Under -satlike rules and constraints show ordinary atoms by their number;
// weak constraints always show atom texts.
void printGroundRules(std::ostream& out);
void printGroundConstraints(std::ostream& out);
void printGroundWeakConstraints(std::ostream& out);
// "--print-interpret": "< {", the positive part of the global interpretation,
// "} , {", its undefined part, "} >"; every atom followed by a blank.
void printInterpretation(std::ostream& out);
// The ground dumps selected by the --print-g... options and --print-interpret.
void printGroundDumps(std::ostream& out);

// The -instantiate output after the banner: EDB facts (unless -nofacts),
// facts derived by grounding, the residual ground program, and under
// -satlike the table of atom numbers.
void printInstantiation(std::ostream& out);

// Whether the atoms of `predicate` show in answer sets: not internal, and
// passing -filter= / -pfilter= when either is given.
bool isVisiblePredicate(uint32_t predicate);
// "{", the visible atoms joined by ", ", "}": the EDB facts (unless
// -nofacts), then the facts derived by grounding, both predicate by
// predicate in predicate order and in atom order within one, then `model`
// (further true ground atoms, in the given order).
void printAnswerSet(std::ostream& out, std::span<const GROUND_ATOM> model);
// "<0>" for no levels, else "<[w:1],[w:2],...>" with weights given in
// thousandths and printed as 2, 1.050, 0.500.
void printCost(std::ostream& out, std::span<const COST> cost);

// The one answer set of a program without ground rules, under plain
// reasoning: with weak constraints in the input, "Best model: " before it and
// the cost line after it; `cost` holds the per-level sums of the weak
// constraints the facts violate (empty when none is violated).
void printFactsAnswerSet(std::ostream& out, std::span<const COST> cost);

// The answer-set callback of plain reasoning: an empty line before every
// answer set but the first (none under -silent), with weak constraints in
// the input "Best model: " or "Current model [maybe not optimal]: ", the
// answer set, and the cost line. Counts the printed answer sets and asks to
// stop when -n= of them are printed.
bool printPlainAnswerSet(MODEL_GENERATOR& generator, const INTERPRETATION& factsDerivedTrue,
                         const ASSIGNMENT& model);

// The answer-set callback of the diagnosis front-end: the diagnosis line,
// counted as printPlainAnswerSet counts; under weak constraints the cost
// line; then an empty line unless -silent.
bool printDiagnosisAnswerSet(MODEL_GENERATOR& generator, const INTERPRETATION& factsDerivedTrue,
                             const ASSIGNMENT& model);
// The same for the facts as the one answer set, with the cost the facts
// violate.
void printFactsDiagnosis(std::ostream& out, std::span<const COST> cost);

// -det: "{", the visible facts as in an answer set and the visible atoms
// true in `consequences` in number order, "}" and a line end. -wf: the same
// after "True: ", then "Undefined: {", the visible UNDEFINED atoms that head
// some ground rule, "}" and a line end. Must-be-true atoms are in neither.
void printDeterministicConsequences(std::ostream& out, const ASSIGNMENT& consequences,
                                   bool wellFounded);

} // namespace qor
