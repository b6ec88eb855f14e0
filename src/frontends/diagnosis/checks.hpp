// The checks that a diagnosis problem must pass before it is translated:
// no query, the restrictions of Reiter's diagnosis on hypotheses, rules and
// constraints, hypotheses for the single-error modes, and the theories that
// subset-minimal abductive diagnosis cannot handle. Read-only on the program
// store and `diagnosisProblem`.
#pragma once

#include "frontends/diagnosis/diagnosis.hpp"

#include <optional>
#include <string_view>

namespace qor {

// The message of the first failed check, or nothing when all pass.
std::optional<std::string_view> refusalOf(const DIAGNOSIS_CONFIGURATION& configuration);

} // namespace qor
