/*
 * Follows a package sale from the repository to the receipt and on to the printer. The sale is
 * made under a request id, the receipt repository builds a document from the stored sale, and
 * printing goes through a job in the queue to a printer double that records its requests. A
 * reprint repeats the stored first text, so later changes to the settings or the customer do not
 * alter it. The tests also cover a failed print and the answers given when a receipt may not be
 * fetched or has no sale.
 */
#include "core/database/daos/print_jobs_dao.h"
#include "core/utils/arabic_format.h"
#include "features/customers/data/repositories/package_receipt_repository.h"
#include "features/customers/data/repositories/package_repository_impl.h"
#include "features/receipts/data/repositories/print_job_repository.h"
#include "features/receipts/data/services/receipt_print_dispatcher.h"
#include "features/receipts/domain/services/receipt_renderer.h"

#include "../customers_fixture.h"
#include "features/receipts/support/printer_fixture.h"

namespace orvanta {
namespace {

using testing::await;
using testing::kCustomerDay;
using testing::newId;

// Keeps what it was asked to print; fails while `failWith` is set.
class KeepingPrinter : public PrinterAdapter {
 public:
  QFuture<void> print(const PrinterPrintRequest& request) override {
    // Recorded before the failure check, so an attempt that fails is kept as well.
    requests.push_back(request);
    // The failure arrives through the returned future, not as an exception thrown from the call
    // itself.
    if (failWith) return QtFuture::makeExceptionalFuture(std::make_exception_ptr(PrinterAdapterException(*failWith)));
    return QtFuture::makeReadyFuture();
  }
  std::vector<PrinterPrintRequest> requests;
  std::optional<QString> failWith;
};

// The purchase receipt of a package sold through the repository, printed through the real print
// queue on the same file.
class PackageReceiptTest : public testing::CustomersTest {
 protected:
  void SetUp() override {
    // The base setup comes first; the café name and the 80 mm paper set after it are what the
    // first receipt is rendered with.
    CustomersTest::SetUp();
    prefs.store->setString(QStringLiteral("cafeName"), QStringLiteral("صالة النجوم"));
    prefs.use(PrinterConnection::driver, std::nullopt, true, 80);
  }
  // The request id is the one forSale later looks the sale up by, so a test keeps it. A failed
  // sale is reported here before its value is read.
  CustomerPackage sell(const QString& customer, const QString& requestId, PaymentMethodKind method = PaymentMethodKind::card) {
    const auto sold = await(packages->sellPackage(admin, customer, definition, method, requestId));
    EXPECT_TRUE(sold.isOk()) << sold.failure().toString().toStdString();
    return sold.value();
  }
  std::vector<PrintJobModel> jobs() {
    // Row order follows insertion, so the first job printed is at index 0.
    return sync([](AppDatabase& d) { return d.printJobs().list("ORDER BY rowid"); });
  }

