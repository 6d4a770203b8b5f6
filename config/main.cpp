// Entry point of the settings tool: one dialog over the settings file beside the program.
#include <cstdio>

#include <QApplication>
#include <QScreen>

#include "app_icon.h"
#include "display_check.h"
#include "frm_main.h"

int main(int argc, char* argv[]) {
    if (const std::optional<std::string> reason = zarvo::config::MissingDisplay()) {
        std::fprintf(stderr, "%s: no display: %s\n", ZARVO_TOOL_NAME, reason->c_str());
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setWindowIcon(zarvo::config::AppIcon());

    zarvo::config::FrmMain window(QCoreApplication::applicationDirPath());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        window.move(screen->availableGeometry().center() - window.rect().center());
    }
    window.show();
    return QApplication::exec();
}
