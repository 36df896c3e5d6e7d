/*
 * Turns the figures of a customer merge into JSON text and reads them back strictly. Writing nests
 * three sets of figures and a list of warnings under fixed keys; reading takes the same keys
 * through small typed readers. The first missing required key or wrong type throws
 * DataMappingError, so a half-filled preview is never returned. A key renamed in a toJson must be
 * renamed in its fromJson as well.
 */
#include "features/customers/domain/entities/customer_merge.h"

#include "core/utils/ordered_json.h"

#include <QRegularExpression>



namespace orvanta {

QString CustomerMergePreview::toJsonText() const { return jsonText(toJson()); }

namespace {

// Returns a reference into `json`, valid only while that document lives and is unchanged. The
// object check comes first, so a list or a plain value gets its own message.
const OrderedJson& member(const OrderedJson& json, const char* key) {
  if (!json.is_object()) throw DataMappingError("merge preview: an object was expected");
  const auto it = json.find(key);
  if (it == json.end()) throw DataMappingError(std::string("merge preview: missing key ") + key);
  return *it;
}

int64_t integerAt(const OrderedJson& json, const char* key) {
  const OrderedJson& value = member(json, key);
  // A number written as 5.0 is refused here, not truncated to 5.
  if (!value.is_number_integer()) throw DataMappingError(std::string("merge preview: not an integer: ") + key);
  return value.get<int64_t>();
}

// Only an absent key counts as 0. A key present with null or text still throws, and so does a
// `json` that is no object, through integerAt.
int64_t optionalIntegerAt(const OrderedJson& json, const char* key) {
  if (json.is_object() && json.find(key) == json.end()) return 0;
  return integerAt(json, key);
}

QString textAt(const OrderedJson& json, const char* key) {
  const OrderedJson& value = member(json, key);
  if (!value.is_string()) throw DataMappingError(std::string("merge preview: not a string: ") + key);
  return fromStd(value.get<std::string>());
}

// An empty array gives an empty list; one item that is not a string fails the whole read.
QStringList textsAt(const OrderedJson& json, const char* key) {
  const OrderedJson& value = member(json, key);
  if (!value.is_array()) throw DataMappingError(std::string("merge preview: not an array: ") + key);
  QStringList texts;
  for (const auto& item : value) {
    if (!item.is_string()) throw DataMappingError(std::string("merge preview: not a string in ") + key);
    texts.push_back(fromStd(item.get<std::string>()));
  }
  return texts;
}

OrderedJson textsJson(const QStringList& texts) {
  // Starting from an array makes an empty list come out as [], which textsAt accepts.
  OrderedJson array = OrderedJson::array();
  for (const auto& text : texts) array.push_back(toStd(text));
  return array;
}

}  // namespace

QString merge_json::localIsoText(const DateTime& value) { return value.toLocal().toIso8601(); }

// Seconds and their fraction may be left out, and a fraction needs seconds before it. A closing Z
// makes the time UTC; without it the time is local. Numeric offsets such as +02:00 do not match
// and throw.
DateTime merge_json::parseIsoDateTime(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral(
      R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})(?::(\d{2})(?:\.(\d{1,6}))?)?(Z)?$)"));
  const auto m = pattern.match(text);
  if (!m.hasMatch()) throw DataMappingError("merge preview: not an ISO-8601 date-time: " + text.toStdString());
  const int year = m.captured(1).toInt();
  const int month = m.captured(2).toInt();
  const int day = m.captured(3).toInt();
  const int hour = m.captured(4).toInt();
  const int minute = m.captured(5).toInt();
  const int second = m.captured(6).isEmpty() ? 0 : m.captured(6).toInt();
  // The digits are a decimal fraction, so zeros go on the right: ".5" becomes 500000 and ".0012"
  // becomes 1200, split below into 1 ms and 200 µs.
  const int micros = m.captured(7).isEmpty() ? 0 : m.captured(7).leftJustified(6, QLatin1Char('0')).toInt();
  // The pattern fixes only the number of digits, so a month of 13 gets this far. Hour, minute and
  // second need no lower bound, as the pattern admits no sign.
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59) {
    throw DataMappingError("merge preview: date-time out of range: " + text.toStdString());
  }
  return m.captured(8).isEmpty()
             ? DateTime::local(year, month, day, hour, minute, second, micros / 1000, micros % 1000)
             : DateTime::utc(year, month, day, hour, minute, second, micros / 1000, micros % 1000);
}

