// The magic-sets rewriting for brave and cautious query answering: it
// specialises the global rule container of `program` to the query. Bindings
// of the query travel through the rules as adornments ('b' bound, 'f' free,
// one letter per argument, in names "p#bf"); every rule that can contribute
// to the query is restricted by "magic#" atoms holding the bindings needed,
// and rules derive those magic atoms. Rules with several head atoms are
// handled by shifting the other head atoms into the body while adorning.
// Rules of predicates the query cannot reach are dropped. Constraints, weak
// constraints, facts and the query stay as they are. The adorned and magic
// predicates it creates stay in the predicate table; the rewritten rules use
// only the magic predicates and the predicates of the input rules.
#pragma once

namespace qor {

// Rewrites `program.rules` for `program.query`. `queryGround` tells whether
// the query was turned into constraints (ground) or into the "#query" rule;
// `optimised` drops the modified rules that another head atom's adorned
// name already produces. A non-ground query without any binding, or a
// program with unstratified negation, leaves the rules as they are.
void magicSetsRewriting(bool queryGround, bool optimised);

} // namespace qor
