// Entry point of the settings tool: the settings dialog, or with --controls the controls dialog.
#include <cstdio>
#include <iostream>
#include <memory>

#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QStringList>

#include "app_icon.h"
#include "common/install_paths.h"
#include "common/unfinished_save.h"
#include "display_check.h"
#include "frm_controls.h"
#include "frm_main.h"

namespace {

void Centre(QWidget& window) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        window.move(screen->availableGeometry().center() - window.rect().center());
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    zarvo::config::DisplayCheck display;
    if (const std::optional<std::string> reason = display.MissingDisplay()) {
        std::fprintf(stderr, "%s: no display: %s\n", ZARVO_TOOL_NAME, reason->c_str());
        return 1;
    }
    if (!display.Platform().empty()) {
        qputenv("QT_QPA_PLATFORM", QByteArray::fromStdString(display.Platform()));
    }
    QApplication app(argc, argv);
    QApplication::setWindowIcon(zarvo::config::AppIcon());

    // What is left once Qt has taken its own options.
    bool controls = false;
    for (const QString& arg : QCoreApplication::arguments().mid(1)) {
        if (arg != QStringLiteral("--controls")) {
            std::fprintf(stderr, "%s: unknown option %s\nusage: %s [--controls]\n", ZARVO_TOOL_NAME,
                         arg.toLocal8Bit().constData(), ZARVO_TOOL_NAME);
            return 2;
        }
        controls = true;
    }

    // A save cut off by a crash is undone, and its temporary files go, before anything reads the settings.
    const QByteArray folder = QFile::encodeName(QCoreApplication::applicationDirPath());
    zarvo::RestoreUnfinishedSaves(zarvo::DecideInstallPaths(zarvo::SystemPathInputs(folder.toStdString())), std::cerr,
                                  ZARVO_TOOL_NAME);

    std::unique_ptr<QWidget> window;
    if (controls) {
        window = std::make_unique<zarvo::config::FrmControls>(QCoreApplication::applicationDirPath());
    } else {
        window = std::make_unique<zarvo::config::FrmMain>(QCoreApplication::applicationDirPath());
    }
    Centre(*window);
    window->show();
    return QApplication::exec();
}