OrderedJson CustomerMergeFigures::toJson() const {
  OrderedJson json = OrderedJson::object();
  json["customerId"] = toStd(customerId);
  json["name"] = toStd(name);
  json["familyIds"] = textsJson(familyIds);
  json["debtPiastres"] = debtPiastres;
  json["points"] = points;
  json["packageMinutes"] = packageMinutes;
  json["visits"] = visits;
  json["spendPiastres"] = spendPiastres;
  json["playSeconds"] = playSeconds;
  json["legacyLoyaltyPoints"] = legacyLoyaltyPoints;
  json["freeMinutes"] = freeMinutes;
  json["creditEnabled"] = creditEnabled;
  json["creditLimitPiastres"] = creditLimitPiastres;
  json["updatedAt"] = toStd(merge_json::localIsoText(updatedAt));
  json["shopVisits"] = shopVisits;
  json["shopSpendPiastres"] = shopSpendPiastres;
  return json;
}

CustomerMergeFigures CustomerMergeFigures::fromJson(const OrderedJson& json) {
  CustomerMergeFigures f;
  f.customerId = textAt(json, "customerId");
  f.name = textAt(json, "name");
  f.familyIds = textsAt(json, "familyIds");
  f.debtPiastres = integerAt(json, "debtPiastres");
  f.points = integerAt(json, "points");
  f.packageMinutes = integerAt(json, "packageMinutes");
  f.visits = integerAt(json, "visits");
  f.spendPiastres = integerAt(json, "spendPiastres");
  f.playSeconds = integerAt(json, "playSeconds");
  f.legacyLoyaltyPoints = integerAt(json, "legacyLoyaltyPoints");
  f.freeMinutes = integerAt(json, "freeMinutes");
  const OrderedJson& credit = member(json, "creditEnabled");
  // A 0 or 1 in place of true or false is refused.
  if (!credit.is_boolean()) throw DataMappingError("merge preview: not a boolean: creditEnabled");
  f.creditEnabled = credit.get<bool>();
  f.creditLimitPiastres = integerAt(json, "creditLimitPiastres");
  f.updatedAt = merge_json::parseIsoDateTime(textAt(json, "updatedAt"));
  // Text without the two shop keys still loads, with both figures 0; the other keys are required.
  f.shopVisits = optionalIntegerAt(json, "shopVisits");
  f.shopSpendPiastres = optionalIntegerAt(json, "shopSpendPiastres");
  return f;
}

OrderedJson CustomerMergePreview::toJson() const {
  OrderedJson json = OrderedJson::object();
  json["source"] = source.toJson();
  json["survivor"] = survivor.toJson();
  json["result"] = result.toJson();
  json["warnings"] = textsJson(warnings);
  return json;
}

// `result` is read as stored, not worked out again from `source` and `survivor`, and nothing here
// checks that the three agree.
CustomerMergePreview CustomerMergePreview::fromJson(const OrderedJson& json) {
  CustomerMergePreview preview;
  preview.source = CustomerMergeFigures::fromJson(member(json, "source"));
  preview.survivor = CustomerMergeFigures::fromJson(member(json, "survivor"));
  preview.result = CustomerMergeFigures::fromJson(member(json, "result"));
  preview.warnings = textsAt(json, "warnings");
  return preview;
}

CustomerMergePreview CustomerMergePreview::fromJsonText(const QString& text) {
  const auto json = parseJson(text);
  // Unparsable text raises the same error type as a wrong shape, so callers can handle both alike.
  if (!json) throw DataMappingError("merge preview: not JSON");
  return fromJson(*json);
}

}  // namespace orvanta
