#pragma once

#include <string>

namespace kolbrix::app {

// Copies a file byte for byte to target, replacing a file of that name only once the copy is
// complete. Raises when the copy fails; what was at target then stays as it was.
void CopyFileReplacing(const std::string& source, const std::string& target);

}  // namespace kolbrix::app
