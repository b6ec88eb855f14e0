// TERM, the two-word value naming a variable, a symbolic constant, an integer
// or the null constant, and the process-wide interning tables behind it.
// Terms never own anything and are copied by value; constants and integers
// hold dense indices that are stable for the whole run (entries are never
// removed, indices are handed out in order of first insertion).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qor {

enum TermKind : uint32_t {
    TERM_VARIABLE = 0, // value: the variable's number inside its statement
    TERM_CONSTANT = 1, // value: index into the CONSTANT_TABLE
    TERM_INTEGER = 2,  // value: index into the INTEGER_TABLE (not the integer)
    TERM_NULL = 3,     // value: 0
};

// Variable numbers a rule or constraint can use in grounding, whose sets of
// variables are 64-bit words. The reader allows 60 per statement; the object
// variables that the flattening of objects adds may use the rest.
inline constexpr uint32_t MAX_RULE_VARIABLES = 64;

struct TERM {
    uint32_t kind = TERM_NULL;
    uint32_t value = 0;

    static constexpr TERM variable(uint32_t number) { return {TERM_VARIABLE, number}; }
    static TERM constant(std::string_view name);
    static TERM integer(int32_t value);

    bool isVariable() const { return kind == TERM_VARIABLE; }
    bool isConstant() const { return kind == TERM_CONSTANT; }
    bool isInteger() const { return kind == TERM_INTEGER; }
    bool isNull() const { return kind == TERM_NULL; }
    int32_t integerValue() const; // only for integer terms

    friend bool operator==(TERM a, TERM b) { return a.kind == b.kind && a.value == b.value; }
};

// Total order of terms: variables < constants < integers < null; variables
// and constants by number (constants by first appearance), integers by value.
// Negative, zero or positive; only the sign carries meaning, so integer
// values are compared without forming their (overflowing) difference.
inline int compare(TERM a, TERM b);
// Argument lists: shorter lists first, then term by term.
int compare(std::span<const TERM> a, std::span<const TERM> b);

// Canonical text: "_<n>", the constant's name, the decimal integer, "NullConst".
void print(std::ostream& out, TERM term);
// The terms separated by "," without blanks.
void print(std::ostream& out, std::span<const TERM> terms);

// Symbolic constants, keyed by their text as written (quoted strings keep their quotes).
class CONSTANT_TABLE {
  public:
    uint32_t intern(std::string_view name);
    const std::string& name(uint32_t index) const { return *names_[index]; }
    // Index of `name`, or UINT32_MAX when it was never interned.
    uint32_t lookup(std::string_view name) const;
    uint32_t size() const { return static_cast<uint32_t>(names_.size()); }

  private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, uint32_t, Hash, std::equal_to<>> indices_;
    std::vector<const std::string*> names_; // index -> key inside indices_ (node-stable)
};

// Integers, keyed by their signed 32-bit value.
class INTEGER_TABLE {
  public:
    uint32_t intern(int32_t value);
    int32_t value(uint32_t index) const { return values_[index]; }
    uint32_t size() const { return static_cast<uint32_t>(values_.size()); }

  private:
    void grow();
    // Open-addressing index (linear probing, at most half full): the value's
    // bits in the high word, its index + 1 in the low word; 0 = empty. Reading
    // a million facts interns two million numbers, and a flat table keeps
    // that free of a node allocation and a pointer chase per lookup.
    std::vector<uint64_t> slots_;
    std::vector<int32_t> values_; // index -> value
};

extern CONSTANT_TABLE constantTable;
extern INTEGER_TABLE integerTable;

inline TERM TERM::constant(std::string_view name) {
    return {TERM_CONSTANT, constantTable.intern(name)};
}
inline TERM TERM::integer(int32_t v) {
    return {TERM_INTEGER, integerTable.intern(v)};
}
inline int32_t TERM::integerValue() const {
    return integerTable.value(value);
}

// Inline because sorting a large fact set calls it for every argument pair.
inline int compare(TERM a, TERM b) {
    if (a.kind != b.kind) return a.kind < b.kind ? -1 : 1;
    if (a.value == b.value || a.kind == TERM_NULL) return 0;
    if (a.kind == TERM_INTEGER)
        return integerTable.value(a.value) < integerTable.value(b.value) ? -1 : 1;
    return a.value < b.value ? -1 : 1;
}

// Writes the key of `term` used inside made-up predicate names ("$<index>",
// "#<value>", "_<n>" with variables renumbered through `variableOrder`, which
// collects the variables in order of first appearance; nothing for null).
void printTermKey(std::string& out, TERM term, std::vector<uint32_t>& variableOrder);

} // namespace qor
