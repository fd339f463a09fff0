#pragma once

#include <cstddef>

namespace kolbrix::formats {

// Asks the system to back a large block of memory with huge pages before the block is first
// written: a picture of many megapixels then costs a few dozen page faults instead of tens of
// thousands, which would otherwise take much of the time of reading it. Small blocks, and
// systems that do not offer huge pages, are left as they are.
void AdviseHugePages(void* block, size_t size);

}  // namespace kolbrix::formats
