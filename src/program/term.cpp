/*
 * Interns symbolic constants and integers into dense indices, and orders and prints the terms that
 * carry them. Both tables look a value up first and append only when it is new, so equal inputs
 * yield equal indices and terms can be tested for equality by kind and index alone. Printing reads
 * the same process-wide tables to turn an index back into text.
 */
#include "program/term.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <ostream>

namespace qor {

CONSTANT_TABLE constantTable;
INTEGER_TABLE integerTable;

uint32_t CONSTANT_TABLE::intern(std::string_view name) {
    if (auto found = indices_.find(name); found != indices_.end()) return found->second;
    const auto index = static_cast<uint32_t>(names_.size());
    // Map nodes stay put on rehash, so the key pointer kept in names_ remains valid. A string is
    // built only for a new name.
    auto inserted = indices_.emplace(std::string(name), index).first;
    names_.push_back(&inserted->first);
    return index;
}

uint32_t CONSTANT_TABLE::lookup(std::string_view name) const {
    auto found = indices_.find(name);
    return found == indices_.end() ? UINT32_MAX : found->second;
}

namespace {

// Fibonacci hashing: the top bits of the product spread runs of consecutive
// numbers evenly over a table of `size` (a power of two) slots.
size_t integerSlot(uint32_t bits, size_t size) {
    // With 64 slots the shift is 58, leaving six bits, a slot from 0 to 63. A size of 1 would
    // shift by 64, which is undefined; grow() starts at 64.
    return static_cast<size_t>((uint64_t{bits} * 0x9E3779B97F4A7C15ull) >>
                               (64 - std::countr_zero(size)));
}

} // namespace

uint32_t INTEGER_TABLE::intern(int32_t value) {
    // Growing before the probe guarantees an empty slot, without which the loop might never end.
    // With 64 slots and 32 values stored, 2 * 33 > 64 doubles the table, even if the value turns
    // out to be known.
    if (2 * (values_.size() + 1) > slots_.size()) grow();
    const auto bits = static_cast<uint32_t>(value);
    const size_t mask = slots_.size() - 1;
    for (size_t slot = integerSlot(bits, slots_.size());; slot = (slot + 1) & mask) {
        const uint64_t entry = slots_[slot];
        if (entry == 0) {
            const auto index = static_cast<uint32_t>(values_.size());
            values_.push_back(value);
            // Adding 1 keeps the entry for value 0 at index 0 distinct from an empty slot.
            slots_[slot] = (uint64_t{bits} << 32) | (index + 1);
            return index;
        }
        if ((entry >> 32) == bits) return static_cast<uint32_t>(entry) - 1;
    }
}

void INTEGER_TABLE::grow() {
    std::vector<uint64_t> old(std::max<size_t>(64, 2 * slots_.size()), 0);
    old.swap(slots_);
    const size_t mask = slots_.size() - 1;
    // A slot depends on the table size, so entries are placed afresh. They are distinct, so none
    // are compared, and the indices they carry stay unchanged.
    for (uint64_t entry : old) {
        if (entry == 0) continue;
        size_t slot = integerSlot(static_cast<uint32_t>(entry >> 32), slots_.size());
        while (slots_[slot] != 0)
            slot = (slot + 1) & mask;
        slots_[slot] = entry;
    }
}

int compare(std::span<const TERM> a, std::span<const TERM> b) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    for (size_t i = 0; i < a.size(); ++i) {
        if (int difference = compare(a[i], b[i])) return difference;
    }
    return 0;
}

namespace {

// Decimal text without going through the stream's locale machinery; printing
// a million facts writes two million numbers.
template <typename Integer> void writeDecimal(std::ostream& out, Integer value) {
    char buffer[24];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out.write(buffer, end - buffer);
}

template <typename Integer> void appendDecimal(std::string& out, Integer value) {
    char buffer[24];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out.append(buffer, end);
}

} // namespace

void print(std::ostream& out, TERM term) {
    switch (term.kind) {
    case TERM_VARIABLE:
        out.put('_');
        writeDecimal(out, term.value);
        break;
    case TERM_CONSTANT: {
        const std::string& name = constantTable.name(term.value);
        out.write(name.data(), static_cast<std::streamsize>(name.size()));
        break;
    }
    case TERM_INTEGER:
        writeDecimal(out, integerTable.value(term.value));
        break;
    default:
        out << "NullConst";
        break;
    }
}

void print(std::ostream& out, std::span<const TERM> terms) {
    for (size_t i = 0; i < terms.size(); ++i) {
        if (i > 0) out.put(',');
        print(out, terms[i]);
    }
}

void printTermKey(std::string& out, TERM term, std::vector<uint32_t>& variableOrder) {
    switch (term.kind) {
    case TERM_VARIABLE: {
        auto position = std::find(variableOrder.begin(), variableOrder.end(), term.value);
        // Variables 7, 3, 7 starting from an empty variableOrder give _0, _1, _0. The iterator is
        // taken again because push_back may reallocate.
        if (position == variableOrder.end()) {
            variableOrder.push_back(term.value);
            position = variableOrder.end() - 1;
        }
        out += '_';
        appendDecimal(out, static_cast<size_t>(position - variableOrder.begin()));
        break;
    }
    case TERM_CONSTANT:
        out += '$';
        appendDecimal(out, term.value);
        break;
    case TERM_INTEGER:
        out += '#';
        appendDecimal(out, integerTable.value(term.value));
        break;
    default:
        break;
    }
}

} // namespace qor
