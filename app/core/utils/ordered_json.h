#pragma once

// JSON whose key order and number form matter (audit values, snapshots, manifests, markers,
// exports): nlohmann's ordered_json keeps members in insertion order, and dump() writes the
// compact form without blanks.

#include "core/utils/ordered_json_fwd.h"

#include <nlohmann/json.hpp>

#include <QString>

#include <optional>

namespace orvanta {

inline std::string toStd(const QString& text) { return text.toStdString(); }
inline QString fromStd(const std::string& text) { return QString::fromStdString(text); }

// The compact UTF-8 text of a JSON value, as a QString.
inline QString jsonText(const OrderedJson& json) { return QString::fromStdString(json.dump()); }

// Parses a JSON text; none when it is not valid JSON.
inline std::optional<OrderedJson> parseJson(const QString& text) {
  OrderedJson json = OrderedJson::parse(text.toStdString(), nullptr, false);
  if (json.is_discarded()) return std::nullopt;
  return json;
}

// The member `key` of a JSON object; null when it has none or `object` is no object.
inline const OrderedJson* findMember(const OrderedJson& object, const char* key) {
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

}  // namespace orvanta

// Lets QString values go straight into OrderedJson members.
namespace nlohmann {
template <>
struct adl_serializer<QString> {
  static void to_json(ordered_json& j, const QString& s) { j = s.toStdString(); }
  static void to_json(json& j, const QString& s) { j = s.toStdString(); }
  static void from_json(const ordered_json& j, QString& s) { s = QString::fromStdString(j.get<std::string>()); }
  static void from_json(const json& j, QString& s) { s = QString::fromStdString(j.get<std::string>()); }
};
}  // namespace nlohmann
