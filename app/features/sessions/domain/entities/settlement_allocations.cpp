/*
 * Writes what a settlement allocated as JSON text behind a marker in the transaction notes, and
 * reads it back. Writing runs from settlementNotes through toJsonText and lineJson. Reading runs
 * from readNotes through decode and lineFromJson, whose helpers throw SnapshotFormatError on a
 * missing or wrongly typed value; readNotes catches it, so callers get a state instead of an
 * exception. Keys must match on both sides, since a key renamed only in the writer makes new notes
 * unreadable or silently drops an optional value.
 */
#include "features/sessions/domain/entities/settlement_allocations.h"

#include "core/utils/logger.h"
#include "core/utils/ordered_json.h"

#include <limits>
#include <stdexcept>

namespace orvanta {

// The version is part of the searched text. With another marker, notes already stored would count
// as having no snapshot, and displayNotes would show their JSON to people.
const QString SettlementAllocations::kMarker = QStringLiteral("|settlement_allocations_v1=");
const QString SettlementAllocations::kSettlementNotesPrefix = QStringLiteral("تسوية جلسة");

namespace {

// Raised while decoding a snapshot whose values do not have the stored types.
class SnapshotFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// None is written as an explicit null, which optionalText reads back as none.
OrderedJson nullableText(const std::optional<QString>& text) {
  return text ? OrderedJson(text->toStdString()) : OrderedJson(nullptr);
}

// Null means the key is absent; a key holding JSON null still gives a pointer. The pointer refers
// into `object`, so it must not outlive it.
const OrderedJson* member(const OrderedJson& object, const char* key) {
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

int64_t integerOf(const OrderedJson& value, const char* key) {
  if (value.is_number_integer()) {
    // The parser keeps non-negative numbers as unsigned, so they can exceed the signed range.
    // Without this check 9223372036854775808 would turn into a negative amount.
    if (value.is_number_unsigned() &&
        value.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
      throw SnapshotFormatError(std::string("\"") + key + "\" is out of range");
    }
    return value.get<int64_t>();
  }
  // Fractions end here too: 5.0 is a floating-point number in JSON terms and is refused, not
  // truncated.
  throw SnapshotFormatError(std::string("\"") + key + "\" is not an integer");
}

int64_t requiredInteger(const OrderedJson& object, const char* key) {
  const OrderedJson* value = member(object, key);
  if (!value) throw SnapshotFormatError(std::string("\"") + key + "\" is missing");
  return integerOf(*value, key);
}

// An absent key and null both count as 0, but a value of another type still throws.
int64_t integerOrZero(const OrderedJson& object, const char* key) {
  const OrderedJson* value = member(object, key);
  if (!value || value->is_null()) return 0;
  return integerOf(*value, key);
}

QString requiredText(const OrderedJson& object, const char* key) {
  const OrderedJson* value = member(object, key);
  if (!value || !value->is_string()) throw SnapshotFormatError(std::string("\"") + key + "\" is not a string");
  return QString::fromStdString(value->get<std::string>());
}

// Absent and null both mean none. Other types throw, so a damaged id is not mistaken for a missing
// one.
std::optional<QString> optionalText(const OrderedJson& object, const char* key) {
  const OrderedJson* value = member(object, key);
  if (!value || value->is_null()) return std::nullopt;
  if (!value->is_string()) throw SnapshotFormatError(std::string("\"") + key + "\" is not a string");
  return QString::fromStdString(value->get<std::string>());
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

SettlementLineSnapshot lineFromJson(const OrderedJson& json) {
  if (!json.is_object()) throw SnapshotFormatError("a line is not an object");
  SettlementLineSnapshot line;
  line.ref = requiredText(json, "ref");
  line.productId = requiredText(json, "product_id");
  line.name = requiredText(json, "name");
  line.quantity = requiredInteger(json, "quantity");
  line.unitPrice = requiredInteger(json, "unit_price");
  line.net = requiredInteger(json, "net");
  line.tax = requiredInteger(json, "tax");
  const OrderedJson* restockable = member(json, "restockable");
  if (!restockable || !restockable->is_boolean()) throw SnapshotFormatError("\"restockable\" is not a boolean");
  line.restockable = restockable->get<bool>();
  line.cafeteriaOrderId = optionalText(json, "cafeteria_order_id");
  return line;
}

// All or nothing: the first bad field throws and the partly filled result is dropped, so no caller
// sees half a snapshot. Keys not asked for here are ignored.
SettlementAllocations decode(const OrderedJson& json) {
  if (!json.is_object()) throw SnapshotFormatError("the snapshot is not an object");
  SettlementAllocations result;
  const OrderedJson* lines = member(json, "lines");
  if (!lines || !lines->is_array()) throw SnapshotFormatError("\"lines\" is not an array");
  for (const OrderedJson& line : *lines) result.lines.push_back(lineFromJson(line));
  result.timeNet = requiredInteger(json, "time_net");
  result.timeTax = requiredInteger(json, "time_tax");
  result.loyaltyDiscount = requiredInteger(json, "loyalty_discount");
  // The two member discount values, unlike the other amounts, may be missing: a snapshot without
  // them still decodes, with 0 for both.
  result.memberDiscount = integerOrZero(json, "member_discount");
  result.memberDiscountPercent = integerOrZero(json, "member_discount_percent");
  result.membershipId = optionalText(json, "membership_id");
  result.loyaltyEarnEntryId = optionalText(json, "loyalty_earn_entry_id");
  result.loyaltyRedeemEntryId = optionalText(json, "loyalty_redeem_entry_id");
  const OrderedJson* usages = member(json, "package_usage_entry_ids");
  if (!usages || !usages->is_array()) throw SnapshotFormatError("\"package_usage_entry_ids\" is not an array");
  for (const OrderedJson& id : *usages) {
    if (!id.is_string()) throw SnapshotFormatError("a package usage entry id is not a string");
    result.packageUsageEntryIds.push_back(QString::fromStdString(id.get<std::string>()));
  }
  return result;
}

}  // namespace

// The time's tax plus that of each line: timeTax 140 with line taxes of 70 and 35 gives 245.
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

// The readable prefix has to come before the marker, because displayNotes keeps only what precedes
// it.
QString SettlementAllocations::settlementNotes() const {
  return kSettlementNotesPrefix + kMarker + toJsonText();
}

// Has three outcomes: the default result when there are no notes or no marker, present with the
// decoded allocations, or unreadable without them. Only the last one logs a warning, and
// `transactionId` serves just to name the row there.
SettlementSnapshotRead SettlementAllocations::readNotes(const std::optional<QString>& notes,
                                                       const QString& transactionId) {
  if (!notes) return {};
  const qsizetype at = notes->indexOf(kMarker);
  if (at < 0) return {};
  // Everything from the marker to the end must be one JSON value. Text appended after the snapshot
  // would make the parse fail and the notes unreadable.
  const std::string text = notes->mid(at + kMarker.size()).toStdString();
  std::string problem;
  // The last argument turns parse exceptions off, so a syntax error comes back as a discarded
  // value, tested next.
  const OrderedJson json = OrderedJson::parse(text, nullptr, false);
  if (json.is_discarded()) {
    problem = "not valid JSON";
  } else {
    try {
      return {SettlementSnapshotState::present, decode(json)};
    } catch (const SnapshotFormatError& error) {
      problem = error.what();
    } catch (const OrderedJson::exception& error) {
      // Exceptions of the JSON library itself are handled like format errors, so neither kind
      // leaves this method.
      problem = error.what();
    }
  }
  Logger::warning(QStringLiteral("Unreadable settlement allocation snapshot in transaction %1").arg(transactionId),
                  QString::fromStdString(problem));
  return {SettlementSnapshotState::unreadable, std::nullopt};
}

// Drops the state, so notes without a snapshot and notes with an unreadable one both give none.
// Code that must tell them apart needs readNotes.
std::optional<SettlementAllocations> SettlementAllocations::fromNotes(const std::optional<QString>& notes,
                                                                      const QString& transactionId) {
  return readNotes(notes, transactionId).allocations;
}

// Cuts at the marker without parsing, so an unreadable snapshot is hidden as well. Notes that
// begin with the marker give an empty text, not none.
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
