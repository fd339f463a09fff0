#include "platform/WindowFileContexts.h"

#include <QApplication>

#include "platform/MessageDialogs.h"

namespace kolbrix::platform {

const formats::TReadContext& WindowReadContext() {
  static const formats::TReadContext context{.PcxBeep = [] { QApplication::beep(); }};
  return context;
}

const formats::TWriteContext& WindowWriteContext() {
  static const formats::TWriteContext context{.TargaConvertQuestion = [](const std::string& question) {
    return MessageDlgCentre(question, mtWarning, {mbOK, mbCancel}) == mrOk;
  }};
  return context;
}

}  // namespace kolbrix::platform
