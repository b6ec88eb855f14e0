// PREDICATE_TABLE: every predicate of the run with its name, arity, kind and
// internal flag, under a dense index. The ten built-ins are registered first
// (indices 0 to 9). Entries are never removed; kinds only move from
// undetermined to a fixed kind, or from EDB to IDB.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qor {

enum PredicateKind : int32_t {
    PREDICATE_UNDETERMINED = 0,
    PREDICATE_EDB = 1,
    PREDICATE_IDB = 2,
    PREDICATE_BUILTIN = 3,
    PREDICATE_AGGREGATE = 4,
};

// Indices of the built-ins, fixed by their registration order.
enum BuiltinPredicate : uint32_t {
    BUILTIN_EQUAL = 0,         // "=="
    BUILTIN_UNEQUAL = 1,       // "!="
    BUILTIN_LESS = 2,          // "<"
    BUILTIN_GREATER = 3,       // ">"
    BUILTIN_LESS_EQUAL = 4,    // "<="
    BUILTIN_GREATER_EQUAL = 5, // ">="
    BUILTIN_INT = 6,           // "#int"
    BUILTIN_SUCC = 7,          // "#succ"
    BUILTIN_PLUS = 8,          // "+"
    BUILTIN_TIMES = 9,         // "*"
    BUILTIN_COUNT = 10,
};
inline bool isComparisonBuiltin(uint32_t predicate) {
    return predicate <= BUILTIN_GREATER_EQUAL;
}
inline bool isArithmeticBuiltin(uint32_t predicate) {
    return predicate > BUILTIN_GREATER_EQUAL && predicate < BUILTIN_COUNT;
}

class PREDICATE_TABLE {
  public:
    struct InternResult {
        uint32_t index;
        bool ok; // false on an arity clash or a clash of two fixed kinds
    };
    InternResult intern(std::string_view name, uint32_t arity, int32_t kind);
    // Index of `name`, or UINT32_MAX when there is no such predicate.
    uint32_t lookup(std::string_view name) const;
    // The complementary predicate ("-p" for p, p for "-p"), or UINT32_MAX
    // when it does not exist.
    uint32_t complementOf(uint32_t index) const;

    const std::string& name(uint32_t index) const { return *names_[index]; }
    int32_t kind(uint32_t index) const { return kinds_[index]; }
    void setKind(uint32_t index, int32_t kind) { kinds_[index] = kind; }
    uint32_t arity(uint32_t index) const { return arities_[index]; }
    // Objects add the object as a first argument, which raises the arity.
    void setArity(uint32_t index, uint32_t arity) { arities_[index] = arity; }
    // Gives predicate `index` the new, not yet used name `name`; the index,
    // kind, arity and internal flag stay.
    void rename(uint32_t index, std::string_view name);
    bool isInternal(uint32_t index) const { return internal_[index] != 0; }
    uint32_t size() const { return static_cast<uint32_t>(names_.size()); }

    // Registers the ten built-ins in their fixed order; called once, first.
    void registerBuiltins();

  private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, uint32_t, Hash, std::equal_to<>> indices_;
    std::vector<const std::string*> names_; // index -> key inside indices_
    std::vector<int32_t> kinds_;
    std::vector<uint32_t> arities_;
    std::vector<uint8_t> internal_;
};

extern PREDICATE_TABLE predicateTable;

// The internal-flag rule applied when a predicate is first interned.
bool isInternalPredicateName(std::string_view name, int32_t kind);

} // namespace qor
