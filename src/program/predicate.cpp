/*
 * Maps predicate names to dense indices and keeps per-predicate data in parallel vectors addressed
 * by that index. Interning either checks an existing entry against the requested arity and kind or
 * appends a new one. Lookup, complement search and renaming go through the same name map.
 */
#include "program/predicate.hpp"

#include <utility>

namespace qor {

PREDICATE_TABLE predicateTable;

bool isInternalPredicateName(std::string_view name, int32_t kind) {
    // Tested before the kind, so this prefix marks even a built-in as internal; "#int" and "#succ"
    // leave at the next test, before the "#" prefix can match.
    if (name.starts_with("magic#")) return true;
    if (kind == PREDICATE_BUILTIN) return false;
    return name.starts_with("\"_") || name.starts_with("aux#") || name.starts_with("#") ||
           name.starts_with("__");
}

PREDICATE_TABLE::InternResult PREDICATE_TABLE::intern(std::string_view name, uint32_t arity,
                                                      int32_t kind) {
    if (auto found = indices_.find(name); found != indices_.end()) {
        const uint32_t index = found->second;
        // Arity is compared first, so a clash returns the existing index and leaves its kind
        // unchanged.
        if (arities_[index] != arity) return {index, false};
        if (kind == PREDICATE_UNDETERMINED || kind == kinds_[index]) return {index, true};
        if (kinds_[index] == PREDICATE_UNDETERMINED) {
            kinds_[index] = kind;
            return {index, true};
        }
        return {index, false};
    }
    const auto index = static_cast<uint32_t>(names_.size());
    auto inserted = indices_.emplace(std::string(name), index).first;
    // Map keys keep their addresses across a rehash, so this pointer stays valid as the table
    // grows.
    names_.push_back(&inserted->first);
    arities_.push_back(arity);
    kinds_.push_back(kind);
    internal_.push_back(isInternalPredicateName(name, kind) ? 1 : 0);
    return {index, true};
}

uint32_t PREDICATE_TABLE::lookup(std::string_view name) const {
    auto found = indices_.find(name);
    return found == indices_.end() ? UINT32_MAX : found->second;
}

uint32_t PREDICATE_TABLE::complementOf(uint32_t index) const {
    const std::string& name = *names_[index];
    if (name.starts_with('-')) return lookup(std::string_view(name).substr(1));
    return lookup("-" + name);
}

void PREDICATE_TABLE::rename(uint32_t index, std::string_view name) {
    // Moving the node keeps the key's address, which names_ refers to.
    auto node = indices_.extract(*names_[index]);
    node.key() = std::string(name);
    names_[index] = &indices_.insert(std::move(node)).position->first;
}

// Indices come from the table size, so the table must be empty here for "==" to get 0 and "*" to
// get 9.
void PREDICATE_TABLE::registerBuiltins() {
    static constexpr std::pair<std::string_view, uint32_t> builtins[BUILTIN_COUNT] = {
        {"==", 2}, {"!=", 2},   {"<", 2},     {">", 2}, {"<=", 2},
        {">=", 2}, {"#int", 1}, {"#succ", 2}, {"+", 3}, {"*", 3},
    };
    for (auto [name, arity] : builtins)
        intern(name, arity, PREDICATE_BUILTIN);
}

} // namespace qor
