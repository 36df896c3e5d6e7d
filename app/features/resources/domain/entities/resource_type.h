#pragma once

// The three vocabularies of a resource row. Each value is stored as its name ("pcGaming",
// "vipRoom", "available"); reading is lenient because older files and imports hold other
// spellings: the text is trimmed, lower-cased and stripped of spaces, underscores and hyphens
// before it is matched, and a text that matches nothing falls back (custom, gaming, available).

#include <QString>
#include <QStringView>

namespace orvanta {

enum class ResourceType {
  Ps4,
  Ps5,
  Xbox,
  PcGaming,
  Vr,
  VipRoom,
  PrivateRoom,
  Billiard,
  PingPong,
  Chess,
  Domino,
  Backgammon,
  Custom,
};

enum class ResourceCategory { Gaming, Rooms, Tables, Custom };

enum class ResourceStatus { Available, Busy, Reserved, Maintenance, Disabled };

[[nodiscard]] QString resourceTypeName(ResourceType type);
[[nodiscard]] QString resourceCategoryName(ResourceCategory category);
[[nodiscard]] QString resourceStatusName(ResourceStatus status);

// "ps4pro" reads as ps4, "ps5pro" as ps5 and "pc" as pcGaming; anything unknown as custom.
[[nodiscard]] ResourceType resourceTypeFromStored(QStringView text);
[[nodiscard]] ResourceCategory resourceCategoryFromStored(QStringView text);
[[nodiscard]] ResourceStatus resourceStatusFromStored(QStringView text);

// The category a type is filed under by nature (ps5: gaming, billiard: tables, custom: custom).
[[nodiscard]] ResourceCategory resourceTypeOwnCategory(ResourceType type);
// Whether a resource of `type` may be filed under `category`: its own category, or custom, which
// takes any type.
[[nodiscard]] bool resourceTypeBelongsTo(ResourceType type, ResourceCategory category);

// Trimmed, lower-cased, without spaces, underscores and hyphens: the form stored texts are
// compared in.
[[nodiscard]] QString foldResourceText(QStringView text);

}  // namespace orvanta
