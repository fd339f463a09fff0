#include "formats/core/HugePages.h"

#include <sys/mman.h>

#include <cstdint>

namespace kolbrix::formats {

namespace {
constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
}

void AdviseHugePages(void* block, size_t size) {
  // only whole huge pages inside the block can be backed by one
  const uintptr_t start = (reinterpret_cast<uintptr_t>(block) + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + size) & ~(kHugePage - 1);
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

}  // namespace kolbrix::formats
