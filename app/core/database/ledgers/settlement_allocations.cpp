#include "core/database/ledgers/settlement_allocations.h"

#include "core/utils/logger.h"
#include "core/utils/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QVariant>

#include <stdexcept>

namespace orvanta {

const QString SettlementAllocations::kMarker = QStringLiteral("|settlement_allocations_v1=");
const QString SettlementAllocations::kSettlementNotesPrefix = QStringLiteral("تسوية جلسة");

namespace {

// Raised while decoding a snapshot whose values do not have the stored types.
class SnapshotFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

OrderedJson nullableText(const std::optional<QString>& text) {
  return text ? OrderedJson(text->toStdString()) : OrderedJson(nullptr);
}

OrderedJson lineJson(const SettlementLineSnapshot& line) {
  OrderedJson json = OrderedJson::object();
  json["ref"] = line.ref.toStdString();
  json["product_id"] = line.productId.toStdString();
  json["name"] = line.name.toStdString();
  json["quantity"] = line.quantity;
  json["unit_price"] = line.unitPrice;
  json["net"] = line.net;
  json["tax"] = line.tax;
  json["restockable"] = line.restockable;
  json["cafeteria_order_id"] = nullableText(line.cafeteriaOrderId);
  return json;
}

// Snapshots are read with Qt's parser, several times faster than building the ordered form (the
// settlement history reads dozens at once); member order does not matter when reading. A number
// counts as an integer when it is a whole value within 64 bits.

int64_t integerOf(const QJsonValue& value, const char* key) {
  if (!value.isDouble()) throw SnapshotFormatError(std::string("\"") + key + "\" is not a number");
  if (value.toVariant().typeId() != QMetaType::LongLong) {
    throw SnapshotFormatError(std::string("\"") + key + "\" is not an integer within 64 bits");
  }
  return value.toInteger();
}

int64_t requiredInteger(const QJsonObject& object, const char* key) {
  const QJsonValue value = object.value(QLatin1String(key));
  if (value.isUndefined()) throw SnapshotFormatError(std::string("\"") + key + "\" is missing");
  return integerOf(value, key);
}

int64_t integerOrZero(const QJsonObject& object, const char* key) {
  const QJsonValue value = object.value(QLatin1String(key));
  if (value.isUndefined() || value.isNull()) return 0;
  return integerOf(value, key);
}

QString requiredText(const QJsonObject& object, const char* key) {
  const QJsonValue value = object.value(QLatin1String(key));
  if (!value.isString()) throw SnapshotFormatError(std::string("\"") + key + "\" is not a string");
  return value.toString();
}

std::optional<QString> optionalTextAt(const QJsonObject& object, const char* key) {
  const QJsonValue value = object.value(QLatin1String(key));
  if (value.isUndefined() || value.isNull()) return std::nullopt;
  if (!value.isString()) throw SnapshotFormatError(std::string("\"") + key + "\" is not a string");
  return value.toString();
}

SettlementLineSnapshot lineFromJson(const QJsonValue& value) {
  if (!value.isObject()) throw SnapshotFormatError("a line is not an object");
  const QJsonObject json = value.toObject();
  SettlementLineSnapshot line;
  line.ref = requiredText(json, "ref");
  line.productId = requiredText(json, "product_id");
  line.name = requiredText(json, "name");
  line.quantity = requiredInteger(json, "quantity");
  line.unitPrice = requiredInteger(json, "unit_price");
  line.net = requiredInteger(json, "net");
  line.tax = requiredInteger(json, "tax");
  const QJsonValue restockable = json.value(QLatin1String("restockable"));
  if (!restockable.isBool()) throw SnapshotFormatError("\"restockable\" is not a boolean");
  line.restockable = restockable.toBool();
  line.cafeteriaOrderId = optionalTextAt(json, "cafeteria_order_id");
  return line;
}

SettlementAllocations decodeAllocations(const QJsonDocument& document) {
  if (!document.isObject()) throw SnapshotFormatError("the snapshot is not an object");
  const QJsonObject json = document.object();
  SettlementAllocations result;
  const QJsonValue lines = json.value(QLatin1String("lines"));
  if (!lines.isArray()) throw SnapshotFormatError("\"lines\" is not an array");
  for (const QJsonValue& line : lines.toArray()) result.lines.push_back(lineFromJson(line));
  result.timeNet = requiredInteger(json, "time_net");
  result.timeTax = requiredInteger(json, "time_tax");
  result.loyaltyDiscount = requiredInteger(json, "loyalty_discount");
  result.memberDiscount = integerOrZero(json, "member_discount");
  result.memberDiscountPercent = integerOrZero(json, "member_discount_percent");
  result.membershipId = optionalTextAt(json, "membership_id");
  result.loyaltyEarnEntryId = optionalTextAt(json, "loyalty_earn_entry_id");
  result.loyaltyRedeemEntryId = optionalTextAt(json, "loyalty_redeem_entry_id");
  const QJsonValue usages = json.value(QLatin1String("package_usage_entry_ids"));
  if (!usages.isArray()) throw SnapshotFormatError("\"package_usage_entry_ids\" is not an array");
  for (const QJsonValue& id : usages.toArray()) {
    if (!id.isString()) throw SnapshotFormatError("a package usage entry id is not a string");
    result.packageUsageEntryIds.push_back(id.toString());
  }
  return result;
}

}  // namespace

int64_t SettlementAllocations::tax() const {
  int64_t sum = timeTax;
  for (const SettlementLineSnapshot& line : lines) sum += line.tax;
  return sum;
}

QString SettlementAllocations::toJsonText() const {
  OrderedJson json = OrderedJson::object();
  OrderedJson lineArray = OrderedJson::array();
  for (const SettlementLineSnapshot& line : lines) lineArray.push_back(lineJson(line));
  json["lines"] = std::move(lineArray);
  json["time_net"] = timeNet;
  json["time_tax"] = timeTax;
  json["loyalty_discount"] = loyaltyDiscount;
  json["member_discount"] = memberDiscount;
  json["member_discount_percent"] = memberDiscountPercent;
  json["membership_id"] = nullableText(membershipId);
  json["loyalty_earn_entry_id"] = nullableText(loyaltyEarnEntryId);
  json["loyalty_redeem_entry_id"] = nullableText(loyaltyRedeemEntryId);
  OrderedJson usages = OrderedJson::array();
  for (const QString& id : packageUsageEntryIds) usages.push_back(id.toStdString());
  json["package_usage_entry_ids"] = std::move(usages);
  // Arabic names stay as they are; invalid UTF-16 cannot reach here from QString.
  return QString::fromStdString(json.dump(-1, ' ', false, OrderedJson::error_handler_t::replace));
}

QString SettlementAllocations::settlementNotes() const {
  return kSettlementNotesPrefix + kMarker + toJsonText();
}

SettlementSnapshotRead SettlementAllocations::readNotes(const std::optional<QString>& notes,
                                                       const QString& transactionId) {
  if (!notes) return {};
  const qsizetype at = notes->indexOf(kMarker);
  if (at < 0) return {};
  std::string problem;
  QJsonParseError error;
  const QJsonDocument json = QJsonDocument::fromJson(QStringView(*notes).mid(at + kMarker.size()).toUtf8(), &error);
  if (error.error != QJsonParseError::NoError) {
    problem = "not valid JSON: " + error.errorString().toStdString();
  } else {
    try {
      return {SettlementSnapshotState::present, decodeAllocations(json)};
    } catch (const SnapshotFormatError& failure) {
      problem = failure.what();
    }
  }
  Logger::warning(QStringLiteral("Unreadable settlement allocation snapshot in transaction %1").arg(transactionId),
                  QString::fromStdString(problem));
  return {SettlementSnapshotState::unreadable, std::nullopt};
}

std::optional<SettlementAllocations> SettlementAllocations::fromNotes(const std::optional<QString>& notes,
                                                                      const QString& transactionId) {
  return readNotes(notes, transactionId).allocations;
}

std::optional<QString> SettlementAllocations::displayNotes(const std::optional<QString>& notes) {
  if (!notes) return std::nullopt;
  const qsizetype at = notes->indexOf(kMarker);
  if (at < 0) return notes;
  return notes->left(at);
}

void PrintTo(const SettlementLineSnapshot& line, std::ostream* os) {
  *os << lineJson(line).dump();
}

void PrintTo(const SettlementAllocations& allocations, std::ostream* os) {
  *os << allocations.toJsonText().toStdString();
}

}  // namespace orvanta
