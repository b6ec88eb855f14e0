// State of the plan search shared by the pre-search hook, the plan printer
// and the security check: the atom classes (one byte per GROUND_ATOM, built
// once after the atom table is frozen), the plan length the translation
// used, the configuration of the main model generator and the counters.
#pragma once

#include "frontends/planning/planning.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace qor::planning {

// Each atom is in at most one class.
struct ATOM_CLASSES {
    std::vector<uint8_t> fluent; // predicate f or -f of a declared fluent f
    std::vector<uint8_t> action; // predicate of a declared action
    std::vector<uint8_t> cost;   // "$costs_..." when costs are used
};

// One byte per GROUND_ATOM: 1 for a true action atom. Compared bytewise.
using PLAN = std::string;

extern ATOM_CLASSES atomClasses;
extern int planLength; // n of the time line 0..n
extern MODEL_GENERATOR_CONFIGURATION searchConfiguration;
extern PLANNING_STATISTICS statistics;

// The integer value of the atom's last argument (its time).
int timeOf(GROUND_ATOM atom);
// The plan of a model; all zeros without one.
PLAN planOf(const ASSIGNMENT* model);

// Whether no trajectory that agrees with the model's plan makes it fail,
// by check method 0 or 1 (security_check.cpp).
bool isPlanSecure(const ASSIGNMENT& model, int method);

// Warns when the domain is probably not mux-stratified (mux_stratification.cpp).
void testMuxStratification();

} // namespace qor::planning
