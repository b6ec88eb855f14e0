// Multiplicative hash mixing shared by the open-addressing indices of the
// program and ground-program tables. Hash values only place entries in those
// indices; they never reach the output or the search order.
#pragma once

#include <cstdint>

namespace qor {

inline constexpr uint64_t HASH_SEED = 0x9E3779B97F4A7C15ull;

// Folds one 64-bit word into the running hash `h`.
inline uint64_t hashMix(uint64_t h, uint64_t word) {
    h ^= word;
    h *= 0xFF51AFD7ED558CCDull;
    return h ^ (h >> 29);
}

// Spreads the running hash over all bits and keeps 32 of them.
inline uint32_t hashFinish(uint64_t h) {
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return static_cast<uint32_t>(h);
}

} // namespace qor
