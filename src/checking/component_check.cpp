// The per-component check: each component of the dependency graph, in order,
// gets the founded pass over its own candidate atoms and rules; atoms left
// over fail the check, unless the component has a head cycle, where the
// satisfiability test over the component's rules decides.
#include "checking/model_checker.hpp"

namespace qor {

bool MODEL_CHECKER::checkComponents() {
    const DEPGRAPH& graph = *graph_;
    for (uint32_t c = 0; c < graph.componentCount(); ++c) {
        for (GROUND_ATOM atom : graph.members(c)) {
            if (isCandidate(atom)) addToX(atom);
        }
        if (xCount_ == 0) continue;
        // The graph numbers the rules as their container does.
        foundedPass(checkRules_, graph.rules(c), true);
        bool passed = xCount_ == 0;
        if (!passed && !programIsHCF_ && !graph.hcf(c)) passed = !unfoundedSetExists(checkRules_);
        clearX();
        if (!passed) return false;
    }
    return true;
}

} // namespace qor
