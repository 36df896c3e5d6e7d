/*
 * Translates resource types, categories and statuses between enum values and stored text, and
 * decides which category a type may be filed under. Three name tables serve both directions:
 * writing looks up the exact name, while reading folds the text first and compares it with the
 * lower-cased names. Reading never fails, because each vocabulary has its own fallback.
 */
#include "features/resources/domain/entities/resource_type.h"

#include <array>
#include <utility>

namespace orvanta {

namespace {

// Each enum value needs a row here. Without one, its name comes out as a null string, and its
// stored text reads back as Custom.
constexpr std::array kTypeNames = {
    std::pair{ResourceType::Ps4, "ps4"},
    std::pair{ResourceType::Ps5, "ps5"},
    std::pair{ResourceType::Xbox, "xbox"},
    std::pair{ResourceType::PcGaming, "pcGaming"},
    std::pair{ResourceType::Vr, "vr"},
    std::pair{ResourceType::VipRoom, "vipRoom"},
    std::pair{ResourceType::PrivateRoom, "privateRoom"},
    std::pair{ResourceType::Billiard, "billiard"},
    std::pair{ResourceType::PingPong, "pingPong"},
    std::pair{ResourceType::Chess, "chess"},
    std::pair{ResourceType::Domino, "domino"},
    std::pair{ResourceType::Backgammon, "backgammon"},
    std::pair{ResourceType::Custom, "custom"},
};

constexpr std::array kCategoryNames = {
    std::pair{ResourceCategory::Gaming, "gaming"},
    std::pair{ResourceCategory::Rooms, "rooms"},
    std::pair{ResourceCategory::Tables, "tables"},
    std::pair{ResourceCategory::Custom, "custom"},
};

constexpr std::array kStatusNames = {
    std::pair{ResourceStatus::Available, "available"},
    std::pair{ResourceStatus::Busy, "busy"},
    std::pair{ResourceStatus::Reserved, "reserved"},
    std::pair{ResourceStatus::Maintenance, "maintenance"},
    std::pair{ResourceStatus::Disabled, "disabled"},
};

template <class Enum, size_t N>
QString nameOf(const std::array<std::pair<Enum, const char*>, N>& names, Enum value) {
  for (const auto& [member, name] : names) {
    if (member == value) return QString::fromLatin1(name);
  }
  // Reached only when the value has no row in the table.
  return {};
}

// Names are only lower-cased here, not fully folded, so a table name containing a space,
// underscore or hyphen could never match. For example, "Pc_Gaming" arrives as "pcgaming" and
// equals the lower-cased "pcGaming".
template <class Enum, size_t N>
Enum matchFolded(const std::array<std::pair<Enum, const char*>, N>& names, const QString& folded, Enum fallback) {
  for (const auto& [member, name] : names) {
    if (folded == QString::fromLatin1(name).toLower()) return member;
  }
  return fallback;
}

}  // namespace

QString foldResourceText(QStringView text) {
  QString folded;
  folded.reserve(text.size());
  for (const QChar ch : text.trimmed()) {
    // Separators are dropped inside the text too, so "VIP Room", "vip-room" and "vipRoom" all
    // become "viproom".
    if (ch.isSpace() || ch == QLatin1Char('_') || ch == QLatin1Char('-')) continue;
    folded += ch.toLower();
  }
  return folded;
}

QString resourceTypeName(ResourceType type) { return nameOf(kTypeNames, type); }
QString resourceCategoryName(ResourceCategory category) { return nameOf(kCategoryNames, category); }
QString resourceStatusName(ResourceStatus status) { return nameOf(kStatusNames, status); }

ResourceType resourceTypeFromStored(QStringView text) {
  const QString folded = foldResourceText(text);
  // These spellings have no table row, so they must be caught before the lookup, which would
  // return Custom. "PS4 Pro" folds to "ps4pro" and reads as Ps4.
  if (folded == QLatin1String("ps4pro")) return ResourceType::Ps4;
  if (folded == QLatin1String("ps5pro")) return ResourceType::Ps5;
  if (folded == QLatin1String("pc")) return ResourceType::PcGaming;
  return matchFolded(kTypeNames, folded, ResourceType::Custom);
}

// Blank or unknown text becomes Gaming here, not Custom as it does for types.
ResourceCategory resourceCategoryFromStored(QStringView text) {
  return matchFolded(kCategoryNames, foldResourceText(text), ResourceCategory::Gaming);
}

ResourceStatus resourceStatusFromStored(QStringView text) {
  return matchFolded(kStatusNames, foldResourceText(text), ResourceStatus::Available);
}

ResourceCategory resourceTypeOwnCategory(ResourceType type) {
  switch (type) {
    case ResourceType::Ps4:
    case ResourceType::Ps5:
    case ResourceType::Xbox:
    case ResourceType::PcGaming:
    case ResourceType::Vr:
      return ResourceCategory::Gaming;
    case ResourceType::VipRoom:
    case ResourceType::PrivateRoom:
      return ResourceCategory::Rooms;
    case ResourceType::Billiard:
    case ResourceType::PingPong:
    case ResourceType::Chess:
    case ResourceType::Domino:
    case ResourceType::Backgammon:
      return ResourceCategory::Tables;
    // There is no default label, so a compiler can warn when a new type is left out of the switch.
    case ResourceType::Custom:
      break;
  }
  return ResourceCategory::Custom;
}

// The exception runs one way: Ps5 fits Gaming and Custom but not Tables, while the Custom type
// fits only the Custom category.
bool resourceTypeBelongsTo(ResourceType type, ResourceCategory category) {
  return category == ResourceCategory::Custom || resourceTypeOwnCategory(type) == category;
}

}  // namespace orvanta
