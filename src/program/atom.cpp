/*
 * Stores an atom as a predicate number and one owned pointer, and lets it be copied, moved,
 * ordered, hashed and printed. The pointer leads either to a block of argument terms or to an
 * aggregate record; aggregateRecord_ says which, so copying and freeing must go by that flag. An
 * atom built from a name enters it in the predicate table, which later supplies its name and kind.
 */
#include "program/atom.hpp"

#include "driver/report.hpp"
#include "program/aggregate.hpp"
#include "program/hash.hpp"
#include "program/predicate.hpp"

#include <cstring>
#include <iostream>
#include <new>
#include <string>

namespace qor {

namespace {

// One allocation per atom: the first TERM's kind word holds the argument
// count, the arguments follow.
TERM* newTermBlock(std::span<const TERM> args) {
    // Without arguments there is no block, so readers test data_ for null first. With three, the
    // block is four TERMs long and block[0].kind is 3.
    if (args.empty()) return nullptr;
    auto* block = static_cast<TERM*>(::operator new(sizeof(TERM) * (args.size() + 1)));
    block[0] = {static_cast<uint32_t>(args.size()), 0};
    std::memcpy(block + 1, args.data(), sizeof(TERM) * args.size());
    return block;
}

// The arguments of an ordinary atom's block.
std::span<const TERM> termsOf(const void* data) {
    if (!data) return {};
    const auto* block = static_cast<const TERM*>(data);
    return {block + 1, block[0].kind};
}

uint32_t internOrExit(std::string_view name, uint32_t arity, int32_t kind) {
    auto [index, ok] = predicateTable.intern(name, arity, kind);
    if (ok) return index;
    const uint32_t storedArity = predicateTable.arity(index);
    // A name used with two arities, say p with 2 arguments and later with 3, is an input error and
    // gets the message below; a refusal at equal arity has no such cause.
    if (storedArity == arity) internalError("ATOM constructor");
    std::cout.flush();
    std::cerr << name << ", first used with arity " << storedArity << ", now seen with arity "
              << arity << ".\n";
    exitNow(1);
}

} // namespace

ATOM::ATOM(std::string_view name, std::span<const TERM> args, int32_t kind)
    : predicate_(internOrExit(name, static_cast<uint32_t>(args.size()), kind)),
      data_(newTermBlock(args)) {}

// The number of arguments is not checked against the predicate's arity here, so the caller must
// pass the right one.
ATOM::ATOM(uint32_t predicate, std::span<const TERM> args)
    : predicate_(predicate), data_(newTermBlock(args)) {}

// Takes ownership of record, which must come from new because release() deletes it.
ATOM::ATOM(std::string_view functionName, AGGREGATE_ATOM* record)
    : predicate_(internOrExit(functionName, 0, PREDICATE_AGGREGATE)), aggregateRecord_(true),
      data_(record) {}

ATOM::ATOM(const ATOM& other)
    : predicate_(other.predicate_), aggregateRecord_(other.aggregateRecord_) {
    if (!other.data_) return;
    if (aggregateRecord_) {
        data_ = new AGGREGATE_ATOM(other.aggregate());
    } else {
        data_ = newTermBlock(other.arguments());
    }
}

ATOM::ATOM(ATOM&& other) noexcept
    : predicate_(other.predicate_), aggregateRecord_(other.aggregateRecord_), data_(other.data_) {
    // Otherwise both atoms would free the same data; the source stays valid to destroy or assign.
    other.data_ = nullptr;
}

ATOM& ATOM::operator=(const ATOM& other) {
    if (this != &other) {
        // Copying first leaves this atom unchanged if an allocation throws; after the swaps, copy
        // frees the old data.
        ATOM copy(other);
        std::swap(predicate_, copy.predicate_);
        std::swap(aggregateRecord_, copy.aggregateRecord_);
        std::swap(data_, copy.data_);
    }
    return *this;
}

ATOM& ATOM::operator=(ATOM&& other) noexcept {
    // Without this test a self-move would free the atom's own data and leave it with none.
    if (this != &other) {
        release();
        predicate_ = other.predicate_;
        aggregateRecord_ = other.aggregateRecord_;
        data_ = other.data_;
        other.data_ = nullptr;
    }
    return *this;
}

ATOM::~ATOM() {
    release();
}

void ATOM::release() {
    if (!data_) return;
    if (aggregateRecord_) {
        delete static_cast<AGGREGATE_ATOM*>(data_);
    } else {
        ::operator delete(data_);
    }
    data_ = nullptr;
}

bool ATOM::isAggregate() const {
    return predicateTable.kind(predicate_) == PREDICATE_AGGREGATE;
}

std::span<const TERM> ATOM::arguments() const {
    if (!data_ || aggregateRecord_) return {};
    return termsOf(data_);
}

std::span<TERM> ATOM::arguments() {
    if (!data_ || aggregateRecord_) return {};
    auto* block = static_cast<TERM*>(data_);
    return {block + 1, block[0].kind};
}

bool ATOM::isPropositional() const {
    return !isAggregate() && arguments().empty();
}

bool ATOM::isGround() const {
    if (!data_) return true;
    if (!isAggregate()) {
        for (TERM term : arguments()) {
            if (term.isVariable()) return false;
        }
        return true;
    }
    const AGGREGATE_ATOM& record = aggregate();
    if (record.lowerGuard.isVariable() || record.upperGuard.isVariable()) return false;
    // A function held by index is shared between ground atoms, so its contents are not searched.
    if (!record.function) return true;
    // Variables local to the aggregate count too, so #count{X : p(X)} is not ground even between
    // integer guards.
    for (TERM term : record.function->variables) {
        if (term.isVariable()) return false;
    }
    for (const LITERAL& literal : record.function->conjunction) {
        if (!literal.atom.isGround()) return false;
    }
    return true;
}

int ATOM::compare(const ATOM& other) const {
    if (predicate_ != other.predicate_) return predicate_ < other.predicate_ ? -1 : 1;
    if (isAggregate()) {
        if (data_ && other.data_) return aggregate().compare(other.aggregate());
        return (data_ != nullptr) - (other.data_ != nullptr);
    }
    return qor::compare(termsOf(data_), termsOf(other.data_));
}

size_t ATOM::hash() const {
    // Multiplicative mixing of the predicate and the argument words; equal
    // ground terms have equal words because constants and integers are interned.
    uint64_t h = (predicate_ + 1) * HASH_SEED;
    // Aggregate atoms hash by predicate alone, so those with the same function name collide and
    // compare() has to tell them apart.
    if (!data_ || isAggregate()) return static_cast<size_t>(h ^ (h >> 32));
    // The kind fills the upper half of the word and the value the lower: kind 1 with value 5 gives
    // 4294967301. Widening must come first, as shifting a 32-bit number by 32 is undefined.
    for (TERM term : arguments())
        h = hashMix(h, (uint64_t{term.kind} << 32) | term.value);
    return static_cast<size_t>(h ^ (h >> 32));
}

void ATOM::print(std::ostream& out) const {
    // An aggregate atom without a record falls through and prints as its bare name.
    if (data_ && isAggregate()) {
        aggregate().print(out, predicate_);
        return;
    }
    const std::string& name = predicateTable.name(predicate_);
    auto args = arguments();
    // Comparisons print infix ("X < Y"), as they are usually written; the
    // reader accepts both forms.
    if (isComparisonBuiltin(predicate_) && args.size() == 2 &&
        predicateTable.kind(predicate_) == PREDICATE_BUILTIN) {
        qor::print(out, args[0]);
        out.put(' ');
        out.write(name.data(), static_cast<std::streamsize>(name.size()));
        out.put(' ');
        qor::print(out, args[1]);
        return;
    }
    out.write(name.data(), static_cast<std::streamsize>(name.size()));
    if (args.empty()) return;
    out.put('(');
    qor::print(out, args);
    out.put(')');
}

std::ostream& operator<<(std::ostream& out, const ATOM& atom) {
    atom.print(out);
    return out;
}

void LITERAL::print(std::ostream& out) const {
    if (negative) out << "not ";
    atom.print(out);
}

std::ostream& operator<<(std::ostream& out, const LITERAL& literal) {
    literal.print(out);
    return out;
}

} // namespace qor
