#include "view/RandomInt.h"

namespace kolbrix::view {

namespace {
uint32_t state = 0;
}

uint32_t RandomInt(uint32_t n) {
  state = state * 134775813u + 1u;
  return static_cast<uint32_t>((static_cast<uint64_t>(state) * n) >> 32);
}

uint32_t RandomState() { return state; }
void SetRandomState(uint32_t value) { state = value; }

}  // namespace kolbrix::view
