#include "view/RandomInt.h"

namespace kolbrix::view {

namespace {
// One state per thread, so that the converter's workers never share one; the program itself
// draws only on its GUI thread.
thread_local uint32_t state = 0;
}  // namespace

uint32_t RandomInt(uint32_t n) {
  state = state * 134775813u + 1u;
  return static_cast<uint32_t>((static_cast<uint64_t>(state) * n) >> 32);
}

uint32_t RandomState() { return state; }
void SetRandomState(uint32_t value) { state = value; }

}  // namespace kolbrix::view
