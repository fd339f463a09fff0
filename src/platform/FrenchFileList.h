#pragma once

class QFileDialog;

namespace kolbrix::platform {

// Makes a file dialog list its files in French whatever the user's locale (sizes, types, dates),
// with columns wide enough to read them.
void ListFilesInFrench(QFileDialog& dialog);

}  // namespace kolbrix::platform
