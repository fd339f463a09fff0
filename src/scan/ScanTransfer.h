#pragma once

#include "scan/ProgressDialog.h"
#include "scan/SaneLibrary.h"
#include "scan/ScanPicture.h"

namespace kolbrix::scan {

enum class TTransferResult { Picture, NoDocument, Failed, Cancelled };

// Reads the next picture of the device into picture: starts the device for each of the
// picture's frames and reads every frame to its end, telling progress how far it is and
// stopping when the user cancels, once the started frame has given its first bytes. A failed or
// cancelled transfer cancels the device. Runs on a
// thread of its own; the device must not be used elsewhere meanwhile.
TTransferResult TransferPicture(scan::TSaneDevice& device, TScanPicture& picture, scan::TProgress& progress);

}  // namespace kolbrix::scan
