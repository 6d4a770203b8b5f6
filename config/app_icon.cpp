// The settings tool's window icon: the application icon of the icon theme, drawn by the same code.
#include "app_icon.h"

#include <QImage>
#include <QPixmap>

#include "art/app_icon_art.h"

namespace zarvo::config {

QIcon AppIcon() {
    QIcon icon;
    for (const int size : {16, 32, 48, 64}) {
        const art::RgbaImage drawn = art::DrawIcon(size);
        const QImage image(drawn.Rgba.data(), drawn.Width, drawn.Height, drawn.Width * 4, QImage::Format_RGBA8888);
        icon.addPixmap(QPixmap::fromImage(image.copy()));  // the copy owns its pixels; `drawn` goes away
    }
    return icon;
}

}  // namespace zarvo::config
