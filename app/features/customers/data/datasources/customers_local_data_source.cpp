/*
 * Keeps the customer register: searching, creating, editing, archiving and loading a profile.
 * Names, phones and notes are checked and normalised by shared helpers before they are written,
 * and the duplicate-phone check runs in the same transaction as the write it guards. Search works
 * in two stages, a broad SQL filter followed by an exact test in Qt, and is right only while the
 * filter lets through whatever the exact test would accept. Archiving first asks for a blocking
 * reason covering debt, packages, memberships and sessions.
 */
#include "features/customers/data/datasources/customers_local_data_source.h"

#include "core/database/app_database.h"
#include "core/database/customer_identity_resolver.h"
#include "core/database/customer_phone.h"
#include "core/database/daos/customer_packages_dao.h"
#include "core/database/daos/customers_dao.h"
#include "core/database/daos/dao_support.h"
#include "core/database/ledgers/package_ledger.h"
#include "core/error/exceptions.h"
#include "core/utils/clock.h"
#include "core/utils/id_generator.h"
#include "core/utils/text_validation.h"

#include "features/customers/domain/services/customer_audit.h"

#include <algorithm>
#include <string>

namespace orvanta {

namespace {

const QString kNotFound = QStringLiteral("العميل غير موجود");

// Returns the trimmed name, and the length limit applies to that form. QString::size counts UTF-16
// units, so a character outside the basic plane, such as most emoji, counts as two.
QString requireName(const QString& name) {
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty()) throw ValidationException(QStringLiteral("اسم العميل مطلوب"));
  if (trimmed.size() > CustomersLocalDataSource::kMaxNameLength) {
    throw ValidationException(QStringLiteral("اسم العميل أطول من الحد المسموح"));
  }
  refuseControlCharacters(trimmed, QStringLiteral("اسم العميل"));
  return trimmed;
}

// The limit is tested on the normalised number, which is also the form that gets stored, so
// separators removed by normalisation do not count. No number is a valid result.
std::optional<QString> requirePhone(const std::optional<QString>& phone) {
  std::optional<QString> digits = normalizeCustomerPhone(phone);
  if (digits && digits->size() > CustomersLocalDataSource::kMaxPhoneLength) {
    throw ValidationException(QStringLiteral("رقم الهاتف أطول من الحد المسموح"));
  }
  return digits;
}

// Notes as stored: trimmed, none when blank; control characters other than line breaks refused.
std::optional<QString> blankToNull(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  // Tested before trimming, so a control character at either end is refused and not silently
  // dropped with the blanks.
  refuseControlCharacters(*text, QStringLiteral("الملاحظات"), TextLines::multi);
  QString trimmed = text->trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  return trimmed;
}

void rejectDuplicatePhone(AppDatabase& db, const std::optional<QString>& phone,
                          const std::optional<QString>& exceptCustomerId = std::nullopt) {
  if (!phone) return;
  const auto holder = db.customersDao().findActiveByNormalisedPhone(*phone);
  // An empty `exceptCustomerId` equals no id, so on creation any active holder is refused; on edit
  // the customer may keep their own number. The exception carries the holder's id as well as the
  // name, so the caller can open that profile.
  if (holder && holder->id != exceptCustomerId) {
    throw DuplicateCustomerPhoneException(
        QStringLiteral("رقم الهاتف مسجّل للعميل ") + holder->name + QStringLiteral(". يمكنك فتح ملفه"), holder->id);
  }
}

Customer requireCustomerById(AppDatabase& db, const QString& id) {
  const auto row = db.customersDao().getCustomerById(id);
  if (!row) throw NotFoundException(kNotFound);
  return customerFromRow(*row);
}

// The query lower-cased the way SQLite's lower() does it (ASCII letters only); none when the
// query holds another cased letter, whose match only the exact test below can decide.
std::optional<QString> sqlLowerName(const QString& query) {
  QString lowered = query;
  for (QChar& ch : lowered) {
    if (ch.unicode() < 128) {
      ch = ch.toLower();
    } else if (ch.toLower() != ch || ch.toUpper() != ch) {
      // One such letter makes the whole query undecidable for SQL: "AHMED 7" becomes "ahmed 7",
      // while "Élan" gives none. Arabic letters have no case and pass through unchanged.
      return std::nullopt;
    }
  }
  return lowered;
}

// True when `query` holds no letter with case: it is found in a name as typed, lower-casing
// the name changing none of the characters it matches.
bool isCaseless(const QString& query) {
  return std::none_of(query.begin(), query.end(), [](QChar c) { return c.toLower() != c || c.toUpper() != c; });
}

// Tries the cheapest test first: a caseless query found in the name as typed needs no
// lower-casing. The second test uses Qt's Unicode lower-casing, so "É" finds "é". The phone is
// compared only when the query itself yields digits, and in normalised form on both sides.
bool matches(const Customer& row, const QString& query, const std::optional<QString>& digits, bool caseless) {
  if (caseless && row.name.contains(query)) return true;
  if (row.name.toLower().contains(query.toLower())) return true;
  if (!digits) return false;
  const auto phone = normalizeCustomerPhone(row.phone);
  return phone && phone->contains(*digits);
}

// The register's columns of a Customer, in its field order, read straight into it: a keystroke
// that matches thousands of customers maps each once.
constexpr const char* kCustomerColumns =
    "SELECT id, name, phone, email, notes, birth_date, credit_enabled, credit_limit, loyalty_points, "
    "free_minutes_balance, created_at, updated_at FROM customers ";

// Reads by position, so the indexes must follow the column order of kCustomerColumns; adding or
// moving a column means changing both. Phone, email, notes and birth date may be null and become
// none.
Customer customerOf(const SqlRow& r) {
  auto text = [](const SqlValue& v) { return v.isNull() ? std::nullopt : std::optional<QString>(v.toText()); };
  Customer c;
  c.id = r.at(0).toText();
  c.name = r.at(1).toText();
  c.phone = text(r.at(2));
  c.email = text(r.at(3));
  c.notes = text(r.at(4));
  c.birthDate = r.at(5).isNull() ? std::nullopt : std::optional<DateTime>(r.at(5).toDateTime());
  c.creditEnabled = r.at(6).toBool();
  c.creditLimit = r.at(7).toInt();
  c.loyaltyPoints = r.at(8).toInt();
  c.freeMinutesBalance = r.at(9).toInt();
  c.createdAt = r.at(10).toDateTime();
  c.updatedAt = r.at(11).toDateTime();
  return c;
}

// Gives one argument per id, to match a placeholder list made from the same count.
SqlArgs idArgs(const std::vector<QString>& ids) {
  SqlArgs args;
  for (const auto& id : ids) args.emplace_back(id);
  return args;
}

// Why a customer's family cannot be archived now, or none.
std::optional<QString> archiveBlocker(AppDatabase& db, const QString& customerId, const DateTime& now) {
  // Any balance other than zero blocks, a negative one included. The checks run in order and the
  // first reason found is the one reported.
  if (db.customersDao().currentDebt(customerId) != 0) {
    return QStringLiteral("لا يمكن أرشفة العميل قبل تسوية رصيد الآجل");
  }
  for (const auto& package : db.customerPackagesDao().getForCustomer(customerId)) {
    // Both conditions are needed, because a package can still be marked active after its expiry;
    // such a package does not block, and neither does one with another status.
    if (package.status == toStorage(CustomerPackageStatus::active) && !PackageLedger::isPastExpiry(package, now)) {
      return QStringLiteral("لا يمكن أرشفة العميل وله باقات سارية");
    }
  }
  // Memberships and sessions are looked up under all family ids, since merging relinks the
  // customers but leaves the ids on those rows alone.
  const auto family = CustomerIdentityResolver(db).familyOf(customerId);
  const std::string in = dao::placeholders(family.size());
  SqlArgs args = idArgs(family);
  SqlArgs membershipArgs = args;
  // The time is added twice, after the ids, for the two comparisons at the end of the query. A
  // membership starting exactly now counts as running, and one expiring exactly now does not.
  membershipArgs.emplace_back(now);
  membershipArgs.emplace_back(now);
  if (db.selectOne("SELECT 1 FROM customer_memberships WHERE customer_id IN (" + in +
                       ") AND is_deleted = 0 AND revoked_at IS NULL AND starts_at <= ? AND expires_at > ? LIMIT 1",
                   membershipArgs)) {
    return QStringLiteral("لا يمكن أرشفة العميل وله عضوية سارية");
  }
  if (db.selectOne("SELECT 1 FROM sessions WHERE customer_id IN (" + in +
                       ") AND is_deleted = 0 AND status IN ('active', 'paused') LIMIT 1",
                   args)) {
    return QStringLiteral("أغلق الجلسات النشطة أو المتوقفة قبل أرشفة العميل");
  }
  return std::nullopt;
}

}  // namespace

