// The deterministic consequences and the well-founded model: what the
// initial propagation alone decides, without any choice. In well-founded
// mode propagation keeps only the inferences that the well-founded semantics
// licenses (see wfMode_), so the true atoms are the well-founded model's
// and the undefined ones stay open.
#include "search/model_generator.hpp"

namespace qor {

void MODEL_GENERATOR::computeDeterministic(bool wellFounded, const DETERMINISTIC_CALLBACK& print) {
    timers_.total.start();
    timers_.firstAnswerSet.start();
    wfMode_ = wellFounded;
    // No weak constraint counts here: the cost starts at zero on every level.
    createAssignment(std::vector<COST>(config_.levels, 0));
    if (initialise() && initialPropagation()) {
        print(*assignment_);
    } else {
        statistics_.inconsistent = true;
    }
    timers_.firstAnswerSet.stop();
    timers_.total.stop();
    endSearch();
    wfMode_ = false;
}

} // namespace qor
