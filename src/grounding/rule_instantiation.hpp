// Rule instantiation: grounds one rule, constraint or weak constraint
// against I, Delta and the EDB facts. It orders the body (BODY_ORDER),
// chooses index positions, enumerates the substitutions satisfying the body
// by a backtracking join with conflict-directed backjumping, and hands every
// solution to the emitter of the statement (emitters.cpp). One object lives
// for the whole grounding; its buffers are reused by every call, so the join
// allocates nothing per candidate.
#pragma once

#include "grounding/body_order.hpp"
#include "grounding/builtins.hpp"
#include "grounding/grounding_state.hpp"
#include "program/rule.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace qor {

class RULE_INSTANTIATION {
  public:
    explicit RULE_INSTANTIATION(GROUNDING_STATE& state) : state_(state) {}

    // Grounds rule number `number` of the program's rules: once as an exit
    // rule, or, for a recursive rule in iteration `iteration` > 0 with
    // semi-naive evaluation, once per recursive body literal taking its
    // atoms from Delta.
    void instantiateRule(const RULE& rule, uint32_t number, bool exitRule, uint32_t iteration);
    // Constraint number `number` of the program's constraints.
    void instantiateConstraint(const CONSTRAINT& constraint, uint32_t number);
    void instantiateWeakConstraint(const WEAKCONSTRAINT& weak);

  private:
    enum StatementKind : uint8_t { STATEMENT_RULE, STATEMENT_CONSTRAINT, STATEMENT_WEAK };
    enum LevelKind : uint8_t { LEVEL_POSITIVE, LEVEL_NEGATIVE, LEVEL_BUILTIN, LEVEL_AGGREGATE };
    enum OpKind : uint8_t { OP_CONSTANT, OP_VARIABLE, OP_BIND };

    // One argument of an ordinary literal: compare with a constant, compare
    // with a bound variable, or bind a variable.
    struct ARG_OP {
        OpKind kind;
        uint32_t position;
        TERM term; // the constant, or the variable
    };

    // One literal of the ordered body with its candidate iterator.
    struct LEVEL {
        uint32_t literal = 0;
        LevelKind kind = LEVEL_POSITIVE;
        bool fullyBound = false; // positive literal: a single membership test
        EXTENSION* extension = nullptr;
        INDEX_TYPE* index = nullptr;
        int32_t indexPosition = -1;
        uint32_t opsBegin = 0, opsEnd = 0;
        uint64_t inputVars = 0; // variables of the literal bound before it
        uint64_t newVars = 0;   // variables it binds
        ExtensionPart parts[4] = {};
        uint8_t skip[4] = {}; // per part: state bits that exclude a candidate
        uint8_t partCount = 0;
        // Iterator.
        uint8_t part = 0;
        const uint32_t* cursor = nullptr;
        const uint32_t* end = nullptr;
        BUILTIN_EVALUATION builtin;
        // Backjumping.
        uint64_t conflict = 0;    // variables whose change could help after a failure below
        bool hadSolution = false; // a solution was emitted below since the level was entered
    };

    void describe(const BODY* body);
    void checkAggregates() const;
    uint64_t relevantVariables(const std::vector<ATOM>* head, bool everyVariable) const;
    void resetGrowingSelectivity();
    double sizeOf(const BODY_LITERAL& literal) const;
    // One instantiation pass with the roles already set; `fresh` builds the
    // order anew, otherwise only `deltaLiteral` is re-sorted. False when
    // grounding must stop (the status is not OK).
    bool runVariant(bool fresh, uint32_t deltaLiteral);
    bool hasEmptyLiteral() const;
    void compileLevels();
    void compilePositive(LEVEL& level, const BODY_LITERAL& literal, uint64_t bound);
    void compileArguments(LEVEL& level, const ATOM& atom, uint64_t bound);
    void join();
    bool firstCandidate(LEVEL& level);
    bool nextCandidate(LEVEL& level);
    bool openPart(LEVEL& level);
    bool matches(const LEVEL& level, uint32_t id);
    bool membership(LEVEL& level);
    bool negatedHolds(LEVEL& level);
    bool evaluateAggregate(LEVEL& level, bool first);
    std::span<const TERM> resolve(const LEVEL& level);
    void unbind(const LEVEL& level);

    // Emitters (emitters.cpp).
    std::span<const TERM> applied(const ATOM& atom); // its arguments under the substitution
    void emit();
    bool buildGroundBody();
    void emitRule();
    void emitConstraint();
    void emitWeakConstraint();
    bool isDuplicateRule(uint32_t hash) const;
    bool isDuplicateConstraint(uint32_t hash) const;
    uint32_t contentHash(std::span<const GROUND_ATOM> head) const;
    void remember(std::vector<uint64_t>& slots, uint32_t hash, size_t index);

    GROUNDING_STATE& state_;
    SUBSTITUTION substitution_;
    BODY_ORDER order_;

    // The statement being grounded.
    StatementKind statement_ = STATEMENT_RULE;
    const RULE* rule_ = nullptr;
    const CONSTRAINT* constraint_ = nullptr;
    const WEAKCONSTRAINT* weak_ = nullptr;
    uint32_t number_ = 0;
    std::vector<BODY_LITERAL> literals_; // in body order
    uint64_t relevant_ = 0;              // variables that decide the ground instance
    int32_t lastRelevantLevel_ = -1;

    // Per ordered body.
    std::vector<LEVEL> levels_;
    std::vector<ARG_OP> ops_;
    std::vector<uint32_t> matched_; // by literal: extension id of its ground atom, or NONE
    std::vector<AggregateTruth> aggregateTruth_; // by literal
    std::vector<TERM> scratch_;                  // resolved arguments

    // Emission buffers.
    GROUND_BODY body_;
    std::vector<EXTENSION*> headExtensions_;
    std::vector<uint32_t> headIds_;
    std::vector<GROUND_ATOM> head_;
    // Rules and constraints stored so far, by content, so that two
    // substitutions giving the same instance of a statement store it once:
    // hash in the high word, position in the container + 1 in the low word.
    std::vector<uint64_t> ruleSlots_;
    std::vector<uint32_t> ruleSource_; // by ground rule: the rule it instantiates
    std::vector<uint64_t> constraintSlots_;
    std::vector<uint32_t> constraintSource_;
};

} // namespace qor
