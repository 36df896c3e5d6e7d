#include "core/widgets/orvanta_brand.h"

#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>

#include <cmath>

namespace orvanta {

namespace {
const QPixmap& brandImage(const QString& name) {
  static QHash<QString, QPixmap> cache;
  auto it = cache.find(name);
  if (it == cache.end()) {
    // Read as the PNG it is: left to guess, the reader would first load every image format
    // plugin to ask whether it reads PNG, on the way to the first screen.
    QImageReader reader(QStringLiteral(":/assets/brand/") + name, "png");
    reader.setAutoDetectImageFormat(false);
    it = cache.insert(name, QPixmap::fromImage(reader.read()));
  }
  return *it;
}
}  // namespace

OrvantaMark::OrvantaMark(int size, QWidget* parent) : QWidget(parent) {
  setFixedSize(size, size);
  setAccessibleName(QString());
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void OrvantaMark::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawPixmap(rect(), brandImage(QStringLiteral("orvanta_icon_small.png")));
}

OrvantaLogo::OrvantaLogo(int width, QWidget* parent) : QWidget(parent) {
  setFixedSize(width, static_cast<int>(std::lround(width * 1.04)));
  setAccessibleName(QStringLiteral("Orvanta"));
}

void OrvantaLogo::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawPixmap(rect(), brandImage(QStringLiteral("orvanta_lockup.png")));
}

}  // namespace orvanta
