/*
 * Supplies the read and write contexts the windows share, each built at the first call and kept
 * until the program ends. Their callbacks tie file handling to the desktop's beep and to a modal
 * question.
 */
#include "platform/WindowFileContexts.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "formats/core/Translation.h"
#include "platform/MessageDialogs.h"

namespace kolbrix::platform {

namespace {

// KOLBRIX_MAX_PIXELS, as --max-pixels takes it, or the default; a value it cannot read is told.
uint64_t PixelBufferLimitFromEnvironment() {
  const char* value = std::getenv("KOLBRIX_MAX_PIXELS");
  uint64_t bytes = formats::kDefaultPixelBufferLimit;
  // An unset or empty variable gives the default without a message.
  if (value && *value && !formats::ReadByteCount(value, bytes)) {
    std::fprintf(stderr, formats::Tr("kolbrix: KOLBRIX_MAX_PIXELS=%s ignored: not a number of bytes such as 2G\n"),
                 value);
    bytes = formats::kDefaultPixelBufferLimit;
  }
  return bytes;
}

}  // namespace

const formats::TReadContext& WindowReadContext() {
  // The environment is read only once, so a later change has no effect and a bad value is reported
  // once.
  static const formats::TReadContext context{.PixelBufferLimit = PixelBufferLimitFromEnvironment(),
                                             .PcxBeep = [] { QApplication::beep(); }};
  return context;
}

const formats::TWriteContext& WindowWriteContext() {
  static const formats::TWriteContext context{.TargaConvertQuestion = [](const std::string& question) {
    // Any answer but OK, closing the dialog included, gives false.
    return MessageDlgCentre(question, mtWarning, {mbOK, mbCancel}) == mrOk;
  }};
  return context;
}

}  // namespace kolbrix::platform
