#pragma once

namespace kolbrix::formats {

// Registers every format unit's extensions and clipboard formats, in the program's one order.
// Safe to call more than once.
void RegisterFileFormats();

}  // namespace kolbrix::formats
