// AGGREGATE_ATOM, the record behind an atom of an aggregate pseudo-predicate,
// and the AGGREGATEFUNCTION class family that keeps the running lower and
// upper bound of an aggregate's value while its ground elements are added and
// decided. The grounder fills the ground sets; the search resets and updates
// the bounds and undoes them itself.
#pragma once

#include "program/rule.hpp"

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

namespace qor {

enum AggregateCode : int32_t {
    AGGREGATE_ANY = 0,
    AGGREGATE_AVG = 1,
    AGGREGATE_COUNT = 2,
    AGGREGATE_MAX = 3,
    AGGREGATE_MIN = 4,
    AGGREGATE_SUM = 5,
    AGGREGATE_TIMES = 6,
};

// "#any", "#avg", "#count", "#max", "#min", "#sum", "#times".
const char* aggregateName(int32_t code);
// Code for a pseudo-predicate name, or -1.
int32_t aggregateCode(std::string_view name);

inline constexpr int32_t AGGREGATE_GUARD_MAX = 2147483647;
// setIndex of a function that refers to no shared ground set (a non-ground
// function, or one whose set is still its own).
inline constexpr uint32_t NO_SHARED_SET = UINT32_MAX;

// One ground element: the aggregated term and the ground atom deciding it.
struct AGGREGATE_ELEMENT {
    TERM term;
    uint32_t atom;
};
// Elements by term (term order), equal terms by ground-atom number descending.
struct AGGREGATE_ELEMENT_ORDER {
    bool operator()(const AGGREGATE_ELEMENT& a, const AGGREGATE_ELEMENT& b) const;
};
using AGGREGATE_SET = std::set<AGGREGATE_ELEMENT, AGGREGATE_ELEMENT_ORDER>;

class AGGREGATEFUNCTION {
  public:
    AGGREGATEFUNCTION(int32_t code, std::vector<TERM> variables, BODY conjunction);
    AGGREGATEFUNCTION(const AGGREGATEFUNCTION& other);
    AGGREGATEFUNCTION& operator=(const AGGREGATEFUNCTION&) = delete;
    virtual ~AGGREGATEFUNCTION();
    // A new object of the same class with the same contents (deep).
    virtual AGGREGATEFUNCTION* clone() const = 0;

    // Builds the object of the class for `code`; null for #any and #avg.
    static AGGREGATEFUNCTION* create(int32_t code, std::vector<TERM> variables, BODY conjunction);

    virtual void reset() {}
    virtual void addPossible(TERM) {}
    virtual void decide(TERM, bool) {}
    virtual void finish() {}
    virtual bool hasNoValue() const { return false; }
    virtual int32_t possibleMax() const { return 0; }
    virtual int32_t trueMax() const { return 0; }
    virtual int32_t possibleMin() const { return 0; }
    virtual int32_t trueMin() const { return 0; }
    virtual void setPossibleMax(int32_t) {}
    virtual void setTrueMax(int32_t) {}
    virtual void setPossibleMin(int32_t) {}
    virtual void setTrueMin(int32_t) {}

    // The ground set: the owned one, or the shared one selected by setIndex;
    // null when there is neither.
    const AGGREGATE_SET* groundSet() const;

    std::vector<TERM> variables;       // the aggregated terms before ":"
    BODY conjunction;                  // one "aux#" atom after normalisation
    uint32_t setIndex = NO_SHARED_SET; // into sharedAggregateSets when set is null
    std::unique_ptr<AGGREGATE_SET> set;
    int32_t lowerBound = 0;
    int32_t upperBound = 0;
    int32_t code;

