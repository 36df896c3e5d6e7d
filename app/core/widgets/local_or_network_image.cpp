/*
 * Loads a picture from disk or the web and paints it cropped to its box, or paints an icon while
 * there is none. A new source drops the old picture and any running download first; local files
 * are then decoded at once, while web pictures arrive later through the reply's finished handler.
 * Both ways end in the same decode step, a repaint and loaded(). The store provider and the
 * network manager are shared by all instances.
 */
#include "core/widgets/local_or_network_image.h"

#include "core/media/managed_media_store.h"
#include "core/theme/app_colors.h"
#include "core/widgets/compact_card.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

namespace orvanta {

namespace {

// One slot shared by the setter and the readers; as a function static it exists from its first
// use, whatever the order of static initialisation.
std::function<const ManagedMediaStore*()>& storeProvider() {
  static std::function<const ManagedMediaStore*()> provider;
  return provider;
}

const ManagedMediaStore& currentStore() {
  if (storeProvider()) {
    // The provider is asked at each lookup, so a store installed later is picked up; no provider
    // or a null answer leads to the fallback.
    if (const ManagedMediaStore* store = storeProvider()()) return *store;
  }
  static const ManagedMediaStore fallback;
  return fallback;
}

// One manager for all pictures, created on the first download and never deleted, so no widget's
// end can take it away from another's request.
QNetworkAccessManager& network() {
  static QNetworkAccessManager* manager = new QNetworkAccessManager();
  return *manager;
}

}  // namespace

LocalOrNetworkImage::LocalOrNetworkImage(std::optional<QString> source, AppIcon placeholderIcon, int iconSize,
                                         std::optional<int> decodeSize, QWidget* parent)
    : QWidget(parent), placeholderIcon_(placeholderIcon), iconSize_(iconSize), decodeSize_(decodeSize) {
  setSource(std::move(source));
}

LocalOrNetworkImage::~LocalOrNetworkImage() {
  // The finished handler takes `this`, so the transfer is stopped here, while the members it reads
  // still exist.
  if (reply_) reply_->abort();
}

void LocalOrNetworkImage::setStoreProvider(std::function<const ManagedMediaStore*()> provider) {
  storeProvider() = std::move(provider);
}

void LocalOrNetworkImage::setCornerRadius(qreal radius) {
  radius_ = radius;
  update();
}

void LocalOrNetworkImage::setSource(std::optional<QString> source) {
  if (source) source = source->trimmed();
  // A managed reference resolves again only when it changes.
  if (source == source_ && !source_.value_or(QString()).isEmpty()) return;
  source_ = std::move(source);
  load();
}

QImage LocalOrNetworkImage::decode(QIODevice* device, std::optional<int> decodeSize) {
  QImageReader reader(device);
  if (decodeSize && *decodeSize > 0) {
    const QSize full = reader.size();
    // Both sides must exceed the limit, so a picture is never enlarged. At decode size 80,
    // 1200x800 gives factor 0.1 and is read as 120x80, while 1200x60 is read in full.
    if (full.isValid() && full.width() > *decodeSize && full.height() > *decodeSize) {
      // Keep the shorter side at the decode size so the cover fit still fills the box.
      const qreal factor = static_cast<qreal>(*decodeSize) / qMin(full.width(), full.height());
      reader.setScaledSize(QSize(qMax(1, qRound(full.width() * factor)), qMax(1, qRound(full.height() * factor))));
    }
  }
  return reader.read();
}

bool LocalOrNetworkImage::isNetworkSource(const QString& source) {
  if (ManagedMediaStore::isManagedReference(source)) return false;
  const QString scheme = QUrl(source).scheme().toLower();
  return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

QImage LocalOrNetworkImage::loadLocal(const QString& source, std::optional<int> decodeSize) {
  const QString text = source.trimmed();
  if (text.isEmpty() || isNetworkSource(text)) return {};
  QString path;
  if (ManagedMediaStore::isManagedReference(text)) {
    const auto resolved = currentStore().resolveManagedReference(text);
    if (!resolved) return {};
    path = *resolved;
  } else {
    const QUrl url(text);
    // Only the "file" scheme is converted. Other text is used as a path unchanged, which matters
    // for "C:/a.png", where QUrl takes the drive letter for a scheme.
    path = url.scheme().toLower() == QLatin1String("file") ? url.toLocalFile() : text;
  }
  QFile file(path);
  if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) return {};
  return decode(&file, decodeSize);
}

void LocalOrNetworkImage::load() {
  // Aborting makes the old reply finish with an error, so its handler returns without touching the
  // picture; this must precede the new request, which overwrites reply_.
  if (reply_) reply_->abort();
  image_ = QImage();
  update();
  const QString text = source_.value_or(QString());
  if (text.isEmpty()) return;
  if (isNetworkSource(text)) {
    loadNetwork(text);
    return;
  }
  image_ = loadLocal(text, decodeSize_);
  update();
  // For a local source given to the constructor this fires before a caller can connect, so such a
  // caller checks image() instead.
  if (!image_.isNull()) emit loaded();
}

void LocalOrNetworkImage::loadNetwork(const QString& address) {
  QNetworkRequest request{QUrl(address)};
  // Redirects are followed, but not from https down to http.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  QNetworkReply* reply = network().get(request);
  reply_ = reply;
  connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64) {
    // Checked on the bytes received so far, so no declared length is needed. Exactly 5,242,880
    // bytes still pass; one more aborts, and the placeholder stays.
    if (received > kMaxNetworkBytes) reply->abort();
  });
  connect(reply, &QNetworkReply::finished, this, [this, reply] {
    reply->deleteLater();
    // A reply that a newer request has replaced must not overwrite the newer picture. It is still
    // released, because deleteLater comes before this check.
    if (reply != reply_) return;
    if (reply->error() != QNetworkReply::NoError) return;
    QByteArray bytes = reply->readAll();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    image_ = decode(&buffer, decodeSize_);
    update();
    if (!image_.isNull()) emit loaded();
  });
}

