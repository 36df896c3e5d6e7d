#include "core/database/ledgers/settlement_allocations.h"

#include "core/utils/logger.h"
#include "core/utils/ordered_json.h"

#include <QStringDecoder>

#include <limits>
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

// Snapshots are read strictly, as JSON's own grammar says: a raw control character, an unpaired
// surrogate or ill-formed UTF-8 inside a text makes the snapshot unreadable, and text values keep
// every character (a leading U+FEFF too). A number counts as an integer only when it is written
// as one ("1", not "1.0", "1e3" or "-0.0") and lies within 64 bits. Member order does not matter
// when reading.
using SnapshotJson = nlohmann::json;

int64_t integerOf(const SnapshotJson& value, const char* key) {
  if (!value.is_number()) throw SnapshotFormatError(std::string("\"") + key + "\" is not a number");
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<int64_t>();
  if (value.is_number_unsigned() &&
      value.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
    return static_cast<int64_t>(value.get<uint64_t>());
  }
  throw SnapshotFormatError(std::string("\"") + key + "\" is not an integer within 64 bits");
}

const SnapshotJson* snapshotMember(const SnapshotJson& object, const char* key) {
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

int64_t requiredInteger(const SnapshotJson& object, const char* key) {
  const SnapshotJson* value = snapshotMember(object, key);
  if (value == nullptr) throw SnapshotFormatError(std::string("\"") + key + "\" is missing");
  return integerOf(*value, key);
}

int64_t integerOrZero(const SnapshotJson& object, const char* key) {
  const SnapshotJson* value = snapshotMember(object, key);
  if (value == nullptr || value->is_null()) return 0;
  return integerOf(*value, key);
}

// QString::fromUtf8 would drop a leading byte-order mark; the text keeps it.
QString snapshotText(const SnapshotJson& value) {
  const std::string& bytes = value.get_ref<const std::string&>();
  QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
  return decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

QString requiredText(const SnapshotJson& object, const char* key) {
  const SnapshotJson* value = snapshotMember(object, key);
  if (value == nullptr || !value->is_string()) throw SnapshotFormatError(std::string("\"") + key + "\" is not a string");
  return snapshotText(*value);
}

std::optional<QString> optionalTextAt(const SnapshotJson& object, const char* key) {
  const SnapshotJson* value = snapshotMember(object, key);
  if (value == nullptr || value->is_null()) return std::nullopt;
  if (!value->is_string()) throw SnapshotFormatError(std::string("\"") + key + "\" is not a string");
  return snapshotText(*value);
}

SettlementLineSnapshot lineFromJson(const SnapshotJson& json) {
  if (!json.is_object()) throw SnapshotFormatError("a line is not an object");
  SettlementLineSnapshot line;
  line.ref = requiredText(json, "ref");
  line.productId = requiredText(json, "product_id");
  line.name = requiredText(json, "name");
  line.quantity = requiredInteger(json, "quantity");
  line.unitPrice = requiredInteger(json, "unit_price");
  line.net = requiredInteger(json, "net");
  line.tax = requiredInteger(json, "tax");
  const SnapshotJson* restockable = snapshotMember(json, "restockable");
  if (restockable == nullptr || !restockable->is_boolean()) throw SnapshotFormatError("\"restockable\" is not a boolean");
  line.restockable = restockable->get<bool>();
  line.cafeteriaOrderId = optionalTextAt(json, "cafeteria_order_id");
  return line;
}

SettlementAllocations decodeAllocations(const SnapshotJson& json) {
  if (!json.is_object()) throw SnapshotFormatError("the snapshot is not an object");
  SettlementAllocations result;
  const SnapshotJson* lines = snapshotMember(json, "lines");
  if (lines == nullptr || !lines->is_array()) throw SnapshotFormatError("\"lines\" is not an array");
  for (const SnapshotJson& line : *lines) result.lines.push_back(lineFromJson(line));
  result.timeNet = requiredInteger(json, "time_net");
  result.timeTax = requiredInteger(json, "time_tax");
  result.loyaltyDiscount = requiredInteger(json, "loyalty_discount");
  result.memberDiscount = integerOrZero(json, "member_discount");
  result.memberDiscountPercent = integerOrZero(json, "member_discount_percent");
  result.membershipId = optionalTextAt(json, "membership_id");
  result.loyaltyEarnEntryId = optionalTextAt(json, "loyalty_earn_entry_id");
  result.loyaltyRedeemEntryId = optionalTextAt(json, "loyalty_redeem_entry_id");
  const SnapshotJson* usages = snapshotMember(json, "package_usage_entry_ids");
  if (usages == nullptr || !usages->is_array()) throw SnapshotFormatError("\"package_usage_entry_ids\" is not an array");
  for (const SnapshotJson& id : *usages) {
    if (!id.is_string()) throw SnapshotFormatError("a package usage entry id is not a string");
    result.packageUsageEntryIds.push_back(snapshotText(id));
  }
  return result;
}

bool hasLoneSurrogate(QStringView text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      ++i;
    } else if (text[i].isSurrogate()) {
      return true;
    }
  }
  return false;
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
  const QStringView text = QStringView(*notes).mid(at + kMarker.size());
  if (hasLoneSurrogate(text)) {
    problem = "an unpaired surrogate";
  } else if (text.startsWith(QChar(0xFEFF))) {
    problem = "a byte-order mark before the snapshot";  // the parser would skip it unseen
  } else {
    try {
      return {SettlementSnapshotState::present, decodeAllocations(SnapshotJson::parse(text.toUtf8().toStdString()))};
    } catch (const SnapshotJson::exception& failure) {
      problem = std::string("not valid JSON: ") + failure.what();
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