CustomersLocalDataSource::CustomersLocalDataSource(std::shared_ptr<const Clock> clock, std::function<QString()> newId)
    : clock_(std::move(clock)), newId_(std::move(newId)) {
  // Guarantees a callable generator, since invoking an empty std::function throws.
  if (!newId_) newId_ = [] { return newUuidV4(); };
}

DateTime CustomersLocalDataSource::now() const {
  return localNowOf(clock_);
}

// Finds active customers by part of the name or phone; a blank query lists them all and skips both
// filter stages.
std::vector<Customer> CustomersLocalDataSource::search(AppDatabase& db, const QString& query) const {
  const QString trimmed = query.trimmed();
  std::vector<Customer> found;
  if (trimmed.isEmpty()) {
    const std::vector<CustomerModel> rows = db.customersDao().listActiveCustomers();
    found.reserve(rows.size());
    for (const auto& row : rows) found.push_back(customerFromRow(row));
    return found;
  }
  // SQL narrows the rows to those that can match, the phones by the same normalisation; the
  // exact test then decides, keeping the list's order. A query without ASCII letters is found
  // in a name as typed: lower() changes only those letters, so it is left out of the scan.
  const std::optional<QString> digits = normalizeCustomerPhone(trimmed);
  const std::optional<QString> lowered = sqlLowerName(trimmed);
  // The letters were lower-cased above, so testing a to z is enough. For digits or Arabic text
  // this lets SQL compare the name directly, without calling lower() on each row.
  const bool asciiCaseless = lowered && std::none_of(lowered->begin(), lowered->end(), [](QChar c) {
                               return c >= QLatin1Char('a') && c <= QLatin1Char('z');
                             });
  // The arguments fill the placeholders in pairs, the lowered name twice and then the digits
  // twice. When the lowered name is null the first condition is true for all active rows, leaving
  // the decision to the exact test. Customers with no visit come last.
  const std::vector<SqlRow> rows =
      db.select(std::string(kCustomerColumns) + "WHERE is_deleted = 0 AND (? IS NULL OR " +
                    (asciiCaseless ? "instr(name, ?) > 0" : "instr(lower(name), ?) > 0") + " OR (? IS NOT NULL AND phone IS NOT NULL AND " +
                    kNormalizedPhoneContainsSql + "(phone, ?))) ORDER BY last_visit_at DESC NULLS LAST",
                {lowered, lowered, digits, digits});
  // Worked out once per search, since it depends only on the query and not on the row.
  const bool caseless = isCaseless(trimmed);
  found.reserve(rows.size());
  for (const SqlRow& row : rows) {
    Customer customer = customerOf(row);
    // This test can only remove rows, not restore ones the SQL left out. A new way of matching
    // added to matches() must therefore be allowed by the query above as well.
    if (matches(customer, trimmed, digits, caseless)) found.push_back(std::move(customer));
  }
  return found;
}

