// Objects and inheritance: the flattening of the object list into one
// ordinary program, and the object form in which answer sets show the atoms
// of objectified predicates. The program store owns everything touched here;
// flattening runs once, after the query is prepared and before the input
// rewritings, and only when objects besides the default one exist.
//
// A predicate is objectified when its complementary predicate ("-p" for p,
// p for "-p") exists. Once flattened, every atom of an objectified predicate
// in the rules, constraints and facts carries its object as first argument,
// and its recorded arity counts that argument. The auxiliary predicates
// ("__prec", "__ovr<p>", "__ovr<n>", "__proj<p>") are internal.
#pragma once

#include "program/atom.hpp"
#include "program/store.hpp"

#include <iosfwd>

namespace qor {

// Rewrites the objects of `program` into its global rules, facts and
// constraints, object by object in list order: the precedence facts
// __prec(O, A) for every ancestor A of O; a rule deriving __ovr<p>(O, ...)
// for each atom overridden in O; O's facts and rules with O as object
// argument; a blocking literal "not __ovr<n>(O, ...)" in every rule whose
// head atoms are all overridden. Then the bodies of all constraints and weak
// constraints. A positive body literal of an objectified predicate gets a
// fresh object variable, a negated one (and a literal inside an aggregate)
// becomes the projection __proj<p> over all objects. An overridden fact
// cannot be blocked: it is reported on `messages` and dropped.
void flattenObjects(PROGRAM& program, std::ostream& messages);

// An atom of an objectified predicate without its object argument:
// "p(a,b)" for p(o,a,b), "p" for p(o). Other atoms print as they are.
void printInObjectForm(std::ostream& out, const ATOM& atom);

} // namespace qor
