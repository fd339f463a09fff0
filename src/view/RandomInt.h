#pragma once

#include <cstdint>

namespace kolbrix::view {

// The program's one pseudo-random generator: a 32-bit linear congruential state that is 0 when
// the program starts and is never reseeded, so every noise pattern is the same on every run.
// Returns a value in 0 ... n - 1 (0 when n is 0); every call advances the state.
uint32_t RandomInt(uint32_t n);

// The bound the effects use for a signed amount: a negative amount draws as 0 (no noise, but
// the generator still advances).
inline uint32_t RandomBound(int64_t amount) { return amount > 0 ? static_cast<uint32_t>(amount) : 0; }

// The generator's state (of the calling thread), for tests that replay a sequence and for the
// converter, which starts every file from state 0 as a run of its own would.
uint32_t RandomState();
void SetRandomState(uint32_t state);

}  // namespace kolbrix::view
