/*
 * Maps a resource type to an icon and draws the small badge that carries it. The constructor
 * decides once between photo and icon: a child image widget exists only for a managed resource
 * image reference. paintEvent draws the framed box in both cases and stops there when the photo
 * exists; otherwise it draws the icon, with a caption when consoleLabel is not empty.
 */
#include "features/resources/presentation/widgets/resource_type_glyph.h"

#include "core/media/managed_media_store.h"
#include "core/theme/app_colors.h"
#include "core/widgets/local_or_network_image.h"
#include "features/resources/presentation/screens/resource_labels.h"

#include <QPainter>
#include <QVBoxLayout>

namespace orvanta {

namespace {

constexpr int kWidth = 40;
constexpr int kHeight = 36;
constexpr qreal kGlyphRadius = 4;

}  // namespace

AppIcon resourceTypeIcon(ResourceType type) {
  switch (type) {
    case ResourceType::Ps4:
    case ResourceType::Ps5:
    case ResourceType::Xbox:
      return AppIcons::sportsEsports;
    case ResourceType::PcGaming:
      return AppIcon{0xe30c};  // desktop_windows
    case ResourceType::Vr:
      return AppIcon{0xe9fe};  // view_in_ar
    case ResourceType::VipRoom:
      return AppIcon{0xe7af};  // workspace_premium
    case ResourceType::PrivateRoom:
      return AppIcon{0xeb4f};  // meeting_room
    case ResourceType::Billiard:
      return AppIcon{0xe019};  // album
    case ResourceType::PingPong:
      return AppIcon{0xea32};  // sports_tennis
    case ResourceType::Chess:
      return AppIcon{0xe3ec};  // grid_on
    case ResourceType::Domino:
    case ResourceType::Backgammon:
      return AppIcon{0xeb40};  // casino
    case ResourceType::Custom:
      // Custom shares the fallback icon after the switch, which also serves a value that matches
      // no case.
      break;
  }
  return AppIcon{0xe337};  // devices_other
}

ResourceTypeGlyph::ResourceTypeGlyph(ResourceType type, bool muted, std::optional<QString> imageReference,
                                     QWidget* parent)
    : QWidget(parent), type_(type), muted_(muted) {
  setObjectName(QStringLiteral("resource-type-glyph-") + resourceTypeName(type));
  setFixedSize(kWidth, kHeight);
  // Any other reference is ignored, so photo_ stays null and the badge falls back to the type
  // icon.
  if (imageReference && ManagedMediaStore::isManagedReferenceOf(ManagedMediaKind::resourceImage, *imageReference)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    photo_ = new LocalOrNetworkImage(imageReference, resourceTypeIcon(type), 20, 80, this);
    photo_->setObjectName(QStringLiteral("resource-photo-") + *imageReference);
    // The layout insets the photo by one pixel, so its radius is one smaller than the box's, 4 - 1
    // = 3, and the two curves stay parallel.
    photo_->setCornerRadius(kGlyphRadius - 1);
    layout->addWidget(photo_);
  }
}

QString ResourceTypeGlyph::consoleLabel() const {
  const bool console = type_ == ResourceType::Ps4 || type_ == ResourceType::Ps5 || type_ == ResourceType::Xbox;
  return console ? resourceTypeLabel(type_) : QString();
}

void ResourceTypeGlyph::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(AppColors::hairline, 1));
  painter.setBrush(AppColors::surfaceMuted);
  // The half-pixel inset centres the one-pixel pen on whole pixels: in the 40 by 36 box the
  // outline runs from 0.5 to 39.5 across and 0.5 to 35.5 down, so no edge is cut off.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kGlyphRadius, kGlyphRadius);
  if (photo_) return;
  const QColor ink = muted_ ? AppColors::textMuted : AppColors::textSecondary;
  const QString label = consoleLabel();
  if (label.isEmpty()) {
    AppIcons::paint(painter, QRectF(rect()), resourceTypeIcon(type_), ink, 20);
    return;
  }
  // The icon's band covers y 2 to 20 and the caption's 19 to 34, which fits both inside the height
  // of 36.
  AppIcons::paint(painter, QRectF(0, 2, width(), 18), resourceTypeIcon(type_), ink, 16);
  QFont font = painter.font();
  font.setPixelSize(10);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(ink);
  painter.drawText(QRectF(0, 19, width(), 15), Qt::AlignCenter, label);
}

}  // namespace orvanta
