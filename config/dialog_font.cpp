// The Tahoma face of the dialog's captions, taken from the free copy that Wine ships.
#include "dialog_font.h"

#include <QFile>
#include <QFontDatabase>
#include <QStringList>

namespace zarvo::config {
namespace {

// fonts-wine keeps its faces outside fontconfig's folders, so they are loaded by path.
constexpr const char* kWineFontFolder = "/usr/share/wine/fonts/";
constexpr const char* kTahomaFiles[] = {"tahoma.ttf", "tahomabd.ttf"};
const QString kTahoma = QStringLiteral("Tahoma");
const QString kFallback = QStringLiteral("DejaVu Sans");

QString FindTahoma() {
  bool loaded = false;
  for (const char* name : kTahomaFiles) {
    const QString path = QString::fromLatin1(kWineFontFolder) + QString::fromLatin1(name);
    if (!QFile::exists(path)) {
      continue;
    }
    const int id = QFontDatabase::addApplicationFont(path);
    loaded = loaded || (id >= 0 && QFontDatabase::applicationFontFamilies(id).contains(kTahoma));
  }
  return loaded || QFontDatabase::hasFamily(kTahoma) ? kTahoma : kFallback;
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
