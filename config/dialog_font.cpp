// The Tahoma face of the dialog's captions, taken from the free copy that Wine ships.
#include "dialog_font.h"

#include <QFile>
#include <QFontDatabase>

namespace zarvo::config {
namespace {

// fonts-wine keeps its faces outside fontconfig's folders, so the face is loaded by path. Only the
// regular face: Wine's tahomabd.ttf has regular-weight outlines (only its bitmap strikes are bold),
// whereas with no bold face of its own the regular outlines are emboldened, as the game does.
constexpr const char* TahomaFile = "/usr/share/wine/fonts/tahoma.ttf";
const QString Tahoma = QStringLiteral("Tahoma");
const QString Fallback = QStringLiteral("DejaVu Sans");

QString FindTahoma() {
    const QString path = QString::fromLatin1(TahomaFile);
    const int id = QFile::exists(path) ? QFontDatabase::addApplicationFont(path) : -1;
    const bool loaded = id >= 0 && QFontDatabase::applicationFontFamilies(id).contains(Tahoma);
    return loaded || QFontDatabase::hasFamily(Tahoma) ? Tahoma : Fallback;
}

}  // namespace

QString TahomaFamily() {
    static const QString family = FindTahoma();
    return family;
}

QFont CaptionFont(bool bold) {
    QFont font(TahomaFamily());
    font.setPointSizeF(8.25);
    font.setBold(bold);
    return font;
}

}  // namespace zarvo::config
