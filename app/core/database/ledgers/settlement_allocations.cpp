#include "core/database/ledgers/settlement_allocations.h"

#include "core/utils/json_events.h"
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
// when reading; of a member written twice the last counts, and members not named here are passed
// over.
//
// The settlement history reads fifty snapshots at a time, so a snapshot is decoded while it is
// scanned (json_events) instead of being built into a document and looked up in.

// One member's value as the checks below need it: what kind of JSON value it was and, for a
// scalar, its value. A number keeps the scanner's split into negative integers, non-negative
// integers and the rest.
struct Scalar {
  enum class Kind { absent, null, boolean, integer, nonNegative, otherNumber, text, container };
  Kind kind = Kind::absent;
  bool flag = false;
  int64_t integer = 0;
  uint64_t nonNegative = 0;
  std::string text;
};

int64_t integerOf(const Scalar& value, const char* key) {
  switch (value.kind) {
    case Scalar::Kind::integer:
      return value.integer;
    case Scalar::Kind::nonNegative:
      if (value.nonNegative <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
        return static_cast<int64_t>(value.nonNegative);
      }
      throw SnapshotFormatError(std::string("\"") + key + "\" is not an integer within 64 bits");
    case Scalar::Kind::otherNumber:
      throw SnapshotFormatError(std::string("\"") + key + "\" is not an integer within 64 bits");
    default:
      throw SnapshotFormatError(std::string("\"") + key + "\" is not a number");
  }
}

int64_t requiredInteger(const Scalar& value, const char* key) {
  if (value.kind == Scalar::Kind::absent) throw SnapshotFormatError(std::string("\"") + key + "\" is missing");
  return integerOf(value, key);
}

int64_t integerOrZero(const Scalar& value, const char* key) {
  if (value.kind == Scalar::Kind::absent || value.kind == Scalar::Kind::null) return 0;
  return integerOf(value, key);
}

