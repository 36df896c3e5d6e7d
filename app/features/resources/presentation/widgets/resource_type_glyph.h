#pragma once

#include "core/theme/app_icons.h"
#include "features/resources/domain/entities/resource_type.h"

#include <QWidget>

#include <optional>

namespace orvanta {

class LocalOrNetworkImage;

// The icon of a resource type on the boards and lists.
[[nodiscard]] AppIcon resourceTypeIcon(ResourceType type);

// The resource type badge of the sessions board and the resource rows: a 40 by 36 box showing the
// resource's managed photo, or the type icon (with "PS4", "PS5" or "Xbox" under it for the
// consoles), grey when muted.
class ResourceTypeGlyph : public QWidget {
  Q_OBJECT

 public:
  ResourceTypeGlyph(ResourceType type, bool muted = false, std::optional<QString> imageReference = std::nullopt,
                    QWidget* parent = nullptr);

  [[nodiscard]] bool showsPhoto() const { return photo_ != nullptr; }
  [[nodiscard]] QString consoleLabel() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ResourceType type_;
  bool muted_;
  LocalOrNetworkImage* photo_ = nullptr;
};

}  // namespace orvanta