Customer CustomersLocalDataSource::create(AppDatabase& db, const QString& name, const std::optional<QString>& notes,
                                          const std::optional<QString>& phone) const {
  return db.transaction([&] {
    const QString checkedName = requireName(name);
    const std::optional<QString> checkedPhone = requirePhone(phone);
    // Sharing the transaction with the insert keeps another write from taking the number between
    // the check and the new row.
    rejectDuplicatePhone(db, checkedPhone);
    const QString id = newId_();
    const DateTime at = now();
    CustomersCompanion row = CustomersCompanion::insert(id, checkedName, at, at);
    row.phone = checkedPhone;
    row.notes = blankToNull(notes);
    db.customersDao().insertCustomer(row);
    // Reads the row back, so the caller gets the customer as stored, including columns that were
    // not set here.
    return requireCustomerById(db, id);
  });
}

Customer CustomersLocalDataSource::edit(AppDatabase& db, const QString& customerId, const QString& name,
                                        const std::optional<QString>& notes,
                                        const std::optional<QString>& phone) const {
  return db.transaction([&] {
    (void)requireCustomerById(db, customerId);
    // The existence check above goes first, so an unknown id is reported as not found even when
    // the name is also invalid.
    const QString checkedName = requireName(name);
    const std::optional<QString> checkedPhone = requirePhone(phone);
    rejectDuplicatePhone(db, checkedPhone, customerId);
    CustomersCompanion change;
    change.name = checkedName;
    // Phone and notes are replaced, not merged: passing none, or blank notes, clears the stored
    // value. Columns not set in `change`, such as the credit terms, stay as they are.
    change.phone = checkedPhone;
    change.notes = blankToNull(notes);
    change.updatedAt = now();
    db.customersDao().patchCustomer(customerId, change);
    return requireCustomerById(db, customerId);
  });
}

void CustomersLocalDataSource::archive(AppDatabase& db, const QString& customerId) const {
  db.transaction([&] {
    if (!db.customersDao().getCustomerById(customerId)) throw NotFoundException(kNotFound);
    // The reason is looked up in the same transaction as the archiving, so nothing can open a
    // session or add a debt in between.
    if (const auto blocker = archiveBlocker(db, customerId, now())) {
      throw ValidationException(*blocker, QStringLiteral("CUSTOMER_ARCHIVE_BLOCKED"));
    }
    // The DAO's result is tested as well: zero means no customer was archived, which is reported
    // as not found instead of passing as success.
    if (db.customersDao().archiveCustomer(customerId) == 0) throw NotFoundException(kNotFound);
  });
}

CustomerProfileSummary CustomersLocalDataSource::loadProfile(AppDatabase& db, const QString& customerId) const {
  const auto facts = db.customersDao().loadProfileFacts(customerId);
  // An unknown customer yields no facts and is thrown as not found, so callers do not receive an
  // empty summary.
  if (!facts) throw NotFoundException(kNotFound);
  return profileSummaryFromFacts(*facts);
}

}  // namespace orvanta
