/*
 * Tests the customer register through its repository: search, create, edit, archive, access rights
 * and the profile, followed by the balance arithmetic of the package ledger, which needs no
 * database. Two rules run through the cases. Phones are compared by their digits alone, whatever
 * digit set or separators they were typed with, and what a merged-in customer holds counts for the
 * customer it was merged into. The tests seed rows through the fixture, call the repository as
 * administrator or employee, and check both the returned Result and, where it matters, the stored
 * row.
 */
#include "core/database/ledgers/package_ledger.h"
#include "features/customers/domain/usecases/customer_usecases.h"

#include "../customers_fixture.h"

namespace orvanta {
namespace {

using testing::CustomersTest;
using testing::kCustomerDay;
using testing::newId;
using testing::outcomeOf;

class CustomerRegister : public CustomersTest {
 protected:
  // Returns the names in the order of the search result, so comparing the list also checks the
  // sorting. A failed search is reported here and yields an empty list, which keeps a case that
  // expects no match from passing by accident.
  std::vector<QString> names(const QString& query) {
    const auto found = done(repository->search(admin, query));
    EXPECT_TRUE(found.isOk()) << found.failure().toString().toStdString();
    std::vector<QString> result;
    if (found.isOk()) {
      for (const auto& c : found.value()) result.push_back(c.name);
    }
    return result;
  }
  // Takes the phone before the notes, the reverse of the repository's own order, because most
  // cases here set only a phone.
  Result<Customer> create(const QString& name, std::optional<QString> phone = std::nullopt,
                          std::optional<QString> notes = std::nullopt) {
    return done(repository->create(admin, name, notes, phone));
  }
};

TEST_F(CustomerRegister, SearchMatchesNamesIgnoringCaseAndPhonesByTheirDigits) {
  // The days set the expected order: one day ago comes before three days ago, and the customer
  // without any visit comes last.
  seedCustomer(QStringLiteral("mona ali"), QStringLiteral("01012345678"), kCustomerDay.addDays(-3));
  seedCustomer(QStringLiteral("سارة"), QStringLiteral("0122 333-444"), kCustomerDay.addDays(-1));
  seedCustomer(QStringLiteral("Omar 2000"), std::nullopt, std::nullopt);
  // Fits both the name query and the phone query below, so it would show up in either if archived
  // customers were not left out.
  const QString gone = seedCustomer(QStringLiteral("mona old"), QStringLiteral("01012345000"));
  sql("UPDATE customers SET is_deleted = 1 WHERE id = ?", {gone});

  // A blank query lists every active customer, the latest visit first and never-seen ones last.
  EXPECT_EQ(names(QStringLiteral("   ")),
            (std::vector<QString>{QStringLiteral("سارة"), QStringLiteral("mona ali"), QStringLiteral("Omar 2000")}));
  EXPECT_EQ(names(QStringLiteral("MONA")), std::vector<QString>{QStringLiteral("mona ali")});
  // Arabic-Indic digits find the ASCII phone, also one stored with separators, but not the
  // ASCII digits of a name.
  EXPECT_EQ(names(QStringLiteral("٠١٠١٢")), std::vector<QString>{QStringLiteral("mona ali")});
  // The stored phone has a hyphen inside this run of digits; it is found only when separators are
  // dropped before comparing.
  EXPECT_EQ(names(QStringLiteral("333444")), std::vector<QString>{QStringLiteral("سارة")});
  EXPECT_EQ(names(QStringLiteral("٢٠٠٠")), std::vector<QString>{});
  EXPECT_EQ(names(QStringLiteral("2000")), std::vector<QString>{QStringLiteral("Omar 2000")});
  // A query without digits never matches on phones.
  EXPECT_EQ(names(QStringLiteral("-")), std::vector<QString>{});
}

// Phones stored before they were normalised are matched by their digits, whatever digit set and
// separators they hold; names by the query as typed, Latin letters in either case.
TEST_F(CustomerRegister, SearchFindsTheDigitsOfPhonesStoredInAnyFormAndNamesInEitherCase) {
  // Reduces to 010456789, which contains both 4567 and 0104567.
  seedCustomer(QStringLiteral("ليلى"), QStringLiteral("٠١٠-٤٥٦ ٧٨٩"), kCustomerDay.addDays(-1));
  // Mixes ASCII with a second set of Arabic-script digits and reduces to 20104567, so 2010 matches
  // across the bracket.
  seedCustomer(QStringLiteral("كريم"), QStringLiteral("+20 (۱۰) 45-67"), kCustomerDay.addDays(-2));
  seedCustomer(QStringLiteral("Nour HASSAN"), QStringLiteral("01145678"), kCustomerDay.addDays(-3));
  // The name holds ASCII digits and the phone holds none. It therefore answers to 4567 typed in
  // ASCII but not to the same number in Arabic-Indic digits, and the word \"phone\" finds nothing.
  seedCustomer(QStringLiteral("هدى 4567"), QStringLiteral("no phone here"), kCustomerDay.addDays(-4));
  // The expected names are listed by latest visit, as the search returns them.
  const struct {
    const char* query;
    std::vector<QString> found;
  } cases[] = {
      {"4567", {QStringLiteral("ليلى"), QStringLiteral("كريم"), QStringLiteral("Nour HASSAN"), QStringLiteral("هدى 4567")}},
      {"٤٥٦٧", {QStringLiteral("ليلى"), QStringLiteral("كريم"), QStringLiteral("Nour HASSAN")}},
      {"2010", {QStringLiteral("كريم")}},
      {"0104567", {QStringLiteral("ليلى"), QStringLiteral("كريم")}},
      {"hassan", {QStringLiteral("Nour HASSAN")}},
      {"nOUR h", {QStringLiteral("Nour HASSAN")}},
      {"هدى", {QStringLiteral("هدى 4567")}},
      {"phone", {}},
      {"99", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(names(QString::fromUtf8(c.query)), c.found);
  }
}

TEST_F(CustomerRegister, CreateStoresTheDigitsAndRefusesAPhoneAnotherActiveCustomerHolds) {
  // Input is cleaned before it is stored: the name loses its outer spaces, blank notes become no
  // notes, and the phone turns into 0101234.
  const auto first = create(QStringLiteral("  منى  "), QStringLiteral("٠١٠-١٢٣٤"), QStringLiteral("  "));
  ASSERT_TRUE(first.isOk());
  EXPECT_EQ(first.value().name, QStringLiteral("منى"));
  EXPECT_EQ(first.value().phone, QStringLiteral("0101234"));
  EXPECT_EQ(first.value().notes, std::nullopt);
  EXPECT_EQ(first.value().createdAt, first.value().updatedAt);
  // No tier is passed to create, so this is the one a new customer starts with.
  EXPECT_EQ(row(first.value().id).tier, QStringLiteral("regular"));

  // Written differently, but its digits are again 0101234, so it collides with the first customer.
  const auto second = create(QStringLiteral("منى أخرى"), QStringLiteral("010 1234"));
  ASSERT_TRUE(second.isFailure());
  EXPECT_EQ(second.failure(), DuplicateCustomerPhoneFailure(
                                  QStringLiteral("رقم الهاتف مسجّل للعميل منى. يمكنك فتح ملفه"), first.value().id));
  EXPECT_EQ(second.failure().kind(), FailureKind::Conflict);
  // The failure carries the id of the customer holding the phone, so a caller can open that
  // profile without searching for it.
  EXPECT_EQ(duplicatePhoneHolderId(second.failure()), first.value().id);

  // Letters alone are no phone, and so never a duplicate.
  for (int i = 0; i < 2; ++i) {
    // The second round would collide with the first if the phone were stored as an empty text
    // instead of none.
    const auto lettersOnly = create(QStringLiteral("بلا هاتف"), QStringLiteral("abc-+"));
    ASSERT_TRUE(lettersOnly.isOk());
    EXPECT_EQ(lettersOnly.value().phone, std::nullopt);
  }
}

TEST_F(CustomerRegister, NameAndPhoneLimits) {
  struct Case {
    QString name;
    QString phone;
    const char* failure;  // nullptr: accepted
  };
  // Both limits are inclusive: 200 characters of name and 50 digits of phone pass, one more of
  // either fails. A name of spaces counts as missing. The two long phones use different digits, so
  // no case can fail as a duplicate.
  const std::vector<Case> cases = {
      {QString(200, QLatin1Char('a')), QString(50, QLatin1Char('1')), nullptr},
      {QString(201, QLatin1Char('a')), QString(), "اسم العميل أطول من الحد المسموح"},
      {QStringLiteral("   "), QString(), "اسم العميل مطلوب"},
      {QStringLiteral("x"), QString(51, QLatin1Char('2')), "رقم الهاتف أطول من الحد المسموح"},
  };
  for (const auto& c : cases) {
    const auto result = create(c.name, c.phone);
    if (c.failure == nullptr) {
      EXPECT_TRUE(result.isOk()) << c.name.size();
    } else {
      // Must be an ASSERT, since the next line reads a failure that an accepted customer would not
      // have.
      ASSERT_TRUE(result.isFailure()) << c.failure;
      EXPECT_EQ(result.failure(), ValidationFailure(QString::fromUtf8(c.failure)));
    }
  }
}

TEST_F(CustomerRegister, EditKeepsItsOwnPhoneButNotAnotherActiveCustomers) {
  const QString mona = seedCustomer(QStringLiteral("منى"), QStringLiteral("0100"));
  const QString sara = seedCustomer(QStringLiteral("سارة"), QStringLiteral("0122"));
  const QString archived = seedCustomer(QStringLiteral("قديم"), QStringLiteral("0155"));
  ASSERT_TRUE(done(repository->archive(admin, archived)).isOk());

  // Sends the phone the customer already has; the duplicate check must leave out the row being
  // edited.
  const auto kept = done(repository->edit(admin, mona, QStringLiteral("منى علي"), QStringLiteral(" زبونة "),
                                          QStringLiteral("0100")));
  ASSERT_TRUE(kept.isOk());
  EXPECT_EQ(kept.value().notes, QStringLiteral("زبونة"));
  EXPECT_EQ(kept.value().updatedAt, DateTime::fromQDateTime(clock->now()).toLocal());

  const auto taken = done(repository->edit(admin, mona, QStringLiteral("منى"), std::nullopt, QStringLiteral("0122")));
  ASSERT_TRUE(taken.isFailure());
  EXPECT_EQ(duplicatePhoneHolderId(taken.failure()), sara);
  // The refused edit must leave the stored phone as it was.
  EXPECT_EQ(row(mona).phone, QStringLiteral("0100"));

  // Only the archived customer has this phone, and archiving frees it for others.
  const auto freed = done(repository->edit(admin, mona, QStringLiteral("منى"), std::nullopt, QStringLiteral("0155")));
  ASSERT_TRUE(freed.isOk());
  EXPECT_EQ(freed.value().phone, QStringLiteral("0155"));

  // To edit and archive, an archived customer does not exist. Archiving twice is therefore a
  // failure and not a silent success.
  EXPECT_EQ(done(repository->edit(admin, archived, QStringLiteral("x"), std::nullopt, std::nullopt)).failure(),
            NotFoundFailure(QStringLiteral("العميل غير موجود")));
  EXPECT_EQ(done(repository->archive(admin, archived)).failure(), NotFoundFailure(QStringLiteral("العميل غير موجود")));
}

TEST_F(CustomerRegister, ArchiveIsRefusedWhileTheFamilyStillHasSomethingToLose) {
  const DateTime now = DateTime::fromQDateTime(clock->now()).toLocal();
  struct Case {
    const char* name;
    std::function<void(const QString& customer)> seed;
    const char* refusal;  // nullptr: archived
  };
  // A balance blocks in either direction, whether 500 is owed or 500 was paid without a sale.
  // Packages are judged by time as well as status: both expiry cases are marked active and differ
  // only in lying 60 seconds after or before now. A membership blocks only while now falls between
  // its start and end.
  const std::vector<Case> cases = {
      {"debt", [&](const QString& c) { addTransaction(c, "sale", 500, "on_account"); },
       "لا يمكن أرشفة العميل قبل تسوية رصيد الآجل"},
      {"credit balance", [&](const QString& c) { addTransaction(c, "debt_collection", 500, "cash"); },
       "لا يمكن أرشفة العميل قبل تسوية رصيد الآجل"},
      {"settled debt",
       [&](const QString& c) {
         // 500 owed minus 500 collected leaves 0, so the customer can go.
         addTransaction(c, "sale", 500, "on_account");
         addTransaction(c, "debt_collection", 500, "cash");
       },
       nullptr},
      {"usable package", [&](const QString& c) { addPackage(c, 60, "active", now.addSeconds(60)); },
       "لا يمكن أرشفة العميل وله باقات سارية"},
      {"package past its expiry", [&](const QString& c) { addPackage(c, 60, "active", now.addSeconds(-60)); }, nullptr},
      {"used-up package", [&](const QString& c) { addPackage(c, 60, "used_up"); }, nullptr},
      {"membership in force", [&](const QString& c) { addMembership(c, now.addDays(-1), now.addDays(1)); },
       "لا يمكن أرشفة العميل وله عضوية سارية"},
      {"membership ended", [&](const QString& c) { addMembership(c, now.addDays(-3), now.addDays(-1)); }, nullptr},
      {"paused session", [&](const QString& c) { addSession(c, "paused"); },
       "أغلق الجلسات النشطة أو المتوقفة قبل أرشفة العميل"},
      {"completed session", [&](const QString& c) { addSession(c, "completed"); }, nullptr},
  };
  for (const auto& c : cases) {
    // Every case gets its own family, so nothing seeded for one case can block the next.
    const QString root = seedCustomer(QStringLiteral("باقٍ"));
    const QString merged = seedCustomer(QStringLiteral("مدمج"));
    sql("UPDATE customers SET is_deleted = 1, merged_into_id = ? WHERE id = ?", {root, merged});
    c.seed(merged);  // what a merged-in member holds counts for the family
    const auto result = done(repository->archive(admin, root));
    if (c.refusal == nullptr) {
      EXPECT_TRUE(result.isOk()) << c.name;
      EXPECT_TRUE(row(root).isDeleted) << c.name;
    } else {
      ASSERT_TRUE(result.isFailure()) << c.name;
      // The refusals share one code; only the message tells which reason applied.
      EXPECT_EQ(result.failure(),
                ValidationFailure(QString::fromUtf8(c.refusal), QStringLiteral("CUSTOMER_ARCHIVE_BLOCKED")))
          << c.name;
      EXPECT_FALSE(row(root).isDeleted) << c.name;
    }
  }
}

TEST_F(CustomerRegister, RightsAreCheckedBeforeTheRegisterIsRead) {
  seedCustomer(QStringLiteral("منى"));
  // Takes the right away from the employee explicitly; the empty query that follows would
  // otherwise list the register.
  deny(employee, "viewCustomers");
  EXPECT_EQ(done(repository->search(employee, QString())).failure(),
            PermissionFailure(QStringLiteral("ليس لديك صلاحية للقيام بهذا الإجراء")));
  // A blank actor is refused in the same way as a user without the right.
  EXPECT_EQ(done(repository->search(QStringLiteral("  "), QString())).failure().code(),
            QStringLiteral("PERMISSION_DENIED"));
  // Being the administrator does not help against an explicit denial.
  deny(admin, "editCustomers");
  EXPECT_EQ(done(repository->create(admin, QStringLiteral("x"), std::nullopt, std::nullopt)).failure().code(),
            QStringLiteral("PERMISSION_DENIED"));
}

TEST_F(CustomerRegister, AnUnexpectedErrorComesBackWithTheArabicPrefix) {
  // The name is valid, so the failure has to come from the generated id. It must reach the caller
  // as a failed Result and not as an exception.
  auto broken = std::make_shared<CustomersLocalDataSource>(clock, [] { return QStringLiteral("short-id"); });
  // Shares the fixture's database and merge source; only the customer source is replaced.
  CustomerRepositoryImpl repo(db, broken, merges);
  const auto result = done(repo.create(admin, QStringLiteral("منى"), std::nullopt, std::nullopt));
  ASSERT_TRUE(result.isFailure());
  EXPECT_EQ(result.failure().kind(), FailureKind::Unexpected);
  EXPECT_EQ(result.failure().code(), QStringLiteral("UNEXPECTED_ERROR"));
  // Only the prefix is compared, because the text after it belongs to the underlying error.
  EXPECT_TRUE(result.failure().message().startsWith(QStringLiteral("فشل تنفيذ عملية العميل: ")));
}

TEST_F(CustomerRegister, TheProfileFollowsMergesAndHidesMoneyWithoutTheRight) {
  const QString survivor = seedCustomer(QStringLiteral("الباقي"));
  const QString merged = seedCustomer(QStringLiteral("المدمج"));
  // Credit is enabled on the merged row too, but the limit that counts is the survivor's, set in
  // the next statement.
  sql("UPDATE customers SET is_deleted = 1, merged_into_id = ?, credit_enabled = 1 WHERE id = ?", {survivor, merged});
  sql("UPDATE customers SET credit_enabled = 1, credit_limit = 1000 WHERE id = ?", {survivor});
  addTransaction(merged, "sale", 1500, "on_account");
  addSession(merged, "completed");

  // Asks for the merged customer and must get the survivor's profile, including the sale and the
  // session recorded under the merged one.
  const auto full = done(GetCustomerProfileSummary(repository).call({admin, merged}));
  ASSERT_TRUE(full.isOk());
  EXPECT_EQ(full.value().customer.id, survivor);
  EXPECT_EQ(full.value().completedVisits, 1);
  ASSERT_TRUE(full.value().financials.has_value());
  EXPECT_EQ(full.value().financials->currentDebt, 1500);
  // The limit of 1000 minus the debt of 1500 would give -500.
  EXPECT_EQ(full.value().financials->availableCredit, 0);  // debt above the limit: never negative
  ASSERT_EQ(full.value().recentPurchases.size(), 1U);
  EXPECT_EQ(full.value().recentPurchases[0].amount, 1500);

  // The employee still sees that purchases and sessions took place; only their amounts are blank.
  const auto hidden = done(repository->getProfileSummary(employee, merged));
  ASSERT_TRUE(hidden.isOk());
  EXPECT_EQ(hidden.value(), full.value().withoutMoneyFigures());
  EXPECT_EQ(hidden.value().financials, std::nullopt);
  EXPECT_EQ(hidden.value().recentPurchases[0].amount, std::nullopt);
  EXPECT_EQ(hidden.value().recentSessions[0].totalCost, std::nullopt);
  // Hiding the money a second time changes nothing.
  EXPECT_EQ(hidden.value().withoutMoneyFigures(), hidden.value());

  // Now the link leads to an archived customer, so even the administrator finds no profile.
  sql("UPDATE customers SET is_deleted = 1 WHERE id = ?", {survivor});
  EXPECT_EQ(done(repository->getProfileSummary(admin, merged)).failure(),
            NotFoundFailure(QStringLiteral("العميل غير موجود")));
}

TEST(PackageLedgerBalance, FoldsTheEntriesAndCountsMinutesOnlyForOpenPackages) {
  CustomerPackageModel package;
  package.totalMinutes = 120;
  package.pricePaid = 1000;
  package.status = QStringLiteral("active");
  // Minutes are given as positive numbers and the kind decides their direction, while values carry
  // their own sign, as the reversal with -250 shows.
  auto entry = [](const char* kind, int64_t minutes, int64_t value) {
    PackageEntryModel e;
    e.kind = QString::fromLatin1(kind);
    e.minutes = minutes;
    e.value = value;
    return e;
  };
  const std::vector<PackageEntryModel> entries = {entry("usage", 90, 750), entry("usage_reversal", 30, -250),
                                                  entry("expiry", 0, 100), entry("refund", 0, 50),
                                                  entry("other", 500, 500)};
  // Usage of 90 less the reversed 30 makes 60 minutes, leaving 120 - 60 = 60. The values add up to
  // 750 - 250 + 100 + 50 = 650, leaving 1000 - 650 = 350. The unknown kind must be ignored, or its
  // 500 would shift both results.
  EXPECT_EQ(PackageLedger::balanceFrom(package, entries), (PackageBalance{60, 60, 350}));
  package.status = QStringLiteral("used_up");
  // 150 minutes used out of 120 gives 0 and not -30.
  EXPECT_EQ(PackageLedger::balanceFrom(package, {entry("usage", 150, 0)}).remainingMinutes, 0);
  package.status = QStringLiteral("expired");
  // No expiry date is set yet, so the status alone closes the package. Its open minutes drop to 0
  // while the remaining value stays at 350.
  EXPECT_EQ(PackageLedger::balanceFrom(package, entries), (PackageBalance{60, 0, 350}));

  package.expiresAt = kCustomerDay;
  // The moment of expiry itself still belongs to the package; one microsecond later it is past.
  EXPECT_FALSE(PackageLedger::isPastExpiry(package, kCustomerDay));
  EXPECT_TRUE(PackageLedger::isPastExpiry(package, kCustomerDay.addMicroseconds(1)));
  package.expiresAt.reset();
  // Without an expiry date a package never runs out by time.
  EXPECT_FALSE(PackageLedger::isPastExpiry(package, kCustomerDay.addDays(999)));
}

}  // namespace
}  // namespace orvanta
