// The frame both dialogs ask for: a title bar with a close box, no minimise or maximise, one fixed size.
#pragma once

#include <QWidget>

namespace zarvo::config {

inline constexpr Qt::WindowFlags ToolWindowFlags =
    Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

// Call in the constructor, before the window is first shown.
void MakeToolWindow(QWidget& window);

}  // namespace zarvo::config
