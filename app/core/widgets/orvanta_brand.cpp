#include "core/widgets/orvanta_brand.h"

#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QPixmap>

#include <cmath>

namespace orvanta {

namespace {

const QString kMarkImage = QStringLiteral("orvanta_icon_small.png");

// Decoded once, from any thread: a thread that decodes the image ahead of the first screen makes
// the screen's first paint wait for it instead of decoding it again.
QImage decodedImage(const QString& name) {
  static QMutex mutex;
  static QHash<QString, QImage> images;
  QMutexLocker lock(&mutex);
  auto it = images.find(name);
  if (it == images.end()) {
    // Read as the PNG it is: left to guess, the reader would first load every image format
    // plugin to ask whether it reads PNG, on the way to the first screen.
    QImageReader reader(QStringLiteral(":/assets/brand/") + name, "png");
    reader.setAutoDetectImageFormat(false);
    it = images.insert(name, reader.read());
  }
  return *it;
}

// The user-interface thread's pixmaps of the decoded images.
const QPixmap& brandImage(const QString& name) {
  static QHash<QString, QPixmap> cache;
  auto it = cache.find(name);
  if (it == cache.end()) it = cache.insert(name, QPixmap::fromImage(decodedImage(name)));
  return *it;
}

}  // namespace

void preloadBrandMark() { (void)decodedImage(kMarkImage); }

OrvantaMark::OrvantaMark(int size, QWidget* parent) : QWidget(parent) {
  setFixedSize(size, size);
  setAccessibleName(QString());
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void OrvantaMark::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawPixmap(rect(), brandImage(kMarkImage));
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
