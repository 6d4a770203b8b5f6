#include "tool_window.h"

#include <QGuiApplication>

namespace zarvo::config {

void MakeToolWindow(QWidget& window) {
    // Qt leaves tool windows out of quitting; each dialog is the whole program.
    window.setAttribute(Qt::WA_QuitOnClose);
    // Window managers such as openbox offer minimise to every utility window whatever the Motif hints say, and
    // leave it out for a toolbar; the utility type stays listed after it for the others. Qt sets the type only
    // on a window that exists, so the X window is made now, before it is first shown.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    window.winId();
    window.setAttribute(Qt::WA_X11NetWmWindowTypeToolBar);
}

}  // namespace zarvo::config
