/*
 * Turns the program store, the ground program and the accumulated timers into two text reports,
 * one on program size and one on the finished run. Size figures that can outgrow a machine word go
 * through BIG_COUNT, fed by POWER_SUM with one exponent per rule, constraint or predicate; times
 * are combined as TIMER values and formatted by printTime(). The report functions only read the
 * shared tables and timers, so grounding must be complete before the first report. The timers must
 * be stopped too, because a running one holds a start time that has been subtracted but not yet
 * added back.
 */
#include "driver/statistics.hpp"

#include "driver/options.hpp"
#include "driver/timer.hpp"
#include "grounding/ground_program.hpp"
#include "grounding/instantiator.hpp"
#include "program/aggregate.hpp"
#include "program/predicate.hpp"
#include "program/store.hpp"

#include <algorithm>
#include <cstdio>
#include <iomanip>
#include <iostream>
#include <span>
#include <vector>

namespace qor {

namespace {

// ---- Size figures --------------------------------------------------------------------------

// A non-negative integer of any size, for the Herbrand figures: a sum of
// powers U^k with k up to the variable limit outgrows every machine word.
// Limbs of nine decimal digits, least significant first.
class BIG_COUNT {
  public:
    // Two limbs always suffice: the largest value, 4294967295, splits into 294967295 and 4. For a
    // value below BASE the high limb is zero and trim() drops it.
    explicit BIG_COUNT(uint32_t value = 0) {
        if (value != 0) limbs_.assign({value % BASE, value / BASE});
        trim();
    }

    // Schoolbook multiplication by a single word, from the least significant limb up. The product
    // needs 64 bits, and a limb below BASE times a 32-bit factor plus the carry stays within them.
    void multiply(uint32_t factor) {
        uint64_t carry = 0;
        for (uint32_t& limb : limbs_) {
            const uint64_t product = uint64_t{limb} * factor + carry;
            limb = static_cast<uint32_t>(product % BASE);
            carry = product / BASE;
        }
        // The last carry can exceed one limb, so this may append two. For example, 999999999 times
        // 4294967295 leaves 705032705 in the limb and a carry of 4294967290, which becomes the
        // limbs 294967290 and 4.
        for (; carry != 0; carry /= BASE)
            limbs_.push_back(static_cast<uint32_t>(carry % BASE));
        // A factor of 0 turns every limb into zero; trimming restores the empty list that stands
        // for 0.
        trim();
    }

    void add(const BIG_COUNT& other) {
        // Only a shorter left operand is padded. When `other` is the shorter one, the loop reads
        // its absent limbs as 0 and still carries through the rest.
        if (limbs_.size() < other.limbs_.size()) limbs_.resize(other.limbs_.size(), 0);
        uint32_t carry = 0;
        for (size_t i = 0; i < limbs_.size(); ++i) {
            // At most 999999999 + 999999999 + 1, which fits in 32 bits, so the carry is 0 or 1 and
            // one extra limb at the end is enough.
            const uint32_t sum =
                limbs_[i] + carry + (i < other.limbs_.size() ? other.limbs_[i] : 0);
            limbs_[i] = sum % BASE;
            carry = sum / BASE;
        }
        if (carry != 0) limbs_.push_back(carry);
    }

    friend std::ostream& operator<<(std::ostream& out, const BIG_COUNT& count) {
        if (count.limbs_.empty()) return out << '0';
        out << count.limbs_.back();
        // The top limb was printed without padding; the lower ones need their leading zeros. The
        // limbs {5, 1} print as 1000000005, not 15. The loop starts at the second highest limb and
        // does not run for a single one.
        for (size_t i = count.limbs_.size() - 1; i-- > 0;) {
            char digits[10];
            std::snprintf(digits, sizeof digits, "%09u", count.limbs_[i]);
            out << digits;
        }
        return out;
    }

  private:
    // The largest power of ten that fits in 32 bits, which lets each lower limb print as exactly
    // nine digits. The overflow bounds in multiply() and add() rest on this value.
    static constexpr uint32_t BASE = 1000000000;
    void trim() {
        while (!limbs_.empty() && limbs_.back() == 0)
            limbs_.pop_back();
    }
    std::vector<uint32_t> limbs_; // no leading zero limb; empty for 0
};

// Sums of powers of one base, each power computed once.
class POWER_SUM {
  public:
    // The list starts with base^0 = 1, so addPower() always finds a last power to extend. It also
    // makes exponent 0 count as 1 even for a base of 0, as for a rule without variables over an
    // empty universe.
    explicit POWER_SUM(uint32_t base) : base_(base), powers_(1, BIG_COUNT(1)) {}

