/*
 * Books customers' points as signed entries that this code only inserts: earn and restore add,
 * redeem and reverse take away. Each entry carries a key derived from its transaction, session or
 * refund, looked up before the insert, so a repeated command books nothing twice. redemptionValue
 * prices points and discountedInvoice spreads that value over the bill; earn and redeem then need
 * the transaction row to exist already, because they read it back. Refunds enter through
 * correctReturn or reversePackageRefund, which work out how many points must be offset in total
 * and book only what earlier offsets left missing.
 */
#include "features/customers/domain/services/loyalty_ledger.h"

#include "core/database/app_database.h"
#include "core/database/customer_identity_resolver.h"
#include "core/database/daos/customers_dao.h"
#include "core/database/daos/dao_support.h"
#include "core/database/daos/loyalty_entries_dao.h"
#include "core/database/daos/settings_dao.h"
#include "core/database/daos/transactions_dao.h"
#include "core/database/instant_range.h"
#include "core/database/money_semantics.h"
#include "core/database/transaction_kinds.h"
#include "core/error/exceptions.h"
#include "core/utils/id_generator.h"
#include "core/utils/money.h"
#include "core/utils/ordered_json.h"
#include "features/customers/domain/services/loyalty_settings_keys.h"
#include "core/database/ledgers/settlement_allocations.h"

#include <algorithm>
#include <cstdlib>

