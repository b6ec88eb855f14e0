// PLAN_BUILDER, the interface between the ".plan" grammar and the action
// description: the grammar actions hand it complete literals and statements,
// and it checks them (messages through the input-error reporter, each counted)
// and stores them. One process-wide instance; the declaration mode and the
// section carry over from one ".plan" file to the next.
#pragma once

#include "frontends/planning/action_description.hpp"
#include "frontends/planning/planning.hpp"

#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qor::planning {

struct CONDITIONS;

class PLAN_BUILDER {
  public:
    void configure(const PLANNING_CONFIGURATION& configuration);
    const PLANNING_CONFIGURATION& configuration() const { return configuration_; }
    unsigned planningMode() const { return configuration_.planningMode; }

    // Section headers.
    void declarationMode(bool actions) { declaringActions_ = actions; }
    void initialSection(bool initial) { initial_ = initial; }

    // Declarations.
    void declare(PLAN_LITERAL literal, std::vector<PLAN_LITERAL> requirement,
                 std::optional<std::pair<std::string, std::string>> cost,
                 std::vector<PLAN_LITERAL> where);
    void costLevelUsed();
    std::string timeCost();                  // "time" in a cost part
    std::string costName(std::string name); // must be a variable

    // Statements.
    void caused(std::optional<PLAN_LITERAL> head, CONDITIONS conditions);
    void nonexecutable(std::vector<PLAN_LITERAL> actions, CONDITIONS conditions);
    void forbidden(std::vector<PLAN_LITERAL> ifPart, std::vector<PLAN_LITERAL> afterPart);
    void executable(PLAN_LITERAL action, CONDITIONS conditions);
    void inertial(std::vector<PLAN_LITERAL> fluents, CONDITIONS conditions);
    void total(PLAN_LITERAL fluent, CONDITIONS conditions);
    void defaults(std::vector<PLAN_LITERAL> fluents);
    void noConcurrency();
    void securePlan();
    void goal(std::vector<PLAN_LITERAL> literals, int length);

    // Literals and terms.
    PLAN_LITERAL negate(PLAN_LITERAL literal);
    PLAN_LITERAL builtin(std::string name, std::vector<std::string> arguments);
    std::string number(const std::string& digits); // range check against -N
    std::string maxint();
    std::string timeTerm(); // "time" outside a cost part: an error
    int planLength(const std::string& digits);

  private:
    // Checks a causation rule and appends it to the action description.
    void store(CAUSATION_RULE rule);
    // Reports `message` if some literal of `literals` is under "not".
    void refuseNegation(const std::vector<PLAN_LITERAL>& literals, const char* message);

    PLANNING_CONFIGURATION configuration_;
    bool declaringActions_ = false;
    bool initial_ = false;
};

extern PLAN_BUILDER planBuilder;

// Scanner entry points (plan_scanner.l).
void scanPlanFile(std::FILE* input);
void releasePlanScanBuffer();
[[noreturn]] void planScannerFault(const char* message);

} // namespace qor::planning
