// Result output on standard output: the set-up of the standard streams and
// the debugging dumps of the non-ground program. The program store owns
// everything printed here; these functions only read it.
#pragma once

#include <iosfwd>

namespace qor {

// Unsynchronised C++ streams with a large buffer on standard output, so that
// printing millions of atoms costs no system call per atom. Call first.
void setUpStandardStreams();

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

// The brave or cautious verdict still owed for the query when a run ends
// with status 0.
void printOwedQueryVerdicts();

} // namespace qor