namespace orvanta {

namespace {

// These texts are stored as the entry kind, and the last two also form part of the offset keys.
// Changing one would hide existing rows from the lookups and let a retry book them again.
const QLatin1String kEarn{"earn"};
const QLatin1String kRedeem{"redeem"};
const QLatin1String kReverse{"reverse"};
const QLatin1String kRestore{"restore"};
// The exact start of what collectionAllocationText writes. collectionAllocations tests for it
// before parsing, so the writer must keep this key first and add no spaces.
constexpr std::string_view kAllocationPrefix = R"({"collection_allocations":)";

[[noreturn]] void rateInvalid() {
  throw ValidationException(QStringLiteral("معدلات الولاء يجب أن تكون أعداداً صحيحة موجبة"),
                            QStringLiteral("LOYALTY_RATE_INVALID"));
}

QString earnKey(const QString& transactionId) { return QStringLiteral("loyalty-earn:") + transactionId; }

// A session settlement is keyed by its session instead of its row, so one session can spend points
// only once even if it gets a second settlement row. Other rows are keyed by their own id.
QString redeemKey(const TransactionModel& row) {
  if (row.type == TransactionType::sessionSettlement && row.sessionId) {
    return QStringLiteral("loyalty-redeem:session:") + *row.sessionId;
  }
  return QStringLiteral("loyalty-redeem:sale:") + row.id;
}

QString offsetKey(const QString& kind, const QString& refundId) {
  return QStringLiteral("loyalty-") + kind + QLatin1Char(':') + refundId;
}

int64_t loyaltyMagnitude(int64_t value) { return value < 0 ? -value : value; }

// The member discount a settlement's allocation snapshot kept in its notes; 0 without one.
int64_t memberDiscountOf(const TransactionModel& sale) {
  const auto allocations = SettlementAllocations::fromNotes(sale.notes, sale.id);
  return allocations ? allocations->memberDiscount : 0;
}

// The points that must be offset in all once `refunded` of `base` has been paid back.
int64_t share(int64_t points, int64_t base, int64_t refunded) {
  // The share is taken of everything paid back so far, not of one refund, so rounding does not
  // pile up over many small refunds. Without a positive base there is nothing to divide by and no
  // points are due.
  if (base <= 0 || refunded < 1) return 0;
  return InvoiceCalculator::cumulativeShare(loyaltyMagnitude(points), base, refunded);
}

}  // namespace

LoyaltySettings LoyaltyLedger::settings() const {
  // Read once and then kept, so all steps done with this ledger count with the same rates. A
  // setting changed afterwards is not seen by it.
  if (settings_) return *settings_;
  const SettingsDao& dao = db_.settingsDao();
  LoyaltySettings s;
  const auto enabled = dao.getSetting(loyalty_keys::enabled);
  // Only the exact text "true" turns the programme on; a missing setting means off.
  s.enabled = enabled && enabled->value == QLatin1String("true");
  // With the fallback values, 1000 piastres earn 1 point and a point takes 50 piastres off a bill.
  s.pointsPerUnit = dao.getIntSetting(loyalty_keys::pointsPerUnit, 1);
  s.unitPiastres = dao.getIntSetting(loyalty_keys::unitPiastres, 1000);
  s.pointValuePiastres = dao.getIntSetting(loyalty_keys::pointValuePiastres, 50);
  settings_ = s;
  return s;
}

TransactionModel LoyaltyLedger::requireTransaction(const QString& id) const {
  auto row = db_.transactionsDao().getTransactionById(id);
  if (!row) {
    throw NotFoundException(QStringLiteral("المعاملة المطلوبة للولاء غير موجودة"),
                            QStringLiteral("LOYALTY_TRANSACTION_NOT_FOUND"));
  }
  return *row;
}

namespace {

// The points a row earns under settings `s` that are on and valid: 0 without a customer, for a
// kind that earns nothing, or below one unit paid.
int64_t pointsEarned(const LoyaltySettings& s, const QString& type, int64_t amount, const QString& method,
                     const std::optional<QString>& customerId) {
  if (!normalizedCustomerId(customerId)) return 0;
  if (type != TransactionType::sale && type != TransactionType::sessionSettlement && type != TransactionType::debtCollection &&
      type != TransactionType::packageSale) {
    return 0;
  }
  // Integer division counts whole units only: at 1 point per 1000, a basis of 25900 earns 25
  // points and the other 900 is dropped, not carried over. A negative basis ends at 0.
  const int64_t basis = MoneySemantics::tenderEffect(type, amount, method);
  // A rate large enough to wrap the count fails the command instead of storing a wrapped figure.
  return std::max<int64_t>(
      0, checkedMultiplySignedInt64(s.pointsPerUnit, basis / s.unitPiastres, QStringLiteral("loyalty earned points")));
}

}  // namespace

// Forecasts what earn would book without writing anything. Both go through pointsEarned, so a
// change to the rule belongs there and not in either caller.
int64_t LoyaltyLedger::earnablePoints(const QString& type, int64_t amount, const QString& method,
                                      const std::optional<QString>& customerId) const {
  const LoyaltySettings s = settings();
  if (!s.enabled) return 0;
  if (!s.ratesValid()) rateInvalid();
  return pointsEarned(s, type, amount, method, customerId);
}

std::optional<QString> LoyaltyLedger::earn(const QString& transactionId, const std::optional<QString>& entryId) const {
  const LoyaltySettings s = settings();
  if (!s.enabled) return std::nullopt;
  // Must come before pointsEarned, which divides by unitPiastres.
  if (!s.ratesValid()) rateInvalid();
  const TransactionModel row = requireTransaction(transactionId);
  const int64_t points = pointsEarned(s, row.type, row.amount, row.paymentMethod, row.customerId);
  if (points <= 0) return std::nullopt;
  const int64_t basis = MoneySemantics::tenderEffect(row.type, row.amount, row.paymentMethod);
  const QString key = earnKey(row.id);
  if (const auto existing = db_.loyaltyEntriesDao().getByIdempotencyKey(key)) return existing->id;
  const QString id = entryId.value_or(newUuidV4());
  // pointsEarned gives 0 without a customer, so customerId holds a value by now. The entry takes
  // the row's time instead of the current one.
  auto entry = LoyaltyEntriesCompanion::insert(id, *row.customerId, kEarn, points, key, row.createdAt);
  // Basis and rates are kept on the entry because the settings may change later;
  // reverseCollections divides by this basis to find how many points to take back.
  entry.moneyBasis = basis;
  entry.ratePointsPerUnit = std::optional<int64_t>(s.pointsPerUnit);
  entry.rateUnitPiastres = std::optional<int64_t>(s.unitPiastres);
  entry.transactionId = std::optional<QString>(row.id);
  entry.sessionId = row.sessionId;
  entry.employeeId = std::optional<QString>(row.employeeId);
  db_.loyaltyEntriesDao().insertEntry(entry);
  return id;
}

// Checks and prices a redemption but writes nothing; the points leave the balance only when redeem
// is called.
int64_t LoyaltyLedger::redemptionValue(int64_t billTotal, const std::optional<QString>& customerId,
                                       int64_t points) const {
  // Leaves before the settings are read, so a bill without points passes even when the programme
  // is off.
  if (points == 0) return 0;
  if (points < 0) {
    throw ValidationException(QStringLiteral("عدد النقاط المطلوب غير صالح"), QStringLiteral("LOYALTY_POINTS_INVALID"));
  }
  const LoyaltySettings s = settings();
  if (!s.enabled) throw DatabaseException(QStringLiteral("برنامج الولاء غير مفعّل"), QStringLiteral("LOYALTY_DISABLED"));
  if (!s.ratesValid()) rateInvalid();
  const auto customer = normalizedCustomerId(customerId);
  if (!customer) {
    throw DatabaseException(QStringLiteral("اختر العميل أولاً لاستخدام النقاط"),
                            QStringLiteral("LOYALTY_CUSTOMER_REQUIRED"));
  }
  CustomerIdentityResolver(db_).requireUnmerged(*customer);
  if (!db_.customersDao().getCustomerById(*customer)) throw NotFoundException(QStringLiteral("العميل غير موجود"));
  const int64_t balance = db_.loyaltyEntriesDao().balance(*customer);
  // Reversals are booked without looking at the balance, so points already spent can take it below
  // zero. That counts as none available.
  if (std::max<int64_t>(balance, 0) < points) {
    throw DatabaseException(QStringLiteral("رصيد النقاط المتاح غير كافٍ"), QStringLiteral("LOYALTY_INSUFFICIENT_POINTS"));
  }
  // points <= balance, so the product cannot overflow unless the rate is absurd; check anyway.
  int64_t value = 0;
  // At 50 piastres a point, 120 points are worth 6000: accepted on a bill of 6000, refused on one
  // of 5999.
  if (__builtin_mul_overflow(points, s.pointValuePiastres, &value) || value > billTotal) {
    throw DatabaseException(QStringLiteral("قيمة النقاط أكبر من قيمة الفاتورة"), QStringLiteral("LOYALTY_EXCEEDS_BILL"));
  }
  return value;
}

InvoiceQuote LoyaltyLedger::discountedInvoice(const InvoiceQuote& quote, const std::vector<int64_t>& lineTotals,
                                              int64_t loyaltyDiscount) {
  if (loyaltyDiscount == 0) return quote;
  // What remains to pay is split between net and tax by their old weights. Example: subtotal and
  // net 10000, tax 1400 and a loyalty discount of 1140 leave 10260, split into 9000 and 1260, so
  // allocate gets a discount of 1000 and a tax of 1260. An earlier discount stays included, since
  // the new net is taken from the full subtotal.
  const std::vector<int64_t> parts = InvoiceCalculator::splitByWeight(quote.total - loyaltyDiscount, {quote.net, quote.tax});
  return InvoiceCalculator::allocate(quote.subtotal - parts[0], parts[1], lineTotals);
}

// Books points and value as given, without looking at the balance or the bill again, so both must
// come from redemptionValue. A repeated call answers the id of the entry already there.
std::optional<QString> LoyaltyLedger::redeem(const QString& transactionId, int64_t points, int64_t value,
                                             const std::optional<QString>& entryId) const {
  if (points == 0) return std::nullopt;
  const TransactionModel row = requireTransaction(transactionId);
  const QString key = redeemKey(row);
  if (const auto existing = db_.loyaltyEntriesDao().getByIdempotencyKey(key)) return existing->id;
  CustomerIdentityResolver(db_).requireUnmerged(row.customerId);
  const auto customer = normalizedCustomerId(row.customerId);
  if (!customer) {
    throw DatabaseException(QStringLiteral("اختر العميل أولاً لاستخدام النقاط"),
                            QStringLiteral("LOYALTY_CUSTOMER_REQUIRED"));
  }
  const QString id = entryId.value_or(newUuidV4());
  auto entry = LoyaltyEntriesCompanion::insert(id, *row.customerId, kRedeem, -points, key, row.createdAt);
  entry.moneyBasis = value;
  // value is points times the point value, so the division gives the rate back exactly: 6000 / 120
  // = 50.
  entry.redeemValuePiastres = std::optional<int64_t>(value / points);
  entry.transactionId = std::optional<QString>(row.id);
  entry.sessionId = row.sessionId;
  entry.employeeId = std::optional<QString>(row.employeeId);
  db_.loyaltyEntriesDao().insertEntry(entry);
  return id;
}

int64_t LoyaltyLedger::refunded(const TransactionModel& sale, const QString& refundType, bool discountWhenFree) const {
  // A sale covered wholly by discounts has an amount of 0, so its returns are measured by their
  // discount instead of by money.
  const bool byDiscount = discountWhenFree && sale.amount == 0;
  // The refund being corrected is already a stored row, so the sum includes it along with the
  // earlier ones.
  const auto rows = db_.transactions().list("WHERE original_sale_id = ? AND type = ? AND is_deleted = 0",
                                            {sale.id, refundType});
  int64_t sum = 0;
  for (const TransactionModel& r : rows) sum += loyaltyMagnitude(byDiscount ? r.discount : r.amount);
  return sum;
}

void LoyaltyLedger::insertOffset(const LoyaltyEntryModel& source, const TransactionModel& refund, const QString& kind,
                                 int64_t points, const QString& key, const std::optional<QString>& reason) const {
  // The offset goes to the customer of the source entry, not the one on the refund row, so it
  // lands where the points were booked.
  auto entry = LoyaltyEntriesCompanion::insert(newUuidV4(), source.customerId, kind, points, key, refund.createdAt);
  entry.moneyBasis = loyaltyMagnitude(refund.amount);
  entry.sourceEntryId = std::optional<QString>(source.id);
  entry.transactionId = std::optional<QString>(refund.id);
  entry.sessionId = refund.sessionId;
  entry.employeeId = std::optional<QString>(refund.employeeId);
  entry.reason = reason;
  db_.loyaltyEntriesDao().insertEntry(entry);
}

// target is the total due over all refunds so far, not this refund's part. Example: 10 points
// earned on 10000; a refund of 4000 has target 4 and books 4, then one of the remaining 6000 has
// target 10, finds 4 done and books 6.
void LoyaltyLedger::offset(const LoyaltyEntryModel& source, const TransactionModel& refund, const QString& kind,
                           int64_t target) const {
  const QString key = offsetKey(kind, refund.id);
  LoyaltyEntriesDao& entries = db_.loyaltyEntriesDao();
  if (entries.getByIdempotencyKey(key)) return;
  int64_t done = 0;
  for (const LoyaltyEntryModel& e : entries.offsets(source.id, kind)) done += loyaltyMagnitude(e.points);
  const int64_t missing = target - done;
  if (missing <= 0) return;
  insertOffset(source, refund, kind, kind == kReverse ? -missing : missing, key, std::nullopt);
}

std::optional<LoyaltyEntryModel> LoyaltyLedger::entryByIdOrKey(const std::optional<QString>& id,
                                                               const QString& key) const {
  // A given id decides alone: if it finds no entry, the key is not tried. A blank id counts as
  // none given.
  if (id && !id->trimmed().isEmpty()) return db_.loyaltyEntriesDao().getById(id->trimmed());
  return db_.loyaltyEntriesDao().getByIdempotencyKey(key);
}

void LoyaltyLedger::correctReturn(const QString& returnTransactionId, const LoyaltyReturnCorrection& correction) const {
  if (!settings().enabled) return;
  const TransactionModel returnRow = requireTransaction(returnTransactionId);
  const TransactionModel sale = requireTransaction(returnRow.originalSaleId.value_or(QString()));
  if (!normalizedCustomerId(sale.customerId)) return;
  const int64_t paidBack = refunded(sale, TransactionType::returnType, true);

  // Earned points first.
  if (sale.paymentMethod == PaymentMethod::onAccount) {
    // For an on-account sale the points to take back are those earned by the customer's debt
    // collections. A return that itself goes on account pays out no money and leaves them alone.
    if (returnRow.paymentMethod != PaymentMethod::onAccount && returnRow.amount < 0) reverseCollections(returnRow);
  } else if (const auto earned = entryByIdOrKey(correction.earnEntryId, earnKey(sale.id))) {
    offset(*earned, returnRow, kReverse, share(earned->points, sale.amount, paidBack));
  }

  // Then spent points.
  const auto spent = entryByIdOrKey(correction.redeemEntryId, redeemKey(sale));
  if (!spent) return;
  int64_t target = 0;
  // A full settlement correction gives back all the points spent, whatever amounts were refunded.
  if (correction.scope == LoyaltyCorrectionScope::fullSettlement) {
    target = loyaltyMagnitude(spent->points);
  } else {
    int64_t base = sale.amount;
    // With nothing paid there is no amount to take a share of, so the discount without its member
    // part serves as base: a discount of 6000 with 1000 for membership gives 5000.
    if (base < 1) base = std::max<int64_t>(sale.discount - memberDiscountOf(sale), 0);
    target = share(spent->points, base, paidBack);
  }
  offset(*spent, returnRow, kRestore, target);
}

// Works out the whole family's position instead of this return's alone. Money paid back on
// on-account sales is laid over the debt collections, oldest first, and points that earlier
// reversals took are subtracted. The rest is booked as one entry whose reason records the split.
void LoyaltyLedger::reverseCollections(const TransactionModel& returnRow) const {
  LoyaltyEntriesDao& entries = db_.loyaltyEntriesDao();
  const QString key = offsetKey(kReverse, returnRow.id);
  if (entries.getByIdempotencyKey(key)) return;
  const std::vector<QString> family = CustomerIdentityResolver(db_).familyOf(returnRow.customerId.value_or(QString()));
  SqlArgs args;
  const std::string filter = dao::familyFilter(family, args);
  const auto rows = db_.transactions().list(
      "WHERE is_deleted = 0 AND " + filter + " ORDER BY " + oldestFirst("created_at") + ", id ASC", args);

  std::map<QString, const TransactionModel*> byId;
  // The map points into rows, which must stay unchanged while it is used.
  for (const TransactionModel& r : rows) byId[r.id] = &r;
  int64_t paidBack = 0;
  for (const TransactionModel& r : rows) {
    // Only returns paid out in money count, and only when their sale is among these rows and was
    // on account.
    if (r.type != TransactionType::returnType || r.paymentMethod == PaymentMethod::onAccount || !r.originalSaleId) continue;
    const auto sold = byId.find(*r.originalSaleId);
    if (sold != byId.end() && sold->second->paymentMethod == PaymentMethod::onAccount)
      paidBack += loyaltyMagnitude(r.amount);
  }

  std::map<QString, int64_t> already;
  for (const QString& member : family) {
    // Every member is searched because a combined reversal sits with the customer of its first
    // source, who may be any of the family. Reversals without a recorded split add nothing here.
    for (const LoyaltyEntryModel& e : db_.loyaltyEntries().list("WHERE customer_id = ? AND kind = ?", {member, QString(kReverse)})) {
      for (const auto& [earnId, points] : collectionAllocations(e.reason)) already[earnId] += points;
    }
  }

  int64_t remaining = paidBack;
  std::vector<std::pair<QString, int64_t>> pending;
  std::optional<LoyaltyEntryModel> firstSource;
  int64_t total = 0;
  for (const TransactionModel& r : rows) {
    if (r.type != TransactionType::debtCollection) continue;
    const int64_t covered = std::min(remaining, r.amount);
    // A collection uses up its part even if it earned nothing, so later ones are not charged for
    // it. Example: 12000 paid back over collections of 10000 and 5000 covers 10000 and 2000; if
    // they earned 10 and 5 points, the targets are 10 and 2.
    remaining -= covered;
    const auto earned = entries.getByIdempotencyKey(earnKey(r.id));
    if (!earned || covered <= 0 || earned->moneyBasis <= 0) continue;
    const int64_t target = InvoiceCalculator::cumulativeShare(earned->points, earned->moneyBasis, covered);
    const int64_t missing = target - already[earned->id];
    if (missing <= 0) continue;
    pending.emplace_back(earned->id, missing);
    total += missing;
    if (!firstSource) firstSource = earned;
  }
  if (pending.empty()) return;
  // One key per return allows one entry, so the total is hung on the first source and the reason
  // tells later runs how much each earning lost.
  insertOffset(*firstSource, returnRow, kReverse, -total, key, collectionAllocationText(pending));
}

void LoyaltyLedger::reversePackageRefund(const QString& refundTransactionId) const {
  if (!settings().enabled) return;
  const TransactionModel refund = requireTransaction(refundTransactionId);
  const TransactionModel sale = requireTransaction(refund.originalSaleId.value_or(QString()));
  const auto earned = db_.loyaltyEntriesDao().getByIdempotencyKey(earnKey(sale.id));
  if (!earned) return;
  // Only earned points are handled here. The share grows with all refunds of the sale, measured by
  // amount alone.
  offset(*earned, refund, kReverse,
         share(earned->points, sale.amount, refunded(sale, TransactionType::packageRefund, false)));
}

std::map<QString, int64_t> LoyaltyLedger::collectionAllocations(const std::optional<QString>& reason) {
  std::map<QString, int64_t> out;
  if (!reason) return out;
  const std::string text = reason->toStdString();
  // Any other reason, such as typed text, answers an empty map without being parsed.
  if (text.compare(0, kAllocationPrefix.size(), kAllocationPrefix) != 0) return out;
  const auto json = parseJson(*reason);
  if (!json || !json->is_object()) return out;
  const auto member = json->find("collection_allocations");
  if (member == json->end() || !member->is_object()) return out;
  for (const auto& [id, points] : member->items()) {
    if (points.is_number_integer()) out[fromStd(id)] = points.get<int64_t>();
  }
  return out;
}

// The counterpart of collectionAllocations. Points are written as positive counts per earn entry
// id, although the entry that carries them is negative.
QString LoyaltyLedger::collectionAllocationText(const std::vector<std::pair<QString, int64_t>>& allocations) {
  OrderedJson inner = OrderedJson::object();
  for (const auto& [id, points] : allocations) inner[toStd(id)] = points;
  OrderedJson outer = OrderedJson::object();
  outer["collection_allocations"] = inner;
  return jsonText(outer);
}

}  // namespace orvanta
