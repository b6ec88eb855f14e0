/*
 * Turns a rule body into a sequence of literal numbers, tracking which variables are bound as a
 * 64-bit set that grows from left to right. start sorts the literals into a front, a trailing and
 * a negated list, and reinsert moves one literal within the front list when its size changes.
 * finish joins the lists afresh into order_ and then, depending on the mode, shifts waiting
 * literals back or rebuilds order_ greedily. So start has to run first, and finish can be repeated
 * after later reinsert calls on the same literals. occurrences_ is shared scratch that start and
 * the greedy choice fill with different counts.
 */
#include "grounding/body_order.hpp"

#include "driver/report.hpp"
#include "program/predicate.hpp"

#include <algorithm>
#include <bit>
#include <iostream>

namespace qor {

namespace {

// Both the width of the variable sets and the length of the per-variable vectors; the shift in
// bitOf is defined only for variables below 64.
constexpr uint32_t MAX_VARIABLES = 64;

uint64_t bitOf(uint32_t variable) {
    return uint64_t{1} << variable;
}

bool boundIn(TERM term, uint64_t bound) {
    return !term.isVariable() || ((bound >> term.value) & 1);
}

// Variables a literal binds once it has been matched.
uint64_t bindsOf(const BODY_LITERAL& literal) {
    // A negated literal only tests. An aggregate gives a value to its assignment variable alone,
    // because its guards and shared variables must be known before it runs.
    if (literal.negative) return 0;
    if (literal.kind == LITERAL_AGGREGATE) {
        return literal.assignment >= 0 ? bitOf(static_cast<uint32_t>(literal.assignment)) : 0;
    }
    return literal.variables;
}

// Counts positions, not distinct variables: p(X,X,Y) with only Y bound gives 2.
uint32_t unboundPositions(const BODY_LITERAL& literal, uint64_t bound) {
    uint32_t count = 0;
    for (TERM term : literal.atom->arguments())
        count += !boundIn(term, bound);
    return count;
}

// A built-in that cannot be evaluated yet: a comparison with an unbound
// argument, an arithmetic built-in with more than one.
bool lacksBindings(const BODY_LITERAL& literal, uint64_t bound) {
    // Because positions are counted, X + X = Z with only Z bound has two unbound ones and lacks
    // bindings, although just one variable is missing. BUILTIN_EVALUATION likewise tries every X
    // there instead of computing it.
    const uint32_t unbound = unboundPositions(literal, bound);
    return isComparisonBuiltin(literal.predicate) ? unbound > 0 : unbound > 1;
}

// An aggregate that cannot be evaluated yet: a guard or a variable it shares
// with the rule is unbound (a positive assignment binds its own variable).
bool aggregateWaits(const BODY_LITERAL& literal, uint64_t bound) {
    uint64_t unbound = literal.variables & ~bound;
    if (!literal.negative && literal.assignment >= 0)
        unbound &= ~bitOf(static_cast<uint32_t>(literal.assignment));
    return unbound != 0;
}

// The literal classes of the greedy order: lower classes go first.
int classOf(const BODY_LITERAL& literal, uint64_t bound) {
    // The classes put literals that are ready to test (0 to 2) before matches that can multiply
    // the solutions (3), then ready aggregates (4). After them come built-ins short of bindings
    // (5, 6), negated literals with open variables (7) and aggregates that still wait (8).
    switch (literal.kind) {
    case LITERAL_BUILTIN: {
        const auto arguments = literal.atom->arguments();
        const uint32_t boundArguments =
            static_cast<uint32_t>(arguments.size()) - unboundPositions(literal, bound);
        const uint32_t predicate = literal.predicate;
        // Constants count as bound here. X + 2 = Z with X bound has two bound arguments and gets
        // class 0, since Z can be computed; with X open as well it has one and drops to class 5.
        const uint32_t needed = isComparisonBuiltin(predicate) || predicate == BUILTIN_PLUS ||
                                        predicate == BUILTIN_TIMES
                                    ? 2
                                    : 1;
        if (boundArguments >= needed) return 0;
        return isArithmeticBuiltin(predicate) ? 5 : 6;
    }
    case LITERAL_AGGREGATE: {
        const uint64_t unbound = literal.variables & ~bound;
        if (unbound == 0) return 4;
        // The aggregate is also ready when the one variable still open is the one it assigns
        // itself.
        if (literal.assignment >= 0 &&
            unbound == bitOf(static_cast<uint32_t>(literal.assignment))) {
            return 4;
        }
        return 8;
    }
    default: {
        const bool allBound = unboundPositions(literal, bound) == 0;
        if (literal.negative) return allBound ? 2 : 7;
        return allBound ? 1 : 3;
    }
    }
}

} // namespace

// Variables numbered 64 or higher have no bit and are left out of the set.
uint64_t variablesOf(std::span<const TERM> terms) {
    uint64_t variables = 0;
    for (TERM term : terms) {
        if (term.isVariable() && term.value < MAX_VARIABLES) variables |= bitOf(term.value);
    }
    return variables;
}

void BODY_ORDER::start(std::span<const BODY_LITERAL> literals, int mode) {
    mode_ = mode;
    front_.clear();
    trailing_.clear();
    negated_.clear();
    // The counts cover the whole body, negated literals and aggregates included, and must be
    // complete before the second loop, because independence depends on later literals too.
    occurrences_.assign(MAX_VARIABLES, 0);
    for (const BODY_LITERAL& literal : literals) {
        if (literal.kind == LITERAL_AGGREGATE) {
            // Clearing the lowest set bit each round visits each variable of the set once, so an
            // aggregate adds one occurrence per variable.
            for (uint64_t rest = literal.variables; rest; rest &= rest - 1)
                ++occurrences_[std::countr_zero(rest)];
            continue;
        }
        for (TERM term : literal.atom->arguments()) {
            if (term.isVariable()) ++occurrences_[term.value];
        }
    }
    for (uint32_t i = 0; i < literals.size(); ++i) {
        const BODY_LITERAL& literal = literals[i];
        if (literal.negative) {
            negated_.push_back(i);
            continue;
        }
        if (mode == 0) {
            front_.push_back({i, literal.size});
            continue;
        }
        // Independent: every argument a variable that no other literal has;
        // such a literal only multiplies the solutions, so it goes last.
        bool independent = literal.kind != LITERAL_AGGREGATE;
        const auto arguments = literal.atom->arguments();
        // Compares the occurrences inside this literal with those in the whole body. p(X,X) with X
        // nowhere else has 2 of 2 and is independent; in p(X), q(X) each has 1 of 2 and is not. An
        // atom without arguments skips the loop and counts as independent.
        for (size_t a = 0; independent && a < arguments.size(); ++a) {
            const TERM term = arguments[a];
            independent =
                term.isVariable() &&
                occurrences_[term.value] ==
                    static_cast<uint32_t>(std::count(arguments.begin(), arguments.end(), term));
        }
        if (independent) {
            // Inserting at the front reverses the written order: independent a(X), b(Y) end up as
            // b(Y), a(X).
            trailing_.insert(trailing_.begin(), i);
        } else {
            reinsert(i, literal.size);
        }
    }
}

void BODY_ORDER::reinsert(uint32_t literal, double size) {
    if (mode_ == 0) return; // the written order stays
    const auto same = [&](const SIZED& entry) { return entry.literal == literal; };
    if (auto found = std::find_if(front_.begin(), front_.end(), same); found != front_.end()) {
        front_.erase(found);
    } else if (std::find(trailing_.begin(), trailing_.end(), literal) != trailing_.end()) {
        // Trailing literals keep their place whatever their new size is.
        return;
    }
    // Looking for a strictly larger entry places the literal behind those of equal size: 5 put
    // into 3, 5, 8 lands just before the 8, which keeps the order stable.
    const auto after = std::find_if(front_.begin(), front_.end(),
                                    [&](const SIZED& entry) { return entry.size > size; });
    front_.insert(after, {literal, size});
}

void BODY_ORDER::collect(std::vector<uint32_t>& out) const {
    out.clear();
    for (const SIZED& entry : front_)
        out.push_back(entry.literal);
    out.insert(out.end(), trailing_.begin(), trailing_.end());
    out.insert(out.end(), negated_.begin(), negated_.end());
}

bool BODY_ORDER::finish(GROUNDING_STATE& state, std::span<const BODY_LITERAL> literals) {
    collect(order_);
    switch (mode_) {
    case 0:
        placeWaiting(literals, false);
        // Has to follow the placement, since moving an aggregate back can separate a built-in from
        // the assignment it relies on.
        checkWrittenOrder(literals);
        return true;
    case 1:
        placeWaiting(literals, true);
        return true;
    default:
        return chooseGreedily(state, literals);
    }
}

void BODY_ORDER::checkWrittenOrder(std::span<const BODY_LITERAL> literals) const {
    uint64_t bound = 0;
    for (uint32_t i : order_) {
        const BODY_LITERAL& literal = literals[i];
        if (literal.kind == LITERAL_BUILTIN && lacksBindings(literal, bound)) {
            // Flushing first keeps output already written to cout ahead of the message.
            std::cout.flush();
            std::cerr << "Simple built-in predicate used on unbound parameters.\n"
                      << "Could not compensate due to -OGo0 - giving up.\n";
            exitNow(1);
        }
        // An arithmetic built-in that passed the test has at most one open position, so all its
        // variables are bound after it.
        bound |= bindsOf(literal);
    }
}

void BODY_ORDER::placeWaiting(std::span<const BODY_LITERAL> literals, bool builtins) {
    // What a literal binds at a point of the order: a comparison is a test,
    // an arithmetic built-in binds once it can be evaluated.
    const auto binds = [&](const BODY_LITERAL& literal, uint64_t bound) -> uint64_t {
        if (literal.kind != LITERAL_BUILTIN) return bindsOf(literal);
        // A built-in that still lacks bindings counts as binding nothing, so a waiting literal is
        // not moved behind it in the hope of a value.
        if (isComparisonBuiltin(literal.predicate) || lacksBindings(literal, bound)) return 0;
        return literal.variables;
    };
    const auto waits = [&](const BODY_LITERAL& literal, uint64_t bound) {
        switch (literal.kind) {
        case LITERAL_BUILTIN:
            return builtins && lacksBindings(literal, bound);
        case LITERAL_AGGREGATE:
            return aggregateWaits(literal, bound);
        default:
            return false;
        }
    };
    // Every move takes a literal further back; the bound on moves per
    // literal keeps literals that wait for each other from circling.
    std::vector<uint32_t> moves(literals.size(), 0);
    uint64_t bound = 0;
    size_t i = 0;
    while (i < order_.size()) {
        const uint32_t current = order_[i];
        const BODY_LITERAL& literal = literals[current];
        if (waits(literal, bound) && moves[current] < order_.size()) {
            // Move it to just after the first later literal that binds enough.
            uint64_t later = bound;
            size_t target = i;
            for (size_t m = i + 1; m < order_.size(); ++m) {
                // The set accumulates over the scan, so an arithmetic built-in further back starts
                // to bind as soon as the literals before it supply its arguments.
                later |= binds(literals[order_[m]], later);
                if (!waits(literal, later)) {
                    target = m;
                    break;
                }
            }
            if (target != i) {
                ++moves[current];
                order_.erase(order_.begin() + static_cast<std::ptrdiff_t>(i));
                // Erasing shifts the later entries down by one, so index target now lies just
                // behind the literal that bound enough. For X < Y, p(X), q(Y) the scan stops at m
                // = 2, and the result is p(X), q(Y), X < Y.
                order_.insert(order_.begin() + static_cast<std::ptrdiff_t>(target), current);
                // i stays, because another literal has moved into this position and must be
                // examined with the same bound set.
                continue;
            }
        }
        // An arithmetic built-in that still lacks bindings enumerates them.
        bound |= literal.kind == LITERAL_BUILTIN && !isComparisonBuiltin(literal.predicate)
                     ? literal.variables
                     : binds(literal, bound);
        ++i;
    }
}

bool BODY_ORDER::chooseGreedily(GROUNDING_STATE& state, std::span<const BODY_LITERAL> literals) {
    const double maxIntValues = state.maxInt > 0 ? state.maxInt : 0;
    // d(p,i): distinct values at a position; #maxint for a built-in.
    const auto distinctAt = [&](const BODY_LITERAL& literal, uint32_t position) {
        if (literal.kind == LITERAL_BUILTIN) return maxIntValues;
        return state.selectivity.distinct(*literal.atom, position,
                                          &state.extension(literal.predicate));
    };
    // D(v), E(v) and the occurrences over the positive ordinary literals.
    most_.assign(MAX_VARIABLES, 0);
    occurrences_.assign(MAX_VARIABLES, 0);
    for (uint32_t i : order_) {
        const BODY_LITERAL& literal = literals[i];
        // Built-ins pass this filter, so their variables enter the statistics too, with #maxint as
        // the distinct count.
        if (literal.negative || literal.kind == LITERAL_AGGREGATE) continue;
        const auto arguments = literal.atom->arguments();
        for (uint32_t position = 0; position < arguments.size(); ++position) {
            const TERM term = arguments[position];
            if (!term.isVariable()) continue;
            ++occurrences_[term.value];
            most_[term.value] = std::max(most_[term.value], distinctAt(literal, position));
        }
    }
    // E(v) starts at its maximum D(v) and is scaled down as literals that bind v are chosen.
    estimate_ = most_;

    const auto costOf = [&](const BODY_LITERAL& literal, uint64_t bound) {
        // Starts from the size and scales it per argument position. With size 100, X shared, D = E
        // = 10 and X open, the cost is 100 * 10/100 = 10. Once a literal with 5 distinct X values
        // is chosen, E is 5, and with 10 distinct values here the cost is 100 * 10/25 * 10/25 =
        // 16.
        double cost = literal.size;
        const auto arguments = literal.atom->arguments();
        for (uint32_t position = 0; position < arguments.size(); ++position) {
            const TERM term = arguments[position];
            if (!term.isVariable()) continue;
            const double squared = estimate_[term.value] * estimate_[term.value];
            if (occurrences_[term.value] > 1) cost *= most_[term.value] / squared;
            if ((bound >> term.value) & 1) cost *= distinctAt(literal, position) / squared;
        }
        return cost;
    };

    std::vector<uint32_t> working;
    // order_ is emptied and refilled with the choices; working keeps the previous sequence, which
    // settles ties and supplies the leftovers.
    working.swap(order_);
    std::vector<uint8_t> placed(literals.size(), 0);
    for (uint32_t i : trailing_)
        placed[i] = 2; // never chosen, keeps its place behind the chosen ones
    uint64_t bound = 0;
    while (true) {
        int best = -1;
        int bestClass = 0;
        double bestCost = 0;
        for (uint32_t i : working) {
            if (placed[i]) continue;
            const BODY_LITERAL& literal = literals[i];
            const int literalClass = classOf(literal, bound);
            const double cost = literalClass == 3 ? costOf(literal, bound) : 0;
            // Demanding a strictly lower class leaves equal candidates in working order; only
            // class 3 looks further, at cost, then size, then open positions.
            bool better = best < 0 || literalClass < bestClass;
            if (!better && literalClass == bestClass && literalClass == 3) {
                const BODY_LITERAL& other = literals[static_cast<uint32_t>(best)];
                if (cost < bestCost) {
                    better = true;
                } else if (!(bestCost < cost)) {
                    // Reached on equal costs and also when a cost is NaN, which 0/0 gives for a
                    // shared variable with no distinct values; size then decides.
                    better = literal.size < other.size ||
                             (literal.size == other.size &&
                              unboundPositions(literal, bound) > unboundPositions(other, bound));
                }
            }
            if (better) {
                best = static_cast<int>(i);
                bestClass = literalClass;
                bestCost = cost;
            }
        }
        if (best < 0) break;
        const BODY_LITERAL& chosen = literals[static_cast<uint32_t>(best)];
        // The highest class wins only when no other candidate is left, so no remaining literal can
        // supply the missing bindings.
        if (bestClass == 8) {
            // Only an aggregate over a complete predicate without undefined atoms is reported as
            // cyclic; order_ is then left partly filled and must not be used.
            if (state.complete[chosen.predicate] && state.noUndefined[chosen.predicate]) {
                const uint64_t unbound = chosen.variables & ~bound;
                const int variable =
                    chosen.assignment >= 0 ? chosen.assignment : std::countr_zero(unbound);
                std::cout.flush();
                std::cerr << "Cyclic assignment dependency for _" << variable << " in "
                          << *chosen.literal << '\n';
                return false;
            }
            // Otherwise the waiting literals are appended below in their working order.
            break;
        }
        placed[static_cast<uint32_t>(best)] = 1;
        order_.push_back(static_cast<uint32_t>(best));
        if (!chosen.negative && chosen.kind != LITERAL_AGGREGATE) {
            const auto arguments = chosen.atom->arguments();
            for (uint32_t position = 0; position < arguments.size(); ++position) {
                const TERM term = arguments[position];
                if (!term.isVariable()) continue;
                // A built-in scales the estimate as if it left one value: with E = D = 10 the new
                // E is 1 * 10/10 = 1.
                const double d =
                    chosen.kind == LITERAL_BUILTIN ? 1.0 : distinctAt(chosen, position);
                estimate_[term.value] = d * estimate_[term.value] / most_[term.value];
            }
        }
        bound |= bindsOf(chosen);
    }
    for (uint32_t i : working) {
        // Appends the trailing literals, marked 2, and whatever the loop left unplaced, so no
        // literal is lost from the order.
        if (placed[i] != 1) order_.push_back(i);
    }
    if (state.statsGrounding) printOrder(literals);
    return true;
}

void BODY_ORDER::printOrder(std::span<const BODY_LITERAL> literals) const {
    std::cerr << "               Ordered Body:\n               ";
    for (size_t i = 0; i < order_.size(); ++i) {
        if (i > 0) std::cerr << ", ";
        std::cerr << *literals[order_[i]].literal;
    }
    std::cerr << '\n';
}

} // namespace qor
