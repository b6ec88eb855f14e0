// ATOM (a predicate index and its arguments) and LITERAL (an atom with a
// default-negation flag). An atom owns its arguments outright: a term block
// for ordinary predicates, an AGGREGATE_ATOM record for aggregate
// pseudo-predicates; copies are deep. Zero arguments are stored as null.
#pragma once

#include "program/term.hpp"

#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <span>
#include <string_view>

namespace qor {

struct AGGREGATE_ATOM;

class ATOM {
  public:
    ATOM() = default;
    // Interns (name, |args|, kind). An arity clash ends the run with status 1
    // after the "first used with arity" message; a kind clash with equal
    // arity is the internal error "ATOM constructor".
    ATOM(std::string_view name, std::span<const TERM> args, int32_t kind = 0);
    // The same; also makes ATOM(name, {}) the propositional atom rather than
    // an aggregate atom with a null record.
    ATOM(std::string_view name, std::initializer_list<TERM> args, int32_t kind = 0)
        : ATOM(name, std::span<const TERM>(args.begin(), args.size()), kind) {}
    // An atom of an already interned predicate.
    ATOM(uint32_t predicate, std::span<const TERM> args);
    // An aggregate atom of the pseudo-predicate `functionName`; takes ownership of `record`.
    ATOM(std::string_view functionName, AGGREGATE_ATOM* record);
    ATOM(const ATOM& other);
    ATOM(ATOM&& other) noexcept;
    ATOM& operator=(const ATOM& other);
    ATOM& operator=(ATOM&& other) noexcept;
    ~ATOM();

    uint32_t predicate() const { return predicate_; }
    bool isAggregate() const;
    bool isBuiltin() const { return predicate_ < 10; }
    // Empty for aggregate atoms and atoms without arguments.
    std::span<const TERM> arguments() const;
    std::span<TERM> arguments();
    const AGGREGATE_ATOM& aggregate() const { return *static_cast<const AGGREGATE_ATOM*>(data_); }
    AGGREGATE_ATOM& aggregate() { return *static_cast<AGGREGATE_ATOM*>(data_); }
    bool isPropositional() const;
    bool isGround() const; // no variable argument (aggregates: guards and conjunction included)

    // Total order: predicate index, then aggregate records or argument lists.
    int compare(const ATOM& other) const;
    friend bool operator<(const ATOM& a, const ATOM& b) { return a.compare(b) < 0; }
    friend bool operator==(const ATOM& a, const ATOM& b) { return a.compare(b) == 0; }
    size_t hash() const; // consistent with ==, for ordinary atoms

    void print(std::ostream& out) const;

  private:
    void release();
    uint32_t predicate_ = 0;
    // Whether data_ holds an AGGREGATE_ATOM. Kept beside the pointer (it fits
    // the padding) so that copying, reading arguments and destruction never
    // consult the predicate table, which may already be gone at process exit.
    bool aggregateRecord_ = false;
    // Ordinary atom: null, or a block of 1 + n TERMs whose first word holds n.
    // Aggregate atom: the owned AGGREGATE_ATOM.
    void* data_ = nullptr;
};

std::ostream& operator<<(std::ostream& out, const ATOM& atom);

struct LITERAL {
    ATOM atom;
    bool negative = false; // default negation, printed "not "

    friend bool operator==(const LITERAL& a, const LITERAL& b) {
        return a.negative == b.negative && a.atom == b.atom;
    }
    void print(std::ostream& out) const;
};

std::ostream& operator<<(std::ostream& out, const LITERAL& literal);

} // namespace qor