// QString::fromUtf8 would drop a leading byte-order mark; the text keeps it.
QString snapshotText(const std::string& bytes) {
  QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
  return decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

QString requiredText(const Scalar& value, const char* key) {
  if (value.kind != Scalar::Kind::text) throw SnapshotFormatError(std::string("\"") + key + "\" is not a string");
  return snapshotText(value.text);
}

std::optional<QString> optionalText(const Scalar& value, const char* key) {
  if (value.kind == Scalar::Kind::absent || value.kind == Scalar::Kind::null) return std::nullopt;
  if (value.kind != Scalar::Kind::text) throw SnapshotFormatError(std::string("\"") + key + "\" is not a string");
  return snapshotText(value.text);
}

// The members of one element of "lines", as read; `object` is false for an element that is no object.
struct LineMembers {
  bool object = false;
  Scalar ref, productId, name, quantity, unitPrice, net, tax, restockable, cafeteriaOrderId;
};

SettlementLineSnapshot lineOf(const LineMembers& m) {
  if (!m.object) throw SnapshotFormatError("a line is not an object");
  SettlementLineSnapshot line;
  line.ref = requiredText(m.ref, "ref");
  line.productId = requiredText(m.productId, "product_id");
  line.name = requiredText(m.name, "name");
  line.quantity = requiredInteger(m.quantity, "quantity");
  line.unitPrice = requiredInteger(m.unitPrice, "unit_price");
  line.net = requiredInteger(m.net, "net");
  line.tax = requiredInteger(m.tax, "tax");
  if (m.restockable.kind != Scalar::Kind::boolean) throw SnapshotFormatError("\"restockable\" is not a boolean");
  line.restockable = m.restockable.flag;
  line.cafeteriaOrderId = optionalText(m.cafeteriaOrderId, "cafeteria_order_id");
  return line;
}

// Collects the snapshot's members while the parser reads it. Every start of an object or array
// opens one frame and its end closes it; a value goes to the member its frame and the last key
// name, or nowhere.
class SnapshotReader {
 public:
  bool null() { return put([](Scalar& v) { v.kind = Scalar::Kind::null; }); }
  bool boolean(bool value) {
    return put([value](Scalar& v) {
      v.kind = Scalar::Kind::boolean;
      v.flag = value;
    });
  }
  bool integer(int64_t value) {
    return put([value](Scalar& v) {
      v.kind = Scalar::Kind::integer;
      v.integer = value;
    });
  }
  bool nonNegative(uint64_t value) {
    return put([value](Scalar& v) {
      v.kind = Scalar::Kind::nonNegative;
      v.nonNegative = value;
    });
  }
  bool otherNumber(std::string_view) {
    return put([](Scalar& v) { v.kind = Scalar::Kind::otherNumber; });
  }
  bool text(std::string_view value) {
    return put([value](Scalar& v) {
      v.kind = Scalar::Kind::text;
      v.text.assign(value);
    });
  }

  bool startObject() { return open(true); }
  bool startArray() { return open(false); }
  bool endObject() { return close(); }
  bool endArray() { return close(); }

  bool key(std::string_view name) {
    key_.assign(name);
    return true;
  }

  void error(size_t offset, const char* what) {
    problem_ = std::string("not valid JSON: ") + what + " at byte " + std::to_string(offset);
  }

  [[nodiscard]] const std::string& problem() const { return problem_; }

  // The snapshot the members make, by the rules above; throws SnapshotFormatError.
  [[nodiscard]] SettlementAllocations decoded() const {
    if (!rootObject_) throw SnapshotFormatError("the snapshot is not an object");
    if (!linesArray_) throw SnapshotFormatError("\"lines\" is not an array");
    SettlementAllocations result;
    result.lines.reserve(lines_.size());
    for (const LineMembers& line : lines_) result.lines.push_back(lineOf(line));
    result.timeNet = requiredInteger(timeNet_, "time_net");
    result.timeTax = requiredInteger(timeTax_, "time_tax");
    result.loyaltyDiscount = requiredInteger(loyaltyDiscount_, "loyalty_discount");
    result.memberDiscount = integerOrZero(memberDiscount_, "member_discount");
    result.memberDiscountPercent = integerOrZero(memberDiscountPercent_, "member_discount_percent");
    result.membershipId = optionalText(membershipId_, "membership_id");
    result.loyaltyEarnEntryId = optionalText(loyaltyEarnEntryId_, "loyalty_earn_entry_id");
    result.loyaltyRedeemEntryId = optionalText(loyaltyRedeemEntryId_, "loyalty_redeem_entry_id");
    if (!usagesArray_) throw SnapshotFormatError("\"package_usage_entry_ids\" is not an array");
    for (const Scalar& id : usages_) {
      if (id.kind != Scalar::Kind::text) throw SnapshotFormatError("a package usage entry id is not a string");
      result.packageUsageEntryIds.push_back(snapshotText(id.text));
    }
    return result;
  }

 private:
  enum class Frame { snapshot, lines, line, usages, passedOver };

  // The member the next value belongs to in the current frame, or none.
  Scalar* slot() {
    if (frames_.empty()) return nullptr;
    switch (frames_.back()) {
      case Frame::snapshot:
        if (key_ == "time_net") return &timeNet_;
        if (key_ == "time_tax") return &timeTax_;
        if (key_ == "loyalty_discount") return &loyaltyDiscount_;
        if (key_ == "member_discount") return &memberDiscount_;
        if (key_ == "member_discount_percent") return &memberDiscountPercent_;
        if (key_ == "membership_id") return &membershipId_;
        if (key_ == "loyalty_earn_entry_id") return &loyaltyEarnEntryId_;
        if (key_ == "loyalty_redeem_entry_id") return &loyaltyRedeemEntryId_;
        return nullptr;
      case Frame::line: {
        LineMembers& m = lines_.back();
        if (key_ == "ref") return &m.ref;
        if (key_ == "product_id") return &m.productId;
        if (key_ == "name") return &m.name;
        if (key_ == "quantity") return &m.quantity;
        if (key_ == "unit_price") return &m.unitPrice;
        if (key_ == "net") return &m.net;
        if (key_ == "tax") return &m.tax;
        if (key_ == "restockable") return &m.restockable;
        if (key_ == "cafeteria_order_id") return &m.cafeteriaOrderId;
        return nullptr;
      }
      case Frame::lines:
        lines_.emplace_back();  // an element that is no object
        return nullptr;
      case Frame::usages:
        return &usages_.emplace_back();
      case Frame::passedOver:
        return nullptr;
    }
    return nullptr;
  }

  // A scalar value: recorded in its member. A member named again starts afresh.
  template <class Set>
  bool put(Set set) {
    if (frames_.empty()) return true;  // a snapshot that is no object or array
    if (frames_.back() == Frame::snapshot) {
      if (key_ == "lines") setLines(false);
      if (key_ == "package_usage_entry_ids") setUsages(false);
    }
    if (Scalar* member = slot()) {
      *member = Scalar{};
      set(*member);
    }
    return true;
  }

  bool open(bool object) {
    Frame next = Frame::passedOver;
    if (frames_.empty()) {
      rootObject_ = object;
      next = object ? Frame::snapshot : Frame::passedOver;
    } else if (frames_.back() == Frame::snapshot && key_ == "lines") {
      setLines(!object);
      next = object ? Frame::passedOver : Frame::lines;
    } else if (frames_.back() == Frame::snapshot && key_ == "package_usage_entry_ids") {
      setUsages(!object);
      next = object ? Frame::passedOver : Frame::usages;
    } else if (frames_.back() == Frame::lines && object) {
      lines_.emplace_back().object = true;
      next = Frame::line;
    } else if (Scalar* member = slot()) {
      *member = Scalar{};
      member->kind = Scalar::Kind::container;
    }
    frames_.push_back(next);
    return true;
  }

  bool close() {
    frames_.pop_back();
    return true;
  }

  void setLines(bool array) {
    linesArray_ = array;
    lines_.clear();
  }
  void setUsages(bool array) {
    usagesArray_ = array;
    usages_.clear();
  }

  std::vector<Frame> frames_;
  std::string key_;
  std::string problem_;
  bool rootObject_ = false;
  bool linesArray_ = false;
  bool usagesArray_ = false;
  std::vector<LineMembers> lines_;
  std::vector<Scalar> usages_;
  Scalar timeNet_, timeTax_, loyaltyDiscount_, memberDiscount_, memberDiscountPercent_, membershipId_,
      loyaltyEarnEntryId_, loyaltyRedeemEntryId_;
};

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
    problem = "a byte-order mark before the snapshot";
  } else {
    const QByteArray bytes = text.toUtf8();
    SnapshotReader reader;
    if (!json_events::scan(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), reader)) {
      problem = reader.problem();
    } else {
      try {
        return {SettlementSnapshotState::present, reader.decoded()};
      } catch (const SnapshotFormatError& failure) {
        problem = failure.what();
      }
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
