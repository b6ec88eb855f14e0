// PROGRAM_BUILDER, the interface between the core-language grammar and the
// program store: the grammar actions hand it token texts and partial values by
// handle, and it builds terms, atoms and statements, checks and stores them.
// One process-wide instance; its parse-time state (variable table, named
// constants, weight format, largest number) persists across inputs.
#pragma once

#include "program/aggregate.hpp"
#include "program/rule.hpp"
#include "program/store.hpp"

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qor {

// Handle of a value under construction, kept in a recycling pool so that the
// parse stack holds plain integers and a fact costs no allocation beyond what
// the stored fact keeps.
using HANDLE = uint32_t;
inline constexpr HANDLE NO_HANDLE = UINT32_MAX;

// Slots are reused after release; the deque keeps references stable while a
// grammar action acquires a second slot.
template <typename T> class SLOT_POOL {
  public:
    HANDLE acquire() {
        if (free_.empty()) {
            slots_.emplace_back();
            return static_cast<HANDLE>(slots_.size() - 1);
        }
        const HANDLE handle = free_.back();
        free_.pop_back();
        return handle;
    }
    // The caller has emptied the slot (vectors and strings keep their capacity).
    void release(HANDLE handle) { free_.push_back(handle); }
    T& operator[](HANDLE handle) { return slots_[handle]; }
    // Slots acquired and not given back (negative after a double release).
    ptrdiff_t inUse() const {
        return static_cast<ptrdiff_t>(slots_.size()) - static_cast<ptrdiff_t>(free_.size());
    }

  private:
    std::deque<T> slots_;
    std::vector<HANDLE> free_;
};

// One guard of an aggregate literal as written.
struct GUARD {
    TERM term;
    bool inclusive;
};

// An aggregate "#f{terms : body}" before its guards are known.
struct PENDING_AGGREGATE {
    int32_t code = 0;
    std::unique_ptr<AGGREGATEFUNCTION> function; // null for "#any" and "#avg"
};

// What a clause reduces to before "." or "!" tells how to store it.
struct CLAUSE_VALUE {
    HANDLE head;        // atom list, or NO_HANDLE for a range fact
    HANDLE body;        // body after ":-", or NO_HANDLE without ":-"
    HANDLE rangeName;   // range fact: predicate name text
    HANDLE rangeBounds; // range fact: term list of the two bounds
    bool rangeNegated;
};

// Weights "[W:L]" of a weak constraint, with the format they were written in:
// 1 no brackets, 2 "[:L]", 3 "[W:]", 4 "[W:L]".
struct WEIGHTS_VALUE {
    TERM weight;
    TERM level;
    int format;
};

class PROGRAM_BUILDER {
  public:
    // Token texts (SYMBOL, NUMBER): the scanner keeps them, the action that
    // consumes one releases it.
    HANDLE keepText(std::string_view text);
    std::string_view text(HANDLE handle) { return texts_[handle]; }
    void releaseText(HANDLE handle);

    // Terms.
    TERM nameTerm(HANDLE name);     // named constant, variable or constant; releases name
    TERM numberTerm(int32_t value); // range check against #maxint, largest number record
    TERM anonymousVariable();
    TERM maxintTerm();
    TERM negatedTerm(TERM term); // "Cannot use true negation for terms"
    int32_t unsignedValue(HANDLE digits);

    HANDLE termList(TERM first);
    void appendTerm(HANDLE list, TERM term);
    void releaseTerms(HANDLE list);

    // Literals (atoms are literals that are not negated).
    HANDLE atom(HANDLE name, HANDLE terms, bool stronglyNegated); // terms may be NO_HANDLE
    HANDLE builtin(uint32_t predicate, std::initializer_list<TERM> arguments);
    // Built-ins "#int", "#succ", "+" and "*" need #maxint.
    HANDLE arithmeticBuiltin(uint32_t predicate, std::initializer_list<TERM> arguments);
    // "#maxint = Y op Z", stored as op(Y, Z, maxint).
    HANDLE maxintBuiltin(uint32_t predicate, TERM left, TERM right);
    HANDLE negate(HANDLE literal);
    void releaseLiteral(HANDLE literal);

    // Aggregates.
    HANDLE aggregate(int32_t code, HANDLE terms, HANDLE body);
    HANDLE aggregateLiteral(HANDLE aggregate, std::optional<GUARD> lower,
                            std::optional<GUARD> upper);
    void releaseAggregate(HANDLE aggregate);

    // Heads and bodies.
    HANDLE head(HANDLE atom);
    void appendHead(HANDLE head, HANDLE atom);
    void releaseHead(HANDLE head);
    HANDLE body(HANDLE literal);
    HANDLE emptyBody() { return bodies_.acquire(); } // "head :- ."
    void appendBody(HANDLE body, HANDLE literal);    // a literal already in the body is dropped
    void releaseBody(HANDLE body);

    // Statements; each consumes its handles.
    HANDLE clause(HANDLE head, HANDLE body); // body NO_HANDLE: no ":-"
    HANDLE rangeClause(HANDLE name, bool negated, TERM lower, TERM upper);
    void releaseClause(HANDLE clause);
    HANDLE weights(TERM weight, TERM level, int format);
    void releaseWeights(HANDLE weights) { weights_.release(weights); }
    void finishClause(HANDLE clause, bool strict);
    void finishConstraint(HANDLE body);
    void finishWeakConstraint(HANDLE body, HANDLE weights);
    void finishQuery(HANDLE body);

    // Weights and levels.
    TERM weightName(HANDLE name);
    TERM weightNumber(int32_t whole, HANDLE fraction); // fraction may be NO_HANDLE
    TERM levelName(HANDLE name) { return weightName(name); }
    TERM levelNumber(int32_t value) { return TERM::integer(value); }

    // "#const name = value." with an integer or a name as value.
    void defineConstant(HANDLE name, int32_t value);
    void defineConstant(HANDLE name, HANDLE value);
    // "#maxint = term."
    void setMaxint(TERM value);

    // Objects: the super-object names come first, then the object's own.
    void addSuperObject(HANDLE name);
    void beginObject(HANDLE name);
    void endObject();

    // Import and export lines; the argument that must be quoted is checked
    // and unquoted in place (`what` names it in the message).
    void unquote(HANDLE text, std::string_view what);
    HANDLE typeConversion(HANDLE keyword, HANDLE types);
    void appendType(HANDLE types, HANDLE type);
    void recordImport(HANDLE database, HANDLE user, HANDLE password, HANDLE select,
                      HANDLE predicate, HANDLE typeConversion);
    void recordExport(HANDLE database, HANDLE user, HANDLE password, HANDLE fourth, HANDLE fifth,
                      HANDLE deleteCondition);

    // After a syntax error: count it and forget the broken statement's state.
    void recoverFromError();

    // Handles not given back; 0 between statements, also after error recovery.
    ptrdiff_t handlesInUse() const;

  private:
    HANDLE newLiteral(ATOM atom);
    ATOM ordinaryAtom(std::string_view name, std::span<const TERM> arguments);
    TERM variable(std::string_view name);
    void resetVariables();
    void requireMaxint(); // "#maxint used but no upper integer bound ..." when unset
    void storeChecked(std::vector<ATOM> head, std::optional<BODY> body);
    void storeRangeFacts(HANDLE clause);
    void offerOverridden(const ATOM& headAtom);
    void walkOverridden(const std::vector<uint32_t>& objects, const ATOM& atom);
    bool isFactOrHeadOf(uint32_t object, const ATOM& atom);
    std::string takeText(HANDLE handle);
    bool acceptConstantName(std::string_view name); // reports why a #const name is refused

    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    using TEXT_MAP = std::unordered_map<std::string, TERM, TextHash, std::equal_to<>>;

    SLOT_POOL<std::string> texts_;
    SLOT_POOL<std::vector<TERM>> termLists_;
    SLOT_POOL<LITERAL> literals_;
    SLOT_POOL<std::vector<ATOM>> heads_;
    SLOT_POOL<BODY> bodies_;
    SLOT_POOL<PENDING_AGGREGATE> aggregates_;
    SLOT_POOL<CLAUSE_VALUE> clauses_;
    SLOT_POOL<WEIGHTS_VALUE> weights_;

    TEXT_MAP variables_;         // variable name -> variable term of the current statement
    uint32_t variableCount_ = 0; // numbers handed out in the current statement
    TEXT_MAP namedConstants_;    // "#const" definitions
    int weightFormat_ = 0;       // 0 until the first weak constraint
    int32_t largestNumber_ = -1; // largest integer term read so far
    std::vector<uint32_t> pendingParents_; // super-objects of the object being opened

    // The predicate of the last ordinary atom built, so that runs of facts of
    // one predicate skip the predicate-table lookup.
    uint32_t lastPredicate_ = UINT32_MAX;

    // The literals of one long body being read, positive and negated atoms
    // apart, so that dropping a repeated literal costs no scan of the body:
    // bodies of up to LONG_BODY literals are scanned, a longer one is
    // indexed here. Valid for `indexedBody_` while it holds `indexedSize_`
    // literals; otherwise rebuilt from the body.
    static constexpr size_t LONG_BODY = 16;
    FACT_SET indexedPositive_;
    FACT_SET indexedNegative_;
    HANDLE indexedBody_ = NO_HANDLE;
    size_t indexedSize_ = 0;
};

extern PROGRAM_BUILDER programBuilder;

} // namespace qor
