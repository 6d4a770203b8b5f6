// The settings tool's window icon: the application icon of the icon theme, drawn by the same code.
#include "app_icon.h"

#include <QImage>
#include <QPixmap>

#include "icon.h"

namespace zarvo::config {

QIcon AppIcon() {
    QIcon icon;
    for (const int size : {16, 32, 48, 64}) {
        const spritegen::RgbaImage drawn = spritegen::DrawIcon(size);
        const QImage image(drawn.rgba.data(), drawn.width, drawn.height, drawn.width * 4, QImage::Format_RGBA8888);
        icon.addPixmap(QPixmap::fromImage(image.copy()));  // the copy owns its pixels; `drawn` goes away
    }
    return icon;
}

}  // namespace zarvo::config
