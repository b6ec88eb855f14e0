// The evaluation order of a body: the positive literals ascending by
// extension size with the trailing independent literals at their back, the
// negated literals after them, then the built-ins and aggregates placed
// where their variables are bound (-OGo1), or a greedy choice by literal
// class and estimated cost (-OGo2); -OGo0 keeps the written order except
// that an aggregate waits for the literals binding its variables. BODY_ORDER is
// scratch owned by the rule instantiation, rebuilt for every instantiation
// call and semi-naive variant; it refers to the caller's BODY_LITERALs.
#pragma once

#include "grounding/grounding_state.hpp"
#include "program/atom.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace qor {

enum LiteralKind : uint8_t { LITERAL_ORDINARY, LITERAL_BUILTIN, LITERAL_AGGREGATE };

// Where a positive literal takes its candidates from (semi-naive roles).
enum MatchRole : uint8_t { ROLE_I = 1, ROLE_DELTA = 2, ROLE_I_DELTA = 3 };

// One body literal as the ordering and the matching see it.
struct BODY_LITERAL {
    const LITERAL* literal = nullptr;
    const ATOM* atom = nullptr; // the ordinary atom, or an aggregate's inner atom
    LiteralKind kind = LITERAL_ORDINARY;
    bool negative = false;
    bool edb = false;       // its (inner) predicate is defined by facts only
    bool recursive = false; // positive ordinary literal of a predicate still growing
    MatchRole role = ROLE_I;
    uint32_t predicate = 0; // ordinary and built-in: its own; aggregate: the inner atom's
    // Ordinary and built-in literals: the argument variables. Aggregates:
    // the guard variables and the variables of the inner atom that are not
    // aggregated (those it shares with the rest of the rule).
    uint64_t variables = 0;
    int32_t assignment = -1; // aggregate of the form X = #f{...}: X
    double size = 0;         // extension size under the role
};

// Variables of a term list as a bit set (bit v for variable v).
uint64_t variablesOf(std::span<const TERM> terms);

class BODY_ORDER {
  public:
    // Positive literals: independent ones (all arguments variables that no
    // other literal has) to the back in reverse, the others by ascending
    // size (stable); -OGo0 keeps the written order. Negated ones follow.
    void start(std::span<const BODY_LITERAL> literals, int mode);
    // A semi-naive variant changed the role, hence the size, of `literal`
    // (without effect under -OGo0).
    void reinsert(uint32_t literal, double size);
    // Places aggregates (-OGo0) and built-ins (-OGo1) where they can be
    // evaluated, or chooses the order greedily (-OGo2). False
    // on a cyclic assignment, after the message; the caller sets the status.
    // -OGo0 with an unbound built-in ends the run with status 1.
    bool finish(GROUNDING_STATE& state, std::span<const BODY_LITERAL> literals);

    // The final order: literal numbers in evaluation order.
    std::span<const uint32_t> order() const { return order_; }

  private:
    struct SIZED {
        uint32_t literal;
        double size;
    };
    void collect(std::vector<uint32_t>& out) const;
    void checkWrittenOrder(std::span<const BODY_LITERAL> literals) const;
    // Moves every literal that cannot be evaluated where it stands to just
    // after the first later literal that binds enough of its variables:
    // aggregates always, built-ins when `builtins` is set (-OGo1).
    void placeWaiting(std::span<const BODY_LITERAL> literals, bool builtins);
    bool chooseGreedily(GROUNDING_STATE& state, std::span<const BODY_LITERAL> literals);
    void printOrder(std::span<const BODY_LITERAL> literals) const;

    int mode_ = 2;
    std::vector<SIZED> front_;       // non-independent positive literals by size
    std::vector<uint32_t> trailing_; // independent positive literals, in their final order
    std::vector<uint32_t> negated_;  // in body order
    std::vector<uint32_t> order_;
    // Scratch of chooseGreedily, per variable.
    std::vector<double> most_;     // D(v)
    std::vector<double> estimate_; // E(v)
    std::vector<uint32_t> occurrences_;
};

} // namespace qor