void LocalOrNetworkImage::paintCover(QPainter& painter, const QRectF& box, const QImage& image, qreal radius,
                                     AppIcon placeholderIcon, int iconSize) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  if (radius > 0) {
    QPainterPath clip;
    clip.addRoundedRect(box, radius, radius);
    painter.setClipPath(clip, Qt::IntersectClip);
  }
  if (image.isNull()) {
    painter.fillRect(box, AppColors::surfaceMuted);
    AppIcons::paint(painter, box, placeholderIcon, AppColors::textMuted, iconSize);
  } else {
    // Cover: scale to fill the box, crop what overflows, centred.
    const QSizeF source = image.size();
    // The larger ratio wins, so neither side falls short. For a 120x80 picture in a 40x40 box the
    // scale is 0.5, the visible part 80x80, and the crop starts at (20, 0).
    const qreal scale = qMax(box.width() / source.width(), box.height() / source.height());
    const QSizeF shown(box.width() / scale, box.height() / scale);
    const QRectF crop((source.width() - shown.width()) / 2, (source.height() - shown.height()) / 2, shown.width(),
                      shown.height());
    painter.drawImage(box, image, crop);
  }
  painter.restore();
}

void LocalOrNetworkImage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintCover(painter, QRectF(rect()), image_, radius_, placeholderIcon_, iconSize_);
}

ProductThumbnail::ProductThumbnail(const QString& label, std::optional<QString> source, int size, QWidget* parent)
    : QWidget(parent) {
  setFixedSize(size, size);
  setAccessibleName(label);
  setAccessibleDescription(QStringLiteral("image"));
  qreal ratio = 1.0;
  if (const QScreen* screen = QGuiApplication::primaryScreen()) ratio = screen->devicePixelRatio();
  if (ratio <= 0) ratio = 1.0;
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(1, 1, 1, 1);
  // Decoded in device pixels: size 40 on a screen with ratio 2 asks for 80. The ratio is that of
  // the primary screen, read once here.
  image_ = new LocalOrNetworkImage(std::move(source), AppIcons::shoppingBag, size / 2,
                                   static_cast<int>(std::lround(size * ratio)), this);
  // The picture sits 1 unit inside the panel's 6-unit corners, so a radius of 5 follows the same
  // curve.
  image_->setCornerRadius(5);
  image_->setAccessibleName(QString());
  layout->addWidget(image_);
}

void ProductThumbnail::paintEvent(QPaintEvent*) { paintPanel(this, 6, AppColors::surfaceMuted); }

}  // namespace orvanta
