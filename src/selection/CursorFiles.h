#pragma once

#include <optional>

#include <QCursor>
#include <QString>

namespace kolbrix::selection {

// The cursor of a Windows cursor file (.cur), with its hotspot; none when the file cannot be read
// as one.
std::optional<QCursor> LoadCursorFile(const QString& fileName);

}  // namespace kolbrix::selection
