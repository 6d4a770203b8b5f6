// The settings tool's window icon, drawn in code.
#include "app_icon.h"

#include <QPainter>
#include <QPixmap>

namespace zarvo::config {
namespace {

QPixmap DrawIcon(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal unit = size / 16.0;
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::black);
  painter.drawRoundedRect(QRectF(0, 0, size, size), 2 * unit, 2 * unit);
  painter.setBrush(QColor(0, 200, 0));
  painter.drawEllipse(QRectF(1.5 * unit, 7.5 * unit, 7 * unit, 7 * unit));
  painter.setBrush(QColor(40, 90, 255));
  painter.drawEllipse(QRectF(7.5 * unit, 1.5 * unit, 7 * unit, 7 * unit));
  painter.setPen(QPen(QColor(230, 230, 230), unit));
  painter.setBrush(Qt::NoBrush);
  painter.drawArc(QRectF(3 * unit, 3 * unit, 10 * unit, 10 * unit), 30 * 16, 30 * 16);
  return pixmap;
}

}  // namespace

QIcon AppIcon() {
  QIcon icon;
  for (const int size : {16, 32, 48}) {
    icon.addPixmap(DrawIcon(size));
  }
  return icon;
}

}  // namespace zarvo::config