    // Extends the cached powers up to `exponent`, then adds the one asked for. With base 3 and
    // exponent 2 the cache grows to 1, 3, 9 and the sum rises by 9; a later exponent 1 reuses the
    // 3.
    void addPower(size_t exponent) {
        while (powers_.size() <= exponent) {
            BIG_COUNT next = powers_.back();
            next.multiply(base_);
            powers_.push_back(std::move(next));
        }
        sum_.add(powers_[exponent]);
    }
    const BIG_COUNT& sum() const { return sum_; }

  private:
    uint32_t base_;
    std::vector<BIG_COUNT> powers_; // powers_[k] = base^k
    BIG_COUNT sum_;
};

// The distinct variables of `literals` that are not aggregate atoms, added to
// `variables` (a scratch list, sorted and made unique by the caller).
void collectVariables(std::span<const LITERAL> literals, std::vector<uint32_t>& variables) {
    for (const LITERAL& literal : literals) {
        // A variable that occurs only inside an aggregate therefore does not raise the exponent of
        // its rule or constraint.
        if (literal.atom.isAggregate()) continue;
        for (TERM term : literal.atom.arguments()) {
            if (term.isVariable()) variables.push_back(term.value);
        }
    }
}

// Sorting comes first because std::unique drops only adjacent duplicates: 5, 2, 5 becomes 2, 5, 5
// and gives 2. The list keeps its old length with leftover values at the end, so callers clear it
// before the next use.
size_t distinctCount(std::vector<uint32_t>& variables) {
    std::sort(variables.begin(), variables.end());
    return static_cast<size_t>(std::unique(variables.begin(), variables.end()) - variables.begin());
}

// The number of ground instances of every rule over the residual Herbrand
// universe of `universe` constants: U to the power of its variables.
BIG_COUNT fullRuleGrounding(uint32_t universe) {
    POWER_SUM sum(universe);
    std::vector<uint32_t> variables;
    for (const RULE& rule : program.rules) {
        variables.clear();
        for (const ATOM& atom : rule.head()) {
            for (TERM term : atom.arguments()) {
                if (term.isVariable()) variables.push_back(term.value);
            }
        }
        // A rule may have no body, in which case its head variables alone set the exponent.
        if (rule.body()) collectVariables(rule.body()->literals(), variables);
        // Variables shared by head and body count once. With X and Y in the head and Y and Z in
        // the body, a universe of 10 constants adds 10^3 = 1000 instances.
        sum.addPower(distinctCount(variables));
    }
    return sum.sum();
}

// The constraint counterpart of fullRuleGrounding(), where the body literals alone supply the
// variables. A constraint without variables adds U^0 = 1.
BIG_COUNT fullConstraintGrounding(uint32_t universe) {
    POWER_SUM sum(universe);
    std::vector<uint32_t> variables;
    for (const CONSTRAINT& constraint : program.constraints) {
        variables.clear();
        collectVariables(constraint.body.literals(), variables);
        sum.addPower(distinctCount(variables));
    }
    return sum.sum();
}

// Every ground atom over the universe for the extensional and intensional
// predicates.
BIG_COUNT herbrandBase(uint32_t universe) {
    POWER_SUM sum(universe);
    for (uint32_t p = 0; p < predicateTable.size(); ++p) {
        const int32_t kind = predicateTable.kind(p);
        // The arity is the exponent, since each argument ranges over the whole universe: with 10
        // constants a binary predicate adds 100 atoms and one without arguments adds 1.
        if (kind == PREDICATE_EDB || kind == PREDICATE_IDB) sum.addPower(predicateTable.arity(p));
    }
    return sum.sum();
}

// Literal occurrences of a ground body; with `elements`, an aggregate atom
// also counts the elements of its ground set.
size_t bodySize(const GROUND_BODY& body, bool elements) {
    size_t size = body.literals.size();
    if (!elements) return size;
    for (const GROUND_LITERAL& literal : body.literals) {
        const ATOM& atom = atomTable.atomOf(literal.atom);
        if (!atom.isAggregate()) continue;
        // The elements come on top of the aggregate literal itself, which is already in `size`:
        // three literals, one of them an aggregate with four elements, give 7. An aggregate
        // without a ground set counts as one literal.
        if (const AGGREGATE_SET* set = atom.aggregate().fn().groundSet()) size += set->size();
    }
    return size;
}

// Atom occurrences of the ground program plus the EDB facts.
size_t structuralSize() {
    size_t size = program.factCount();
    for (const GROUND_RULE& rule : groundProgram.rules)
        size += rule.head.size() + (rule.body ? bodySize(*rule.body, true) : 0);
    for (const GROUND_CONSTRAINT& constraint : groundProgram.constraints)
        size += bodySize(constraint.body, true);
    // Aggregates in weak constraints count as a single literal, unlike those in rules and
    // constraints above.
    for (const GROUND_WEAKCONSTRAINT& weak : groundProgram.weakConstraints)
        size += bodySize(weak.body, false);
    return size;
}

const char* yesNo(bool value) {
    return value ? "yes" : "no";
}

// ---- Time arithmetic -----------------------------------------------------------------------

// The sum or difference of two accumulated times, microseconds brought back
// into 0..999999 (a negative result shows in the seconds).
TIMER combined(const TIMER& a, const TIMER& b, long sign) {
    // Both times are merged into one signed microsecond total before splitting, so borrows need no
    // special case. For 2.100000 minus 1.300000 the total is 1000000 + 100000 - 300000 = 800000,
    // giving 0.800000.
    const long microseconds =
        (a.seconds + sign * b.seconds) * 1000000 + a.microseconds + sign * b.microseconds;
    TIMER result;
    result.seconds = microseconds / 1000000;
    result.microseconds = microseconds % 1000000;
    // Division truncates toward zero, so a negative total leaves a negative remainder. A total of
    // -300000 splits into 0 and -300000 and is corrected to -1 seconds and 700000 microseconds,
    // which printTime() shows as a timing error.
    if (result.microseconds < 0) {
        result.microseconds += 1000000;
        --result.seconds;
    }
    return result;
}

TIMER plus(const TIMER& a, const TIMER& b) {
    return combined(a, b, 1);
}

TIMER minus(const TIMER& a, const TIMER& b) {
    return combined(a, b, -1);
}

void printTimeLine(std::ostream& out, const char* label, const TIMER& timer) {
    out << label;
    printTime(out, timer);
    out << '\n';
}

// ---- Final report sections -----------------------------------------------------------------

// The recursion figures and the counters of the search.
void printCounters(std::ostream& out, int level, const MODEL_GENERATOR_STATISTICS& counters) {
    out << "Maximum recursion level   : ";
    // The order of the tests matters: inconsistency is reported first, whatever the highest level
    // is, and level 0 must be excluded before 1 is subtracted from it below.
    if (counters.inconsistent) {
        out << "n/a (inconsistency in well-founded computation)\n";
    } else if (counters.highestLevel == 0) {
        out << "n/a (initial partial model check failed)\n";
    } else {
        const uint32_t depth = counters.highestLevel - 1;
        out << depth << '\n';
        if (level >= 2) {
            // Visits of level i + 1 are the choices that reached depth i.
            uint64_t consistent = 0;
            for (uint32_t i = 1; i <= depth; ++i) {
                // Index i holds the visits of level i + 1. With a highest level of 3 the depth is
                // 2 and entries 1 and 2 are listed; entry 0 is left out of the sum. A depth past
                // the end of the vector counts as 0 visits.
                const uint32_t visits =
                    i < counters.levelVisits.size() ? counters.levelVisits[i] : 0;
                out << "         Reached level " << std::setw(3) << i << ": " << visits
                    << " times\n";
                consistent += visits;
            }
            out << "=> Consistent choices     : " << consistent << '\n';
            out << "Inconsistent choices      : " << counters.inconsistentChoices << '\n';
        }
        out << "Choice Points             : " << counters.choicePoints << '\n';
    }
    // This block does not depend on the recursion figures, so it is printed even when the
    // recursion level is "n/a".
    if (level >= 2) {
        out << "Lookaheads performed      : " << counters.lookaheads << '\n'
            << " Inconsistent lookaheads  : " << counters.inconsistentLookaheads << '\n'
            << " Pruning lookaheads       : " << counters.pruningLookaheads << '\n'
            << "Choice Points (internal)  : " << counters.choicePointsInternal << '\n'
            << "Partial checks forwards   : " << counters.partialChecksForwards << '\n'
            << "         forwards (failed): " << counters.partialChecksForwardsFailed << '\n'
            << "Partial checks backtracking: " << counters.partialChecksBacktracking << '\n'
            << "      backtracking (quick): " << counters.partialChecksBacktrackingQuick << '\n'
            << "Answer set candidates     : " << counters.candidates << '\n'
            << "Total model checks        : " << counters.totalModelChecks << '\n'
            << "Answer sets computed      : " << counters.answerSetsComputed << "\n\n";
    }
    out << "Answer sets printed       : " << counters.answerSetsPrinted << '\n';
}

// The model generator's and the model checker's times. No phase is timed
// under "DS Initialisation", "Well-founded computation" and "Quick Partial
// Check time"; they show zero.
void printSearchTimes(std::ostream& out, int level, unsigned flags,
                      const MODEL_GENERATOR_TIMERS& timers, const MODEL_CHECK_STATISTICS& checker) {
    const TIMER zero;
    // Model checks and front-end callbacks are taken out of the total, leaving the generator's own
    // share: a total of 10 s with checks of 2 s and 1 s and callbacks of 3 s prints 4 s. If the
    // parts exceed the total, the line reads "TIMING ERROR.".
    printTimeLine(
        out, "Model Generator time      : ",
        minus(minus(minus(timers.total, timers.totalModelCheck), timers.partialModelCheck),
              timers.frontendCallbacks));
    if (level >= 2) {
        printTimeLine(out, " DS Initialisation        : ", zero);
        printTimeLine(out, " Depgraph                 : ", timers.depgraph);
        printTimeLine(out, " Well-founded computation : ", zero);
        printTimeLine(out, " PT computation           : ", timers.ptComputation);
        printTimeLine(out, " Frontend callbacks       : ", timers.frontendCallbacks);
    }
    printTimeLine(out, "Model Checker time        : ",
                  plus(timers.totalModelCheck, timers.partialModelCheck));
    // Without the model-check flag only the combined checker time above is printed, and the
    // breakdown is dropped at every level.
    if ((flags & MG_MODEL_CHECK) == 0) return;
    printTimeLine(out, " Total Model Check time   : ", timers.totalModelCheck);
    printTimeLine(out, " Partial Model Check time : ", timers.partialModelCheck);
    if (level < 2) return;
    printTimeLine(out, "  Quick Partial Check time: ", zero);
    out << "Worst single MC time      : " << checker.worstCheckSeconds << "s\n"
        << "Worst single inner MC time: " << checker.worstInnerCheckSeconds << "s\n"
        << "Max. atoms for inner MC   : " << checker.maxInnerAtoms << '\n';
}

} // namespace

void printTime(std::ostream& out, const TIMER& timer) {
    if (timer.seconds < 0 || timer.microseconds < 0) {
        out << "TIMING ERROR.";
        return;
    }
    // The fill character persists on a stream, so it is saved and put back; the width applies to
    // the next item only. Padding keeps the fraction right: 3 seconds and 4500 microseconds print
    // as 3.004500.
    const char fill = out.fill('0');
    out << timer.seconds << '.' << std::setw(6) << timer.microseconds;
    out.fill(fill);
}

void printProgramStatistics(std::ostream& out, int level) {
    out << "\n\nOptions: "
        << "  ORb = " << options.ORb << "  ORp = " << options.ORp << "  ORdr = " << options.ORdr
        << "  ODMS = " << options.ODMS << "  OODMS = " << options.OODMS << "  OS = " << options.OS
        << "  OGp = " << options.OGp << "  OGo = " << options.OGo << "  OGs = " << options.OGs
        << "  OH = " << options.OH << "  OPf = " << options.OPf << "\n\n";
    // Any level other than 1 takes the detailed branch, which walks all rules, constraints and
    // predicates to work out the Herbrand figures.
    if (level == 1) {
        out << "\nResidual Instantiation\n"
            << " Rules                    : " << groundProgram.rules.size() << '\n'
            << " Constraints              : " << groundProgram.constraints.size() << '\n'
            << " Weak Constraints         : " << groundProgram.weakConstraints.size() << '\n';
    } else {
        // Constants and integers live in separate tables, so the universe size is the sum of both.
        // It is the base of every power computed below.
        const uint32_t universe = constantTable.size() + integerTable.size();
        out << '\n'
            << "Predicates                : " << predicateTable.size() << '\n'
            << "|Herbrand Base|           : " << herbrandBase(universe) << '\n'
            << "|Residual Herbrand Univ.| : " << universe << '\n'
            << "|Residual Herbrand Base|  : " << atomTable.size() << '\n'
            << "Facts (EDB)               : " << program.factCount() << '\n'
            << "Rules (IDB)               : " << program.rules.size() << '\n'
            << " are ground?              : " << yesNo(program.rulesGround) << '\n'
            << " full grounding           : " << fullRuleGrounding(universe) << '\n'
            << " actual grounding         : " << groundProgram.rules.size() << '\n'
            << "Constraints               : " << program.constraints.size() << '\n'
            << " are ground?              : " << yesNo(program.constraintsGround) << '\n'
            << " full grounding           : " << fullConstraintGrounding(universe) << '\n'
            << " actual grounding         : " << groundProgram.constraints.size() << '\n'
            << "Weak Constraints          : " << program.weakConstraints.size() << '\n'
            << " (actual) grounding       : " << groundProgram.weakConstraints.size() << '\n';
    }
    out << "Structural Size           : " << structuralSize() << '\n';
}

void printFinalReport(std::ostream& out, int level, const MODEL_GENERATOR* generator,
                      const planning::PLANNING_STATISTICS* planning) {
    if (generator) printCounters(out, level, generator->statistics());
    // The phase total ends where the search starts, so the generator's own times are added to it.
    // Without a generator both lines show the phase total alone.
    TIMER firstAnswerSet = phaseTimers.total;
    TIMER allAnswerSets = phaseTimers.total;
    bool answerSetTimes = true;
    if (generator) {
        firstAnswerSet = plus(firstAnswerSet, generator->timers().firstAnswerSet);
        allAnswerSets = plus(allAnswerSets, generator->timers().total);
        // A search that computed no answer set has no meaningful time for one, so both lines then
        // print "n/a".
        answerSetTimes = generator->statistics().answerSetsComputed != 0;
    }
    out << "Time for first answer set : ";
    if (answerSetTimes) {
        printTime(out, firstAnswerSet);
    } else {
        out << "n/a";
    }
    out << "\n (including instantiation)\n";
    out << "Time for all answer sets  : ";
    if (answerSetTimes) {
        printTime(out, allAnswerSets);
    } else {
        out << "n/a";
    }
    out << "\n (including instantiation)\n";
    if (level >= 2) {
        printTimeLine(out, "Parsing                   : ", phaseTimers.parsing);
        printTimeLine(out, "Rewriting-Basic           : ", phaseTimers.basicRewriting);
        printTimeLine(out, "Rewriting-Projection      : ", phaseTimers.projectionRewriting);
        printTimeLine(out, "SubsumptionChecking       : ", phaseTimers.subsumption);
    }
    printTimeLine(out, "Instantiation time        : ", phaseTimers.instantiation);
    if (level >= 2) {
        printTimeLine(out, " Depgraph                 : ", phaseTimers.depgraph);
        printTimeLine(out, " Postprocessing           : ", groundingTimers.postprocessing);
        printTimeLine(out, " Constraints              : ", groundingTimers.constraints);
        if (generator && planning) {
            out << "Plan sec.checks/cache hits: " << planning->securityChecks << '/'
                << planning->cacheHits << '\n';
        }
    }
    if (generator) {
        printSearchTimes(out, level, generator->configuration().flags, generator->timers(),
                         generator->modelChecker().statistics());
    } else {
        // Default-constructed timers and counters keep the layout of a run with a search, and
        // passing MG_MODEL_CHECK keeps the model-check breakdown in it.
        printSearchTimes(out, level, MG_MODEL_CHECK, MODEL_GENERATOR_TIMERS(),
                         MODEL_CHECK_STATISTICS());
    }
    out << "\n(Timers are informational only and must not be used for benchmarks.  See\n"
           " the section \"Statistics\" of README.md in the QOR sources for details.)\n";
}

void reportProgramStatistics() {
    std::cout.flush();
    // The level is passed on unchecked, and a level of 0 would print the detailed dump, so callers
    // must first test that statistics were requested.
    printProgramStatistics(std::cerr, options.stats);
}

void reportFinalStatistics(const MODEL_GENERATOR* generator,
                           const planning::PLANNING_STATISTICS* planning) {
    std::cout.flush();
    printFinalReport(std::cerr, options.stats, generator, planning);
}

} // namespace qor
