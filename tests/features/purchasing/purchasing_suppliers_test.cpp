/*
 * Exercises how the purchasing repository creates, renames, deactivates and lists suppliers,
 * against the database that the fixture provides. Tests call the repository as the admin user,
 * unwrap the outcome with succeeded or failed, and then check the returned value, the audit rows
 * or the captured log. Refusals are also checked by comparing a footprint taken just before the
 * call with one taken after it. Where times matter, the fixture's clock is moved by hand, so
 * timestamps can be compared exactly.
 */
#include "features/purchasing/purchasing_fixture.h"

#include "support/log_capture.h"

namespace orvanta::testing {
namespace {

class PurchasingSuppliersTest : public PurchasingTest {};

// Notes come before phone in createSupplier and both are optional strings, so swapped arguments
// would still compile. The padded notes and the blank phone tell the two apart: one must come back
// trimmed, the other as no value at all.
TEST_F(PurchasingSuppliersTest, aNewSupplierIsStoredTrimmedActiveAndAudited) {
  const Supplier made = succeeded(repository->createSupplier(admin, QStringLiteral("  Nile Foods  "),
                                                             QStringLiteral("  weekly  "), QStringLiteral("   ")));
  EXPECT_EQ(made.name, "Nile Foods");
  EXPECT_EQ(made.notes, QStringLiteral("weekly"));
  EXPECT_EQ(made.phone, std::nullopt);
  EXPECT_TRUE(made.isActive);
  EXPECT_EQ(made.createdAt, now());
  EXPECT_EQ(made.updatedAt, now());
  const auto audits = auditRows(QStringLiteral("create_supplier"));
  ASSERT_EQ(audits.size(), 1u);
  EXPECT_EQ(audits[0].userId, admin);
  EXPECT_EQ(audits[0].entityType, "supplier");
  EXPECT_EQ(audits[0].entityId, made.id);
  EXPECT_EQ(audits[0].oldValue, std::nullopt);
  // The audit text holds the trimmed name and nothing else, so the notes given above must not
  // appear in it.
  EXPECT_EQ(audits[0].newValue, QStringLiteral(R"({"name":"Nile Foods"})"));
}

// Names are unique among suppliers that are not deleted, compared lower-cased in full: the
// capitals of every script fold, not only ASCII's. Every clash is the conflict, never a database
// error.
TEST_F(PurchasingSuppliersTest, aNameTakenUpToLetterCaseIsRefusedAsADuplicate) {
  struct Case {
    const char* stored;
    const char* asked;
    // Deactivates the stored supplier before the clash is tried, since an inactive supplier still
    // holds its name.
    bool storedInactive;
    bool refused;
  };
  // " Acme TRADING " meets an inactive "ACME Trading": trimmed and lower-cased both become "acme
  // trading", so it is refused. "Bakery 2" merely begins with a stored name and is accepted, which
  // shows that whole names are compared.
  for (const Case& c : std::initializer_list<Case>{{"ACME Trading", "acme trading", false, true},
                                                   {"ACME Trading", " Acme TRADING ", true, true},
                                                   {"ÉCOLE", "ÉCOLE", false, true},
                                                   {"ÉCOLE", "école", false, true},
                                                   {"École Café", "école CAFÉ", true, true},
                                                   {"ΑΘΗΝΑ", "αθηνα", false, true},
                                                   {"مخبز النور", "مخبز النور", false, true},
                                                   {"مخبز النور", "مخبز النور 2", false, false},
                                                   {"Bakery", "Bakery 2", false, false}}) {
    // Several rows store the same name, such as "ACME Trading" in the first two, so each round has
    // to start without the suppliers of the last one.
    sync([](AppDatabase& d) { d.execute("DELETE FROM audit_logs"); d.execute("DELETE FROM suppliers"); });
    const QString first = supplier(QString::fromUtf8(c.stored));
    if (c.storedInactive) (void)succeeded(repository->deactivateSupplier(admin, first));
    // Taken after the setup writes, so that any difference found later comes from the refused call
    // alone.
    const auto before = footprint();
    const Result<Supplier> second =
        repository->createSupplier(admin, QString::fromUtf8(c.asked), std::nullopt, std::nullopt).result();
    if (c.refused) {
      ASSERT_TRUE(second.isFailure()) << c.asked;
      EXPECT_EQ(second.failure(), ConflictFailure(QStringLiteral("يوجد مورد نشط بنفس الاسم"),
                                                  QStringLiteral("DUPLICATE_SUPPLIER_NAME")))
          << c.asked;
      // Has to run before "Someone Else" is added below, because that insert would itself change
      // the footprint.
      EXPECT_EQ(footprint(), before) << c.asked;
      // Renaming the other way round is refused alike.
      const QString other = supplier(QStringLiteral("Someone Else"));
      // An update has to detect the clash as well as a create, here when an existing supplier asks
      // for a name that another one holds.
      EXPECT_EQ(failed(repository->updateSupplier(admin, other, QString::fromUtf8(c.asked), std::nullopt, std::nullopt))
                    .code(),
                "DUPLICATE_SUPPLIER_NAME")
          << c.asked;
    } else {
      EXPECT_TRUE(second.isOk()) << c.asked << ": " << (second.isOk() ? "" : second.failure().message().toStdString());
    }
  }
}

// "ACME" and "Acme" fold to the same text, so the edit succeeds only if the uniqueness check skips
// the supplier being edited.
TEST_F(PurchasingSuppliersTest, anEditKeepsTheSupplierItsOwnNameInAnotherCase) {
  const QString id = supplier(QStringLiteral("ACME"));
  (void)succeeded(repository->deactivateSupplier(admin, id));
  // Separates the edit from the creation and the deactivation, so updatedAt can equal now() only
  // if the edit itself wrote it.
  clock->advanceSeconds(60);
  const Supplier edited = succeeded(
      repository->updateSupplier(admin, id, QStringLiteral("Acme"), std::nullopt, QStringLiteral(" 0100 ")));
  EXPECT_EQ(edited.name, "Acme");
  EXPECT_EQ(edited.phone, QStringLiteral("0100"));
  EXPECT_FALSE(edited.isActive) << "an edit never reactivates";
  EXPECT_EQ(edited.updatedAt, now());
  // An absent phone empties the column.
  EXPECT_EQ(succeeded(repository->updateSupplier(admin, id, QStringLiteral("Acme"), std::nullopt, std::nullopt)).phone,
            std::nullopt);
  EXPECT_EQ(auditRows(QStringLiteral("update_supplier")).back().newValue, QStringLiteral(R"({"name":"Acme"})"));
}

// An unknown id sent with a blank name must report the missing supplier, and the same blank name
// with a real id must report the name. Checking the name first would give the first call the wrong
// failure.
TEST_F(PurchasingSuppliersTest, theSupplierIsLookedUpBeforeItsNameIsChecked) {
  const QString id = supplier();
  EXPECT_EQ(failed(repository->updateSupplier(admin, QStringLiteral("nobody"), QStringLiteral("  "), std::nullopt,
                                              std::nullopt)),
            NotFoundFailure(QStringLiteral("المورد غير موجود"), QStringLiteral("SUPPLIER_NOT_FOUND")));
  EXPECT_EQ(failed(repository->updateSupplier(admin, id, QStringLiteral("  "), std::nullopt, std::nullopt)),
            ValidationFailure(QStringLiteral("اسم المورد مطلوب"), QStringLiteral("EMPTY_SUPPLIER_NAME")));
  // A null QString counts as an empty name, just like one made only of spaces.
  EXPECT_EQ(failed(repository->createSupplier(admin, QString(), std::nullopt, std::nullopt)).code(), "EMPTY_SUPPLIER_NAME");
  EXPECT_EQ(failed(repository->deactivateSupplier(admin, QStringLiteral("nobody"))).code(), "SUPPLIER_NOT_FOUND");
}

// The second call is not skipped because the supplier is already inactive. It moves updatedAt on
// by the 30 seconds and adds a second audit row, which carries no new value.
TEST_F(PurchasingSuppliersTest, deactivatingTwiceWritesAndAuditsTwice) {
  const QString id = supplier();
  const Supplier once = succeeded(repository->deactivateSupplier(admin, id));
  clock->advanceSeconds(30);
  const Supplier twice = succeeded(repository->deactivateSupplier(admin, id));
  EXPECT_FALSE(twice.isActive);
  EXPECT_EQ(twice.updatedAt, once.updatedAt.addSeconds(30));
  const auto audits = auditRows(QStringLiteral("deactivate_supplier"));
  ASSERT_EQ(audits.size(), 2u);
  EXPECT_EQ(audits[1].newValue, std::nullopt);
}

// Suppliers are created as B, A, C, D but expected as A, B, C, so a list in creation order would
// fail.
TEST_F(PurchasingSuppliersTest, theListCarriesAllTimeTotalsAndLeavesDeletedSuppliersOut) {
  const QString busy = supplier(QStringLiteral("B Busy"));
  const QString idle = supplier(QStringLiteral("A Idle"));
  const QString stopped = supplier(QStringLiteral("C Stopped"));
  const QString gone = supplier(QStringLiteral("D Gone"));
  (void)succeeded(repository->deactivateSupplier(admin, stopped));
  // Sets the flag directly in SQL, leaving the row in the table, so the list query itself has to
  // filter it out.
  sync([&](AppDatabase& d) { d.execute("UPDATE suppliers SET is_deleted = 1 WHERE id = ?", {gone}); });
  // The two invoices are received in full: 1 × 10000 plus 5 × 500 gives 12500. The payment of 2500
  // then leaves a balance of 10000.
  const PurchaseInvoice first = invoice(busy, {{product(), 1, 10000}});
  const PurchaseInvoice second = invoice(busy, {{product(), 5, 500}});
  (void)receive(first, {{first.lines[0].id, 1}});
  (void)receive(second, {{second.lines[0].id, 5}});
  (void)succeeded(repository->recordSupplierPayment(admin, busy, 2500, SupplierPaymentMethod::bankTransfer, newKey(),
                                                    std::nullopt));

  const auto active = succeeded(repository->listSuppliers(admin, false));
  ASSERT_EQ(active.size(), 2u);
  EXPECT_EQ(active[0].supplier.id, idle);
  // A supplier with no invoices or payments must still be listed, with zero totals.
  EXPECT_EQ(active[0].receivedPiastres, 0);
  EXPECT_EQ(active[0].paidPiastres, 0);
  EXPECT_EQ(active[1].supplier.id, busy);
  EXPECT_EQ(active[1].receivedPiastres, 12500);
  EXPECT_EQ(active[1].paidPiastres, 2500);
  EXPECT_EQ(active[1].balancePiastres(), 10000);
  const auto all = succeeded(repository->listSuppliers(admin, true));
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[2].supplier.id, stopped);
}

// A NUL, a tab or another control character is refused with the field's name before anything is
// read or written; notes keep their line breaks.
TEST_F(PurchasingSuppliersTest, controlCharactersAreRefusedNamingTheirField) {
  const QString name = QStringLiteral("Nile");
  struct Case {
    QString name;
    std::optional<QString> notes;
    std::optional<QString> phone;
    const char* refusal;  // nullptr: stored
  };
  const Case cases[] = {
      {name + QChar(0) + QStringLiteral("Foods"), std::nullopt, std::nullopt, "لا يُسمح برموز غير مرئية في اسم المورد"},
      {QStringLiteral("Nile\tFoods"), std::nullopt, std::nullopt, "لا يُسمح برموز غير مرئية في اسم المورد"},
      {name, QStringLiteral("a\u0007b"), std::nullopt, "لا يُسمح برموز غير مرئية في الملاحظات"},
      {name, std::nullopt, QStringLiteral("0100") + QChar(0), "لا يُسمح برموز غير مرئية في رقم الهاتف"},
      {name, QStringLiteral("first line\r\nsecond line"), std::nullopt, nullptr},
  };
  for (const Case& c : cases) {
    sync([](AppDatabase& d) { d.execute("DELETE FROM audit_logs"); d.execute("DELETE FROM suppliers"); });
    const auto before = footprint();
    const Result<Supplier> made = repository->createSupplier(admin, c.name, c.notes, c.phone).result();
    if (c.refusal == nullptr) {
      // The streamed message is evaluated only when the assertion fails, so failure() is not
      // called on a successful result.
      ASSERT_TRUE(made.isOk()) << made.failure().message().toStdString();
      // The carriage return and line feed must both survive unchanged.
      EXPECT_EQ(made.value().notes, c.notes);
      continue;
    }
    ASSERT_TRUE(made.isFailure());
    EXPECT_EQ(made.failure(), ValidationFailure(QString::fromUtf8(c.refusal))) << c.refusal;
    EXPECT_EQ(footprint(), before);
  }
}

// A name of 201 letters is neither blank nor holds control characters, so it passes those checks
// and is turned down by the table. The caller gets the general message, while the log gets exactly
// one error entry.
TEST_F(PurchasingSuppliersTest, aValueTheTableRefusesIsTheGeneralFailureAndIsLogged) {
  // Declared before the failing call so that it is already in place when the error is logged.
  LogCapture log;
  const auto before = footprint();
  EXPECT_EQ(failed(repository->createSupplier(admin, QString(201, QLatin1Char('x')), std::nullopt, std::nullopt)),
            DatabaseFailure(QStringLiteral("تعذر تنفيذ عملية المشتريات، لم يُحفظ شيء"), QStringLiteral("DATABASE_ERROR")));
  EXPECT_EQ(footprint(), before);
  EXPECT_EQ(log.messages(Logger::kError), QStringList{QStringLiteral("Purchasing operation failed")});
}

}  // namespace
}  // namespace orvanta::testing
