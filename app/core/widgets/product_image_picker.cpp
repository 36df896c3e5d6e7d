/*
 * Picks a product picture from disk and shows the referenced picture in a square tile. A pick
 * passes through three functions: showProductImagePicker guards the widget's lifetime and turns
 * failure into a message, pickProductImage chooses the source, and pickProductImagePath asks the
 * file-selection channel and trims the path. The tile does not start a pick itself: a click or key
 * runs the callback it was given, and its owner hands a new reference back through
 * setImageReference. Blank text counts as no picture on both paths.
 */
#include "core/widgets/product_image_picker.h"

#include "core/platform/platform_channels.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/utils/continuation_context.h"
#include "core/widgets/local_or_network_image.h"
#include "core/widgets/message_bar.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

#include <cmath>

namespace orvanta {

namespace {

constexpr AppIcon kAddPhoto{0xe43e};  // add_photo_alternate
constexpr qreal kPickerRadius = 10;
constexpr int kBandHeight = 20;

// A reference of spaces alone gives nullopt, so the image widget is told there is no source and
// never gets an empty path.
std::optional<QString> sourceOf(const QString& reference) {
  const QString trimmed = reference.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  return trimmed;
}

// The dark translucent strip over the bottom of the tile with the folder icon.
class PickerBand : public QWidget {
 public:
  // Mouse events pass through to the tile, so a click on the folder icon counts as a click on the
  // picture.
  explicit PickerBand(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Only the band's lower corners are rounded, following the tile's.
    QPainterPath path;
    const QRectF box(rect());
    // The rounded shape starts 10 above the band, so its upper corners fall outside and the
    // intersection cuts them off.
    path.addRoundedRect(box.adjusted(0, -kPickerRadius, 0, 0), kPickerRadius - 1, kPickerRadius - 1);
    QPainterPath band;
    band.addRect(box);
    painter.fillPath(path.intersected(band), QColor(0, 0, 0, 140));
    AppIcons::paint(painter, box, AppIcons::folderOpen, AppColors::white, 14);
  }
};

}  // namespace

QFuture<std::optional<QString>> pickProductImagePath() {
  QFuture<std::optional<QString>> chosen;
  try {
    chosen = PlatformChannels::instance().get<FileSelectionChannel>()->pickFile(
        QStringLiteral("صور المنتجات"), QStringLiteral("صور المنتجات"),
        {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("webp")}, QString());
  } catch (...) {
    // A throw while finding the channel or opening the dialog becomes a failed future, so callers
    // meet one form of failure.
    return QtFuture::makeExceptionalFuture<std::optional<QString>>(std::current_exception());
  }
  // Runs on success only; an exception in the channel's future skips this step and reaches the
  // caller.
  return chosen.then([](const std::optional<QString>& path) -> std::optional<QString> {
    if (!path) return std::nullopt;
    const QString trimmed = path->trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
  });
}

QFuture<std::optional<QString>> pickProductImage(ProductImageSource source) {
  switch (source) {
    case ProductImageSource::gallery:
      break;
  }
  return pickProductImagePath();
}

QFuture<std::optional<QString>> showProductImagePicker(QWidget* context) {
  if (!context || !context->isVisible()) return QtFuture::makeReadyFuture(std::optional<QString>());
  // The widget can be destroyed while the dialog is open, so the message is shown only if this
  // pointer is still set.
  QPointer<QWidget> shown(context);
  // The continuation takes the future itself, not its value: result() then rethrows the pick's
  // exception inside the try, where it becomes none.
  return pickProductImage(ProductImageSource::gallery)
      .then(continuationContext(context), [shown](QFuture<std::optional<QString>> picked) -> std::optional<QString> {
        try {
          return picked.result();
        } catch (...) {
          if (shown) showFailureMessage(shown, QStringLiteral("تعذر فتح اختيار الصور"));
          return std::nullopt;
        }
      });
}

ProductImagePickerPreview::ProductImagePickerPreview(const QString& imageReference, std::function<void()> onTap,
                                                     bool enabled, QWidget* parent)
    : QWidget(parent), reference_(imageReference), onTap_(std::move(onTap)) {
  setObjectName(QStringLiteral("product-image-picker-preview"));
  setFixedSize(kSize, kSize);
  setEnabled(enabled);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(QStringLiteral("اختيار صورة"));
  setToolTip(QStringLiteral("اختيار صورة"));
  // The image gets its size in device pixels: at a ratio of 1.5 that is 72 × 1.5 = 108. No screen,
  // or a ratio of 0 or less, counts as 1.
  qreal ratio = 1.0;
  if (const QScreen* screen = QGuiApplication::primaryScreen()) ratio = screen->devicePixelRatio();
  if (ratio <= 0) ratio = 1.0;
  auto* layout = new QVBoxLayout(this);
  // Leaves the 1-pixel outline drawn by paintEvent uncovered; the image's corner radius is 1
  // smaller to follow it.
  layout->setContentsMargins(1, 1, 1, 1);
  image_ = new LocalOrNetworkImage(sourceOf(reference_), kAddPhoto, 28,
                                   static_cast<int>(std::lround(kSize * ratio)), this);
  image_->setCornerRadius(kPickerRadius - 1);
  image_->setAttribute(Qt::WA_TransparentForMouseEvents);
  layout->addWidget(image_);
  auto* band = new PickerBand(this);
  // The band is outside the layout, which works because the tile's size is fixed: it runs from y =
  // 51 to 71 and leaves the outline free.
  band->setGeometry(1, kSize - 1 - kBandHeight, kSize - 2, kBandHeight);
  band->raise();
}

void ProductImagePickerPreview::setImageReference(const QString& imageReference) {
  // The same reference again does not reload the picture.
  if (imageReference == reference_) return;
  reference_ = imageReference;
  image_->setSource(sourceOf(reference_));
  update();
}

bool ProductImagePickerPreview::showsPlaceholder() const { return image_->showsPlaceholder(); }

void ProductImagePickerPreview::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset centres the 1-pixel pen on whole pixels, so the outline stays sharp and
  // inside the widget.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(QPen(AppColors::outline, 1));
  painter.setBrush(AppColors::surfaceMuted);
  painter.drawRoundedRect(box, kPickerRadius, kPickerRadius);
}

void ProductImagePickerPreview::tap() {
  if (isEnabled() && onTap_) onTap_();
}

void ProductImagePickerPreview::mouseReleaseEvent(QMouseEvent* event) {
  // Letting go outside the tile cancels the click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) tap();
  QWidget::mouseReleaseEvent(event);
}

void ProductImagePickerPreview::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    tap();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace orvanta
