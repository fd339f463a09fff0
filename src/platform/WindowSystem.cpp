#include "platform/WindowSystem.h"

#include <cstdlib>

#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#include <QGuiApplication>

namespace kolbrix::platform {

void FlushWindowSystem() {
  const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x11) {
    if (qGuiApp) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return;
  }
  xcb_connection_t* connection = x11->connection();
  // A round trip: once it is answered, the server has handled every request before it.
  std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

}  // namespace kolbrix::platform