  testing::PrinterPreferences prefs;
  std::shared_ptr<PackageRepositoryImpl> packages = std::make_shared<PackageRepositoryImpl>(db, clock);
  std::shared_ptr<PrintJobRepository> printJobs = std::make_shared<PrintJobRepository>(db, prefs.settings);
  std::shared_ptr<KeepingPrinter> printer = std::make_shared<KeepingPrinter>();
  // Members are initialised in declaration order, and this one uses printJobs and printer, so it
  // must stay below them. printJobs in turn needs prefs.
  PackageReceiptRepository receipts{db, printJobs, std::make_shared<ReceiptPrintDispatcher>(printJobs, printer)};
};

TEST_F(PackageReceiptTest, TheSaleReceiptPrintsOnceAndItsReprintRepeatsTheFirstText) {
  // Set before the sale, because the package gets its expiry when it is sold; the details below
  // read package.expiresAt.
  sql("UPDATE package_definitions SET validity_days = 30 WHERE id = ?", {definition});
  const QString customer = seedCustomer(QStringLiteral("سارة محمود"));
  const QString request = newId();
  const CustomerPackage package = sell(customer, request, PaymentMethodKind::eWallet);

  // The request id is padded to show that it is trimmed before the lookup.
  const auto bySale = await(receipts.forSale(admin, QStringLiteral(" ") + request + QStringLiteral(" ")));
  ASSERT_TRUE(bySale.isOk()) << bySale.failure().toString().toStdString();
  const ReceiptDocument& d = bySale.value();
  // The document is identified by the sale transaction, not by the package or the request, so both
  // ways of fetching it give an equal document.
  EXPECT_EQ(d.id, package.saleTransactionId);
  EXPECT_EQ(d.title, QStringLiteral("إيصال شراء باقة"));
  EXPECT_EQ(d.items, (std::vector<ReceiptLineItem>{{QStringLiteral("باقة"), 1, 30000, 30000}}));
  EXPECT_EQ(std::make_tuple(d.subtotal, d.discount, d.tax, d.total), std::make_tuple(30000, 0, 0, 30000));
  EXPECT_EQ(d.customerName, QStringLiteral("سارة محمود"));
  EXPECT_EQ(d.cashierName, std::nullopt);
  EXPECT_EQ(d.notes, std::nullopt);
  // Compared as an ordered list, so the order of the lines matters as well as their text. The
  // minutes are written in Arabic-Indic digits.
  EXPECT_EQ(d.details, (std::vector<ReceiptDetail>{
                           {QStringLiteral("خيار التسعير"), QStringLiteral("ساعة")},
                           {QStringLiteral("الدقائق المشتراة"), QStringLiteral("٦٠٠")},
                           {QStringLiteral("طريقة الدفع"), QStringLiteral("محفظة إلكترونية")},
                           {QStringLiteral("تاريخ الانتهاء"), formatDate(package.expiresAt->toLocal())},
                           {QStringLiteral("مرجع العملية"), package.saleTransactionId},
                       }));
  EXPECT_EQ(await(receipts.forPackage(admin, package.id)).value(), d);

  ASSERT_TRUE(await(receipts.print(bySale)).isOk());
  ASSERT_EQ(printer->requests.size(), 1u);
  const QString firstText = printer->requests[0].text;
  // The printed text is exactly what the renderer makes of this document with the current café
  // name and width, which ties the queue's output to the document checked above.
  EXPECT_EQ(firstText, ReceiptRenderer().renderText(d, QStringLiteral("صالة النجوم"), 80));
  EXPECT_TRUE(printer->requests[0].isManual);
  ASSERT_EQ(jobs().size(), 1u);
  EXPECT_EQ(jobs()[0].status, "printed");
  EXPECT_EQ(jobs()[0].sourceType, "package_sale");

  // The refund prints nothing; a reprint afterwards, under a new name and paper width and for a
  // customer archived since, prints the first text again.
  ASSERT_TRUE(await(packages->refundPackage(admin, std::nullopt, package.id, std::nullopt)).isOk());
  EXPECT_EQ(jobs().size(), 1u);
  sql("UPDATE customers SET is_deleted = 1 WHERE id = ?", {customer});
  prefs.store->setString(QStringLiteral("cafeName"), QStringLiteral("اسم جديد"));
  prefs.use(PrinterConnection::driver, std::nullopt, true, 58);
  const auto reprint = await(receipts.forPackage(admin, package.id));
  ASSERT_TRUE(reprint.isOk()) << reprint.failure().toString().toStdString();
  // An archived customer's name is still found, so a receipt can be reprinted after the customer
  // is deleted.
  EXPECT_EQ(reprint.value().customerName, QStringLiteral("سارة محمود"));
  ASSERT_TRUE(await(receipts.print(reprint)).isOk());
  ASSERT_EQ(printer->requests.size(), 2u);
  // A fresh rendering would carry the new café name at 58 mm. The identical text and the width of
  // 80 show that the first job's content is used again.
  EXPECT_EQ(printer->requests[1].text, firstText);
  EXPECT_EQ(printer->requests[1].paperWidthMm, 80);
}

TEST_F(PackageReceiptTest, AnOpenPackageWithoutOptionNameReadsWithoutExpiryAndAFailedPrintStaysQueued) {
  sql("UPDATE pricing_plans SET name = '' WHERE id = ?", {plan});
  // Without a validity the package never expires, and the receipt says so in words where the date
  // would stand.
  sql("UPDATE package_definitions SET validity_days = NULL WHERE id = ?", {definition});
  const QString customer = seedCustomer(QStringLiteral("عميل"));
  const QString request = newId();
  const CustomerPackage package = sell(customer, request, PaymentMethodKind::card);
  // Blanks the name copied onto the package as well as the plan's own, so neither can supply one.
  // The option line is then left out of the details, not printed empty.
  sql("UPDATE customer_packages SET pricing_option_name_snapshot = '' WHERE id = ?", {package.id});

  const auto document = await(receipts.forPackage(admin, package.id));
  ASSERT_TRUE(document.isOk()) << document.failure().toString().toStdString();
  EXPECT_EQ(document.value().details, (std::vector<ReceiptDetail>{
                                          {QStringLiteral("الدقائق المشتراة"), QStringLiteral("٦٠٠")},
                                          {QStringLiteral("طريقة الدفع"), QStringLiteral("بطاقة")},
                                          {QStringLiteral("تاريخ الانتهاء"), QStringLiteral("بلا انتهاء")},
                                          {QStringLiteral("مرجع العملية"), package.saleTransactionId},
                                      }));

  printer->failWith = QStringLiteral("نفد الورق");
  const Result<void> failed = await(receipts.print(document));
  ASSERT_TRUE(failed.isFailure());
  // The caller gets the repository's fixed message, not the printer's own text.
  EXPECT_EQ(failed.failure(), DatabaseFailure(PackageReceiptRepository::kPrintFailed));
  ASSERT_EQ(jobs().size(), 1u);
  EXPECT_EQ(jobs()[0].status, "failed");
  // A failed print does not undo the sale: the job stays stored as failed and the package remains
  // active.
  EXPECT_EQ(sync([&](AppDatabase& d) { return d.customerPackages().lookup("WHERE id = ?", {package.id}); })->status, "active");
}

TEST_F(PackageReceiptTest, OnlyTheSellerFetchesByRequestAndAMissingSaleIsNotFound) {
  // The employee may sell packages, so the refusal by request comes from not being the seller, and
  // it reads the same as for an unknown request. That right does not cover forPackage, which still
  // answers with a permission failure.
  sql("INSERT INTO user_permission_grants (user_id, permission, granted) VALUES (?, 'sellPackages', 1)", {employee});
  const QString customer = seedCustomer(QStringLiteral("عميل"));
  const QString request = newId();
  const CustomerPackage package = sell(customer, request);
  const struct {
    const char* name;
    // The calls are made while the table is being built, so all four are issued before the sale
    // row is deleted further down.
    Future<ReceiptDocument> asked;
    Failure expected;
  } cases[] = {
      {"another employee by request", receipts.forSale(employee, request),
       NotFoundFailure(QStringLiteral("عملية شراء الباقة غير موجودة"))},
      {"an unknown request", receipts.forSale(admin, newId()), NotFoundFailure(QStringLiteral("عملية شراء الباقة غير موجودة"))},
      {"an unknown package", receipts.forPackage(admin, newId()), NotFoundFailure(QStringLiteral("الباقة المطلوبة غير موجودة"))},
      {"no right to reprint", receipts.forPackage(employee, package.id),
       PermissionFailure(QStringLiteral("ليس لديك صلاحية للقيام بهذا الإجراء"))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = await(c.asked);
    ASSERT_TRUE(r.isFailure());
    EXPECT_EQ(r.failure(), c.expected) << r.failure().toString().toStdString();
  }
  // A sale row deleted since, or of another customer, is not the package's sale.
  sql("UPDATE transactions SET is_deleted = 1 WHERE id = ?", {package.saleTransactionId});
  // The package row still exists, so the failure names the missing sale and differs from the one
  // for an unknown package.
  EXPECT_EQ(await(receipts.forPackage(admin, package.id)).failure(),
            NotFoundFailure(QStringLiteral("عملية شراء الباقة غير موجودة")));
  // Fetching a receipt never prints; only print() sends anything to the printer.
  EXPECT_TRUE(printer->requests.empty());
}

}  // namespace
}  // namespace orvanta
