/*
 * Turns rows of name, phone and notes into customers. The snapshot and checkRow both build phone
 * keys with the "p:" prefix, and the repository compares them to find duplicates, so the two sides
 * must keep the same form. insert works from the values checkRow stored, not from the cells, and
 * the value names must therefore match in both.
 */
#include "features/data_import/data/handlers/customer_import_handler.h"

#include "core/database/app_database.h"
#include "core/database/customer_phone.h"
#include "core/utils/text_validation.h"
#include "features/customers/data/datasources/customers_local_data_source.h"
#include "features/data_import/data/import_value_parsers.h"

namespace orvanta {

namespace {

constexpr int kMaxCustomerNameLength = 200;

}  // namespace

CustomerImportHandler::CustomerImportHandler(std::shared_ptr<const CustomersLocalDataSource> customers)
    : customers_(std::move(customers)) {}

const std::vector<ImportField>& CustomerImportHandler::fields() const {
  static const std::vector<ImportField> kFields = {
      {QStringLiteral("name"), true, {"name", "customer", "customer name", "الاسم", "اسم", "اسم العميل", "العميل"}},
      {QStringLiteral("phone"), true,
       {"phone", "mobile", "tel", "phone number", "الهاتف", "رقم الهاتف", "الموبايل", "رقم الموبايل", "الجوال",
        "تليفون", "التليفون", "رقم التليفون"}},
      {QStringLiteral("notes"), false, {"notes", "note", "ملاحظات", "ملاحظة"}},
  };
  return kFields;
}

ImportSnapshot CustomerImportHandler::readSnapshot(AppDatabase& db) const {
  ImportSnapshot snapshot;
  // Deleted customers are left out, so their numbers do not block an import.
  for (const SqlRow& row : db.select("SELECT phone FROM customers WHERE is_deleted = 0 AND phone IS NOT NULL")) {
    const QString phone = row.at(0).toText();
    if (const std::optional<QString> digits = normalizeCustomerPhone(phone)) {
      snapshot.existingKeys.insert(QStringLiteral("p:") + *digits);
    }
    // The set absorbs the case where both forms are equal. A stored phone that yields neither form
    // adds no key and so matches no row.
    if (const std::optional<QString> mobile = normalizeEgyptianMobile(phone)) {
      snapshot.existingKeys.insert(QStringLiteral("p:") + *mobile);
    }
  }
  return snapshot;
}

ImportRowCheck CustomerImportHandler::checkRow(const ImportCells& cells, const ImportSnapshot&) const {
  QStringList problems;
  const QString name = cellText(cells, QStringLiteral("name")).trimmed();
  // The trimmed name is passed as both cell and name, because inner white space is stored as typed
  // and there is no cleaned form to compare with.
  checkImportName(name, name, kMaxCustomerNameLength, problems);
  const std::optional<QString> phone = normalizeEgyptianMobile(cellText(cells, QStringLiteral("phone")));
  if (!phone) problems << QStringLiteral("رقم الهاتف غير صالح");
  const QString notes = cellText(cells, QStringLiteral("notes"));
  if (auto problem = controlCharactersProblem(notes, QStringLiteral("الملاحظات"), TextLines::multi)) problems << *problem;
  if (!problems.isEmpty()) return ImportRowCheck::invalid(std::move(problems));

  ImportRowCheck check;
  check.values.insert(QStringLiteral("name"), name);
  // The early return above guarantees that phone holds a value here.
  check.values.insert(QStringLiteral("phone"), *phone);
  check.values.insert(QStringLiteral("notes"), notes);
  check.key = QStringLiteral("p:") + *phone;
  return check;
}

void CustomerImportHandler::insert(AppDatabase& db, const ImportRowCheck& check, const QString&) const {
  // Notes of nothing but white space are stored as absent rather than as an empty text; other
  // notes go in unchanged.
  const QString notes = check.values.value(QStringLiteral("notes")).toString();
  (void)customers_->create(db, check.values.value(QStringLiteral("name")).toString(),
                           notes.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(notes),
                           check.values.value(QStringLiteral("phone")).toString());
}

}  // namespace orvanta
