#pragma once

#include "core/theme/app_icons.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QIODevice;
class QNetworkReply;
class QPainter;

namespace orvanta {

class ManagedMediaStore;

// A picture from whatever a record holds, filling its box (cover fit, cropped): a managed
// reference (resolved through the registered store), an http(s) address, a "file" address or a
// plain path. Without a source, or when the picture cannot be had, a neutral placeholder with
// `placeholderIcon`. Display never fails.
class LocalOrNetworkImage : public QWidget {
  Q_OBJECT

 public:
  explicit LocalOrNetworkImage(std::optional<QString> source = std::nullopt, AppIcon placeholderIcon = AppIcons::image,
                               int iconSize = 24, std::optional<int> decodeSize = std::nullopt,
                               QWidget* parent = nullptr);
  ~LocalOrNetworkImage() override;

  void setSource(std::optional<QString> source);
  [[nodiscard]] const std::optional<QString>& source() const { return source_; }
  [[nodiscard]] bool showsPlaceholder() const { return image_.isNull(); }
  [[nodiscard]] const QImage& image() const { return image_; }
  void setCornerRadius(qreal radius);

  // Where managed references are resolved. The registry installs its store; without one a store
  // over the default data folder is used.
  static void setStoreProvider(std::function<const ManagedMediaStore*()> provider);

  // Pictures from the web larger than this are not shown.
  static constexpr qint64 kMaxNetworkBytes = 5'242'880;

  // The picture of a local source (a managed reference, a "file" address or a plain path) decoded
  // at `decodeSize`; null when it cannot be had. Network sources are not local: none.
  [[nodiscard]] static bool isNetworkSource(const QString& source);
  [[nodiscard]] static QImage loadLocal(const QString& source, std::optional<int> decodeSize);
  [[nodiscard]] static QImage decode(QIODevice* device, std::optional<int> decodeSize);
  // Draws `image` covering `box` (cropped, centred, corners of `radius`), or the placeholder.
  static void paintCover(QPainter& painter, const QRectF& box, const QImage& image, qreal radius,
                         AppIcon placeholderIcon, int iconSize);

 signals:
  void loaded();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void load();
  void loadNetwork(const QString& address);

  std::optional<QString> source_;
  AppIcon placeholderIcon_;
  int iconSize_;
  std::optional<int> decodeSize_;
  QImage image_;
  qreal radius_ = 0;
  QPointer<QNetworkReply> reply_;
  QString resolvedReference_;
};

// The small square product picture of lists: 6-unit corners, a thin border, the shopping-bag
// placeholder at half the size, decoded at the shown pixel size. One image to assistive
// technology, labelled with the product's name.
class ProductThumbnail : public QWidget {
  Q_OBJECT

 public:
  ProductThumbnail(const QString& label, std::optional<QString> source, int size = 40, QWidget* parent = nullptr);
  [[nodiscard]] LocalOrNetworkImage* image() const { return image_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  LocalOrNetworkImage* image_;
};

}  // namespace orvanta