  protected:
    // The integer value of `term`; a non-integer ends the run with the
    // "must only be instantiated with integer values" error (status 1).
    int32_t integerOf(TERM term) const;
};

class COUNTFUNCTION final : public AGGREGATEFUNCTION {
  public:
    using AGGREGATEFUNCTION::AGGREGATEFUNCTION;
    AGGREGATEFUNCTION* clone() const override { return new COUNTFUNCTION(*this); }
    void reset() override;
    void addPossible(TERM term) override;
    void decide(TERM term, bool truth) override;
};

class SUMFUNCTION final : public AGGREGATEFUNCTION {
  public:
    using AGGREGATEFUNCTION::AGGREGATEFUNCTION;
    AGGREGATEFUNCTION* clone() const override { return new SUMFUNCTION(*this); }
    void reset() override;
    void addPossible(TERM term) override;
    void decide(TERM term, bool truth) override;
};

class TIMESFUNCTION final : public AGGREGATEFUNCTION {
  public:
    using AGGREGATEFUNCTION::AGGREGATEFUNCTION;
    AGGREGATEFUNCTION* clone() const override { return new TIMESFUNCTION(*this); }
    void reset() override;
    void addPossible(TERM term) override;
    void decide(TERM term, bool truth) override;
    void finish() override;

    int32_t product = 1; // product of the values of the elements decided true
};

class MAXFUNCTION final : public AGGREGATEFUNCTION {
  public:
    using AGGREGATEFUNCTION::AGGREGATEFUNCTION;
    AGGREGATEFUNCTION* clone() const override { return new MAXFUNCTION(*this); }
    void reset() override;
    void addPossible(TERM term) override;
    void decide(TERM term, bool truth) override;
    bool hasNoValue() const override;
    int32_t possibleMax() const override { return possibleExtreme; }
    int32_t trueMax() const override { return trueExtreme; }
    void setPossibleMax(int32_t v) override { possibleExtreme = v; }
    void setTrueMax(int32_t v) override { trueExtreme = v; }

    int32_t possibleExtreme = 0; // largest value among elements not decided false
    int32_t trueExtreme = 0;     // largest value among true elements
};

class MINFUNCTION final : public AGGREGATEFUNCTION {
  public:
    using AGGREGATEFUNCTION::AGGREGATEFUNCTION;
    AGGREGATEFUNCTION* clone() const override { return new MINFUNCTION(*this); }
    void reset() override;
    void addPossible(TERM term) override;
    void decide(TERM term, bool truth) override;
    bool hasNoValue() const override;
    int32_t possibleMin() const override { return possibleExtreme; }
    int32_t trueMin() const override { return trueExtreme; }
    void setPossibleMin(int32_t v) override { possibleExtreme = v; }
    void setTrueMin(int32_t v) override { trueExtreme = v; }

    int32_t possibleExtreme = 0; // smallest value among elements not decided false
    int32_t trueExtreme = 0;     // smallest value among true elements
};

struct AGGREGATE_ATOM {
    AGGREGATE_ATOM() = default;
    AGGREGATE_ATOM(const AGGREGATE_ATOM& other);
    AGGREGATE_ATOM& operator=(const AGGREGATE_ATOM&) = delete;

    std::unique_ptr<AGGREGATEFUNCTION> function; // null when shared by functionIndex
    uint32_t functionIndex = 0;                  // into sharedAggregateFunctions
    TERM lowerGuard;
    bool lowerInclusive = true;
    TERM upperGuard;
    bool upperInclusive = true;
    bool assignment = false; // X = #f{...}: both guards the same variable, same flag

    const AGGREGATEFUNCTION& fn() const;
    AGGREGATEFUNCTION& fn();
    int compare(const AGGREGATE_ATOM& other) const;
    // "L <= #f{...} <= U"; `predicate` supplies the function name.
    void print(std::ostream& out, uint32_t predicate) const;
};

// Ground sets and function objects shared between ground aggregate atoms,
// filled by the grounder and referred to by index.
extern std::vector<AGGREGATE_SET> sharedAggregateSets;
extern std::vector<std::unique_ptr<AGGREGATEFUNCTION>> sharedAggregateFunctions;

// Prints a ground atom by number inside an aggregate set; installed by the
// grounder once ground atoms exist (elements print as "<term:atom>").
extern void (*printGroundAtomHook)(std::ostream& out, uint32_t atom);

} // namespace qor
