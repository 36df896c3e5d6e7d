/*
 * Tests the purchasing module from its pure helpers up to its screens. The plain tests feed layout
 * sizes, typed amounts, receive quantities and invoice drafts to functions and compare the
 * answers. The screen tests share a fixture that fills a service registry, signs in an account,
 * seeds suppliers and invoices in a database and lays one screen inside a shared window. They then
 * press and type by object name, wait until the screen has settled, and compare what is shown with
 * the holder's state or the stored rows. Sign-in has to come before a screen is built, because the
 * page context carries the signed-in holder and the registry's sources. The last part measures
 * drawn text, so that phone numbers, references and amounts are neither cut nor pushed off the
 * window at three sizes.
 */
#include "core/di/service_registry.h"
#include "core/utils/arabic_format.h"
#include "core/utils/money.h"
#include "core/utils/money_entry_limit.h"
#include "core/utils/permission_checker.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_segmented_control.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/dense_list.h"
#include "core/widgets/dense_list_view.h"
#include "core/widgets/feedback.h"
#include "core/widgets/page_header.h"
#include "core/widgets/status_badge.h"
#include "core/widgets/text_lines.h"
#include "features/purchasing/data/purchasing_data_registration.h"
#include "features/purchasing/presentation/cubit/purchase_invoices_cubit.h"
#include "features/purchasing/presentation/cubit/supplier_statement_cubit.h"
#include "features/purchasing/presentation/cubit/suppliers_cubit.h"
#include "features/purchasing/presentation/purchasing_presentation_registration.h"
#include "features/purchasing/presentation/screens/purchase_invoice_detail_screen.h"
#include "features/purchasing/presentation/screens/purchase_invoice_form_screen.h"
#include "features/purchasing/presentation/screens/purchasing_screen.h"
#include "features/purchasing/presentation/screens/supplier_statement_screen.h"
#include "features/purchasing/presentation/widgets/purchasing_parts.h"
#include "features/purchasing/presentation/widgets/purchasing_responsive.h"
#include "features/purchasing/presentation/widgets/supplier_form_dialog.h"
#include "features/purchasing/presentation/widgets/supplier_payment_dialog.h"
#include "features/purchasing/purchasing_cubits_fixture.h"
#include "features/users/data/repositories/user_permission_grants_repository_impl.h"
#include "features/users/data/repositories/user_repository_impl.h"
#include "features/users/domain/usecases/user_usecases.h"
#include "features/users/presentation/cubit/auth_cubit.h"

#include "core/navigation/app_router.h"
#include "core/navigation/router_view.h"

#include "support/fake_platform_channels.h"
#include "support/drain.h"
#include "support/fake_sign_in.h"
#include "support/list_parts.h"
#include "support/registry_scope.h"
#include "support/screenshot.h"
#include "support/settled.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <optional>

namespace orvanta::testing {
namespace {

// ---- the layout helpers, without a screen

TEST(PurchasingLayout, widthsGiveTheirLayoutSizeAndControlHeight) {
  // The widths sit in pairs on both sides of the two thresholds: 599 and 600, then 1023 and 1024.
  // A comparison changed from "less than" to "at most" fails on exactly one row. Only the compact
  // size gets the taller 48 control.
  const struct {
    int width;
    PurchasingLayoutSize size;
    int controlHeight;
  } cases[] = {{0, PurchasingLayoutSize::compact, 48},     {599, PurchasingLayoutSize::compact, 48},
               {600, PurchasingLayoutSize::medium, 38},    {1023, PurchasingLayoutSize::medium, 38},
               {1024, PurchasingLayoutSize::expanded, 38}, {1366, PurchasingLayoutSize::expanded, 38}};
  for (const auto& c : cases) {
    EXPECT_EQ(purchasingLayoutSizeFor(c.width), c.size) << c.width;
    EXPECT_EQ(purchasingControlHeight(purchasingLayoutSizeFor(c.width)), c.controlHeight) << c.width;
  }
}

TEST(PurchasingLayout, scaledSizesStayWithinTheirClamps) {
  // Columns hold the two factors and the expected results for an input of 12. Widths, heights and
  // radii are held between 0.85 and 1.25 times the input, which is 10.2 to 15. Text has the
  // narrower band of 0.9 to 1.15, which is 10.8 to 13.8. In the last row the width factor 3.5
  // stops at 15, while 0.91 is inside both bands and gives 10.92 for height, text and radius.
  const struct {
    qreal widthFactor, heightFactor;
    qreal cw12, ch12, csp12, cr12;
  } cases[] = {
      {1, 1, 12, 12, 12, 12},                  // the design screen
      {2, 2, 15, 15, 13.8, 15},                // a wide window: every size at its upper clamp
      {0.5, 0.5, 10.2, 10.2, 10.8, 10.2},      // a small one: at the lower clamps
      {3.5, 0.91, 15, 10.92, 12 * 0.91 < 10.8 ? 10.8 : 12 * 0.91, 10.92},  // text follows the smaller factor
  };
  for (const auto& c : cases) {
    const PurchasingScreenUtilClamp scale(c.widthFactor, c.heightFactor);
    EXPECT_NEAR(scale.cw(12), c.cw12, 1e-9) << c.widthFactor;
    EXPECT_NEAR(scale.ch(12), c.ch12, 1e-9) << c.heightFactor;
    EXPECT_NEAR(scale.csp(12), c.csp12, 1e-9) << c.widthFactor;
    EXPECT_NEAR(scale.cr(12), c.cr12, 1e-9) << c.widthFactor;
    // States the text band once more, apart from the table, so a row with a mistaken expected
    // value cannot hide text leaving 10.8 to 13.8. The small tolerance absorbs floating-point
    // error at the clamps themselves.
    EXPECT_LE(scale.csp(12), 13.8 + 1e-9);
    EXPECT_GE(scale.csp(12), 10.8 - 1e-9);
  }
}

TEST(PurchasingLayout, theModalIsABottomSheetBelow600AndADialogFrom600ClosingWithoutAValue) {
  for (const int width : {599, 600}) {
    // A new window for each width, so the modal is built against a parent that already has its
    // final size.
    QWidget window;
    window.resize(width, 800);
    window.show();
    // Two levels of optional tell two things apart. The outer one says that the callback has run,
    // the inner one is the value it was given. Closing without a choice must end as a filled outer
    // and an empty inner optional.
    std::optional<std::optional<QVariant>> answer;
    AppDialog* modal = showPurchasingAdaptiveModal(
        &window, QStringLiteral("عنوان"), QStringLiteral("تحته"), [](AppDialog*) { return new QLabel("x"); },
        [&](std::optional<QVariant> value) { answer = value; });
    QPointer<AppDialog> alive(modal);
    EXPECT_EQ(modal->isBottomSheet(), width < 600) << width;
    QTest::mouseClick(modal->closeButton(), Qt::LeftButton);
    // The answer may arrive after the click has returned, so the test keeps the event loop running
    // until the callback fires. Reading the inner optional before that would dereference an empty
    // outer one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); })) << width;
    EXPECT_FALSE(answer->has_value()) << "closed by its close button: no value, at " << width;
  }
}

TEST(PurchasingForms, paymentAmountsReadAsMoneyOrGiveTheFormsMessage) {
  // A row expects either an amount or a message. 75.255 is 7525.5 piastres and becomes 7526, so
  // halves round up. A comma is refused as a format error and is not taken as a thousands
  // separator. Zero and -5 can be read as numbers, so they get the "greater than zero" message and
  // not the format one; blank text has a message of its own.
  const struct {
    QString typed;
    std::optional<int64_t> piastres;
    QString error;
  } cases[] = {
      {QStringLiteral("٧٥٫٢٥"), 7525, {}},
      {QStringLiteral(" 150.50 "), 15050, {}},
      {QStringLiteral("75.255"), 7526, {}},
      {QStringLiteral("0.01"), 1, {}},
      {QStringLiteral("   "), std::nullopt, QStringLiteral("أدخل مبلغ الدفعة بالجنيه")},
      {QStringLiteral("1,000"), std::nullopt, QStringLiteral("صيغة المبلغ غير صحيحة (مثال: 150.50)")},
      {QStringLiteral("1.2.3"), std::nullopt, QStringLiteral("صيغة المبلغ غير صحيحة (مثال: 150.50)")},
      {QStringLiteral("abc"), std::nullopt, QStringLiteral("صيغة المبلغ غير صحيحة (مثال: 150.50)")},
      {QStringLiteral("0"), std::nullopt, QStringLiteral("مبلغ السداد يجب أن يكون أكبر من الصفر")},
      {QStringLiteral("-5"), std::nullopt, QStringLiteral("مبلغ السداد يجب أن يكون أكبر من الصفر")},
  };
  // Amount and message are compared in every row, so a refused text that still carried an amount,
  // or an accepted one with a message left over, would fail.
  for (const auto& c : cases) {
    const SupplierPaymentAmount read = readSupplierPaymentAmount(c.typed);
    EXPECT_EQ(read.piastres, c.piastres) << c.typed.toStdString();
    EXPECT_EQ(read.error, c.error) << c.typed.toStdString();
  }
}

// ---- the receive quantities and the draft, without a screen

PurchaseInvoice invoiceWithLines(std::vector<std::tuple<QString, int64_t, int64_t>> lines) {
  // Builds an invoice in memory from (line id, ordered, received). The product id is the line id
  // with "-p" added, which keeps the two apart: code that looks a quantity up by product instead
  // of by line finds nothing.
  PurchaseInvoice invoice;
  invoice.id = QStringLiteral("inv");
  for (const auto& [id, ordered, received] : lines) invoice.lines.push_back({id, invoice.id, id + "-p", ordered, received, 100});
  return invoice;
}

// The fields remember the typed text together with the remainder it was typed against. A sync with
// the same remainder leaves the text alone, and a different remainder replaces it with the new
// proposal.
TEST(PurchasingReceiveQuantities, proposeTheRemainderAndKeepWhatWasTypedUntilItChanges) {
  ReceiveQuantityFields fields;
  fields.sync(invoiceWithLines({{"a", 10, 0}, {"b", 5, 5}}));
  EXPECT_EQ(fields.text("a"), "10") << "a fresh invoice proposes everything that remains";
  EXPECT_EQ(fields.text("b"), "0") << "nothing remains";
  fields.setText("a", QStringLiteral("٤"));
  fields.sync(invoiceWithLines({{"a", 10, 0}, {"b", 5, 5}}));
  EXPECT_EQ(fields.text("a"), QStringLiteral("٤")) << "a redraw keeps what was typed";
  // The received quantity of "a" goes from 0 to 4, so its remainder falls from 10 to 6 and the
  // typed ٤ gives way to "6". The same sync drops "b" and adds "c", which proves that the set of
  // fields follows the invoice's lines.
  fields.sync(invoiceWithLines({{"a", 10, 4}, {"c", 3, 0}}));
  EXPECT_EQ(fields.text("a"), "6") << "a receipt changed the remainder";
  EXPECT_EQ(fields.text("c"), "3");
  EXPECT_FALSE(fields.has("b")) << "a line gone from the invoice is dropped";
  EXPECT_EQ(fields.size(), 2u);
}

TEST(PurchasingReceiveQuantities, readDigitsOfEverySetAndRefuseWhatIsNoReceipt) {
  const QString kBad = QStringLiteral("أدخل كمية صحيحة غير سالبة لكل بند");
  const QString kAbove = QStringLiteral("كمية الاستلام أكبر من المتبقي على الفاتورة");
  const QString kNone = QStringLiteral("اختر بنداً واحداً على الأقل للاستلام بكمية أكبر من صفر");
  // Text for the two open lines, then the expected receipt or the expected message. The first row
  // mixes Arabic-Indic and Extended Arabic-Indic digits. A 0 skips its line as long as another
  // line has a quantity. Fractions are refused even when their value is whole, as in ٤٫٠, and
  // empty text counts as an error, not as 0. Whatever the error, no lines are returned, so half a
  // receipt cannot be sent.
  const struct {
    QString a, b;
    std::vector<ReceiptLineInput> lines;
    std::optional<QString> error;
  } cases[] = {
      {QStringLiteral("٤"), QStringLiteral("۲"), {{"a", 4}, {"b", 2}}, std::nullopt},
      {QStringLiteral(" 0 "), QStringLiteral("3"), {{"b", 3}}, std::nullopt},
      {QStringLiteral("0"), QStringLiteral("0"), {}, kNone},
      {QStringLiteral("-1"), QStringLiteral("3"), {}, kBad},
      {QStringLiteral("1.5"), QStringLiteral("3"), {}, kBad},
      {QStringLiteral("٤٫٠"), QStringLiteral("3"), {}, kBad},
      {QString(), QStringLiteral("3"), {}, kBad},
      {QStringLiteral("11"), QStringLiteral("3"), {}, kAbove},
      {QStringLiteral("2"), QStringLiteral("x"), {}, kBad},
  };
  // The line "done" has nothing left to receive and lies between the two open ones. Its field
  // stays at the proposed "0", so it must be passed over without an error and without disturbing
  // the order of the others.
  const PurchaseInvoice invoice = invoiceWithLines({{"a", 10, 0}, {"done", 2, 2}, {"b", 3, 0}});
  for (const auto& c : cases) {
    // New fields for each case, since text kept from the row before would survive the sync while
    // the remainders stay the same.
    ReceiveQuantityFields fields;
    fields.sync(invoice);
    fields.setText("a", c.a);
    fields.setText("b", c.b);
    const ReceiveDraft draft = readReceiveDraft(invoice, fields);
    EXPECT_EQ(draft.error, c.error) << c.a.toStdString() << " / " << c.b.toStdString();
    EXPECT_EQ(draft.lines, c.lines) << c.a.toStdString() << " / " << c.b.toStdString();
  }
}

Product listedProduct(const QString& id, const QString& name, std::optional<QString> barcode, int64_t cost) {
  // Sets only what barcode matching, searching and draft lines need here. The cost is in piastres,
  // so 1250 is shown as 12.50 in a cost field.
  Product p;
  p.id = id;
  p.name = name;
  p.barcode = std::move(barcode);
  p.costPrice = cost;
  return p;
}

TEST(PurchasingInvoiceDraft, barcodesMatchInAnyDigitSetAndTheSearchDoesNot) {
  // p1 and p3 hold the same barcode apart from letter case and surrounding spaces, and p2 has
  // none. The pair shows which one wins, and p2 shows that a missing barcode is passed over.
  const std::vector<Product> products = {listedProduct("p1", "Cola", QStringLiteral(" 6221000ab "), 1250),
                                         listedProduct("p2", "Chips", std::nullopt, 0),
                                         listedProduct("p3", "Cola Zero", QStringLiteral("6221000AB"), 0)};
  // The typed code is trimmed and its digits are turned into Western ones, while its letters keep
  // their case: the converted text is "6221000AB". The comparison itself ignores case and the
  // spaces stored around p1's code. That is why p1 wins although p3 matches letter for letter.
  const BarcodeMatch arabic = matchBarcode(QStringLiteral("  ٦٢٢١٠٠٠AB "), products);
  ASSERT_TRUE(arabic.product);
  EXPECT_EQ(arabic.product->id, "p1") << "the first match wins";
  EXPECT_EQ(arabic.converted, "6221000AB");
  EXPECT_FALSE(matchBarcode(QStringLiteral("999"), products).product);
  // Blank input converts to empty text, which lets a caller tell "nothing typed" from "typed but
  // unknown".
  EXPECT_EQ(matchBarcode(QStringLiteral("   "), products).converted, "");

  // Reduces a result to its ids, so that one comparison covers both which products were found and
  // their order.
  auto ids = [](const std::vector<Product>& list) {
    QStringList out;
    for (const Product& p : list) out << p.id;
    return out;
  };
  // The search trims its text and ignores case. The next search, "ab", is in no product name and
  // so proves that barcodes are searched too.
  EXPECT_EQ(ids(productsMatching(products, QStringLiteral("  COLA "))), QStringList({"p1", "p3"}));
  EXPECT_EQ(ids(productsMatching(products, QStringLiteral("ab"))), QStringList({"p1", "p3"}));
  EXPECT_EQ(ids(productsMatching(products, QStringLiteral("٦٢٢"))), QStringList()) << "no digit folding in the search";
  // Empty text is no filter: the whole list comes back in its own order.
  EXPECT_EQ(ids(productsMatching(products, QString())), QStringList({"p1", "p2", "p3"}));
}

TEST(PurchasingInvoiceDraft, linesAddUpAndTheFirstBadLineStopsTheSubmission) {
  const Product cola = listedProduct("p1", "كولا", std::nullopt, 1250);
  const Product chips = listedProduct("p2", "شيبسي", std::nullopt, 0);
  PurchaseInvoiceDraft draft;
  // Validation has a fixed order: the supplier, then the presence of lines, then the lines one by
  // one. With no supplier and no lines the supplier's message has to win.
  EXPECT_EQ(draft.validate({}, std::nullopt).error, QStringLiteral("اختر مورداً نشطاً للفاتورة"));
  Supplier first;
  first.id = QStringLiteral("s1");
  Supplier second;
  second.id = QStringLiteral("s2");
  EXPECT_EQ(draft.validate({first}, std::nullopt).error, QStringLiteral("فاتورة الشراء تحتاج بنداً واحداً على الأقل"));
  // Cola is added twice with chips in between. The second time raises the quantity of the existing
  // line, and the lines keep the order of their first adding. The total is 2 × 1250 + 1 × 0 = 2500
  // piastres.
  draft.addOrIncrement(cola);
  draft.addOrIncrement(chips);
  draft.addOrIncrement(cola);
  ASSERT_EQ(draft.lines().size(), 2u) << "never two lines of one product";
  EXPECT_EQ(draft.lines()[0].quantityText, "2");
  EXPECT_EQ(draft.lines()[0].costText, "12.50");
  EXPECT_EQ(draft.lines()[1].costText, "0.00");
  EXPECT_EQ(draft.totalPiastres(), 2500);

  // An unreadable quantity cannot be increased, so adding the product again puts 1 in its place
  // instead of failing or leaving the text there.
  draft.setQuantityText("p1", QStringLiteral("x"));
  draft.addOrIncrement(cola);
  EXPECT_EQ(draft.lines()[0].quantityText, "1") << "an unreadable quantity restarts at 1";

  // An unreadable cost counts as a line total of 0 and not as an absent one. Absence is kept for
  // totals that are too large, as the checks near the end of this test show.
  draft.setCostText("p2", QStringLiteral("1.2.3"));
  EXPECT_EQ(draft.lines()[1].lineTotalPiastres(), 0);
  EXPECT_EQ(draft.validate({first}, std::nullopt).error,
            QStringLiteral("تكلفة الوحدة للبند \"شيبسي\" غير صحيحة"));
  draft.setCostText("p2", QStringLiteral("-1"));
  EXPECT_EQ(draft.validate({first}, std::nullopt).error, QStringLiteral("تكلفة الوحدة للبند \"شيبسي\" غير صحيحة"));
  // 0.005 is half a piastre and rounds up to 1, so the chips line becomes valid. That leaves
  // cola's quantity of 0 as the one fault, and the message must name cola.
  draft.setCostText("p2", QStringLiteral("0.005"));
  draft.setQuantityText("p1", QStringLiteral("0"));
  EXPECT_EQ(draft.validate({first}, std::nullopt).error,
            QStringLiteral("كمية البند \"كولا\" يجب أن تكون أكبر من الصفر"));
  draft.setQuantityText("p1", QStringLiteral("٣"));
  // With two active suppliers the chosen one is used, not the first. A chosen id that is not in
  // the list falls back to the first supplier, as the last check of this group shows.
  const PurchaseInvoiceDraft::Submission ok = draft.validate({first, second}, QStringLiteral("s2"));
  EXPECT_FALSE(ok.error);
  EXPECT_EQ(ok.supplierId, "s2");
  EXPECT_EQ(ok.lines, (std::vector<PurchaseInvoiceLineInput>{{"p1", 3, 1250}, {"p2", 1, 1}})) << "0.005 rounds half up";
  EXPECT_EQ(draft.validate({first}, QStringLiteral("gone")).supplierId, "s1") << "a supplier no longer active";

  // The largest signed 64-bit number times 200 piastres cannot be held in 64 bits. The line total
  // becomes absent, and one absent line makes the whole draft's total absent as well.
  draft.setQuantityText("p1", QStringLiteral("9223372036854775807"));
  draft.setCostText("p1", QStringLiteral("2.00"));
  EXPECT_FALSE(draft.lines()[0].lineTotalPiastres()) << "a product beyond 64 bits is not shown wrapped";
  EXPECT_FALSE(draft.totalPiastres());
  // A line the invoice use case refuses (past the largest amount one may enter) shows no total
  // either, and the form says why before sending it.
  draft.setQuantityText("p1", QStringLiteral("92233720368547758"));
  // 92233720368547758 × 100 is 9223372036854775800, which still fits in 64 bits with 7 to spare.
  // The refusal therefore comes from the entry limit and not from overflow, a different path from
  // the case above.
  draft.setCostText("p1", QStringLiteral("1.00"));
  EXPECT_FALSE(draft.lines()[0].lineTotalPiastres());
  EXPECT_EQ(draft.validate({first}, std::nullopt).error,
            QStringLiteral("إجمالي البند \"كولا\" أكبر من الحد المسموح (١٬٠٠٠٬٠٠٠٬٠٠٠٫٠٠ ج.م)"));
  // 1,000,000,000 × 100 piastres is exactly the limit of 100,000,000,000 piastres. The bound is
  // inclusive, so this total is shown.
  draft.setQuantityText("p1", QStringLiteral("1000000000"));
  EXPECT_EQ(draft.lines()[0].lineTotalPiastres(), 100'000'000'000) << "the limit itself is an amount";
}

// ---- the screens over a real file

class PurchasingScreensTest : public PurchasingCubitsTest {
 protected:
  // The base set-up comes first, because freshRegistry hands out the database, stock port, clock
  // and products it expects to find ready. The window is right to left, as the Arabic screens are.
  void SetUp() override {
    PurchasingCubitsTest::SetUp();
    freshRegistry();
    window.setLayoutDirection(Qt::RightToLeft);
    window.resize(1366, 768);
    window.show();
  }
  // Widgets go first, the registry last, so no screen or dialog is still alive when the services
  // it was built from are withdrawn. The window is a member and outlives this method, which is why
  // its children are deleted by hand.
  void TearDown() override {
    // Direct children only: deleting one takes its descendants with it, and a recursive list would
    // still hold pointers to them.
    for (QWidget* child : window.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) delete child;
    // Dialogs may be top-level widgets outside the window's children. The list is taken after the
    // loop above, so it does not contain dialogs that were already deleted with their parent.
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (auto* dialog = qobject_cast<AppDialog*>(top)) delete dialog;
    }
    // Grants are remembered outside the fixture's objects, keyed by user id. Dropping them keeps
    // one test's permissions from reaching the next.
    if (auth) PermissionChecker::forgetGrants(auth->state().user ? auth->state().user->id : QString());
    registry_.reset();
  }

  // The process-wide registry as the composition root fills it for purchasing, nobody signed in.
  void freshRegistry() {
    // emplace destroys the earlier scope before it builds the new one, so two scopes do not
    // overlap when a test calls this in the middle of its run. Screens made from the old registry
    // should be deleted before that.
    registry_.emplace(testing::RegistryScope::Start::empty);
    ServiceRegistry& registry = registry_->registry();
    registry.registerSingleton<AppDatabase>(db);
    registry.registerSingleton<StockMutationPort>(stock);
    registry.registerSingleton<Clock>(clock);
    registry.registerSingleton<InventoryRepository>(products);
    registry.registerSingleton<GetProducts>(std::make_shared<GetProducts>(products));
    registerPurchasingDataDependencies(registry);
    registerPurchasingPresentationDependencies(registry);
  }

  // Signs in a new account of `role`; the holders made afterwards act for it.
  QString signIn(const QString& role) {
    // The counter makes the name unique, so a test can sign in the same role several times against
    // one database, as the statement page test does with its admin rows.
    const QString name = role + QStringLiteral("-account-") + QString::number(++accounts);
    const QString id = orvanta::testing::seedUser(*db, {name, role});
    auto users = std::make_shared<UserRepositoryImpl>(db);
    auth = std::make_shared<AuthCubit>(std::make_shared<AuthenticateUser>(users), std::make_shared<CheckHasUsers>(users),
                                       std::make_shared<UserPermissionGrantsRepositoryImpl>(db),
                                       std::chrono::milliseconds(0));
    // A new registry holds no AuthCubit, so after freshRegistry a test has to call signIn again
    // before it builds a screen. Until then `auth` still points to the previous account's holder.
    ServiceRegistry::instance().registerSingleton<AuthCubit>(auth);
    // Waits for the login to finish. The check below it is an EXPECT because a method that returns
    // a value cannot use the ASSERT macros.
    await(auth->login(name, kSeedPassword));
    EXPECT_TRUE(auth->state().user.has_value());
    return id;
  }

  PurchasingPageContext context() const {
    // Put together anew on each call from the current account and registry, so call it after
    // signIn. The null router makes the screens open others as widgets laid over the window
    // instead of going through routes.
    return {PurchasingNavigation(nullptr), auth, purchasingHolderSources(ServiceRegistry::instance())};
  }

  // Three products the invoice screens list, with Arabic names, and `more` after them.
  void listProducts(const std::vector<Product>& more = {}) {
    // The ids are made here and kept in members, so tests can build object names such as
    // "pick-product-" followed by the id. Call this before showing a screen that lists products,
    // since the screen reads the answer when it loads.
    cola = product();
    chips = product();
    water = product();
    // The three differ on purpose: cola has a barcode and a cost of 12.50, chips have no barcode
    // and can only be picked from the list, and water has a barcode and a cost of 0.
    std::vector<Product> listed{listedProduct(cola, QStringLiteral("كولا ٣٣٠ مل"), QStringLiteral("6221000123"), 1250),
                                listedProduct(chips, QStringLiteral("شيبسي بالجبنة"), std::nullopt, 700),
                                listedProduct(water, QStringLiteral("مياه معدنية"), QStringLiteral("6222"), 0)};
    listed.insert(listed.end(), more.begin(), more.end());
    products->answer = listed;
  }

  // Looks through the window first and then through the other top-level widgets, where dialogs may
  // be. findChild searches descendants and not the widget it is called on. It also returns hidden
  // widgets, so a result proves that a widget exists, not that it can be seen; use shown() for
  // that.
  template <class W = QWidget>
  W* find(const QString& key) const {
    if (auto* w = window.findChild<W*>(key)) return w;
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (auto* w = top->findChild<W*>(key)) return w;
    }
    return nullptr;
  }
  // The piece keyed `key` of a painted list row on screen (a row, its title, one of its buttons).
  std::optional<testing::ListPartFound> listed(const QString& key) {
    // Rows of the dense lists are painted and have no widgets, so find() cannot reach them. This
    // asks the lists instead, in the window first and then in the other visible top-level widgets.
    if (auto found = testing::listPart(&window, key)) return found;
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (top == &window || !top->isVisible()) continue;
      if (auto found = testing::listPart(top, key)) return found;
    }
    return std::nullopt;
  }
  QString listedText(const QString& key) {
    // A missing piece reads as empty text, so an expectation of empty text here would not prove
    // that the piece exists.
    const auto found = listed(key);
    return found ? found->hit.text : QString();
  }
  bool shown(const QString& key) {
    // Covers both kinds of content: real widgets, which must not be hidden, and painted row
    // pieces. Tests can therefore ask about a button without knowing which of the two draws it.
    QWidget* w = find(key);
    return (w && w->isVisibleTo(&window)) || listed(key).has_value();
  }
  // Runs the event loop until the window has settled and `pred` holds. The default argument is
  // evaluated where waitFor is called, so a failure names the test's own line. The closing ASSERT
  // leaves only this method: the test goes on afterwards, and code that follows must not assume
  // the condition was met.
  template <class Pred>
  void waitFor(Pred pred, int line = __builtin_LINE()) {
    SCOPED_TRACE("waited for at line " + std::to_string(line));
    const bool drawn = waitUntilDrawn(&window, pred);
    if (!drawn) {
      for (const QWidget* w : window.findChildren<QWidget*>()) {
        const QWidget* parent = w->parentWidget();
        if (w->isWindow() || parent == nullptr || !parent->isVisible()) continue;
        // Lists likely causes of a timeout: widgets that are hidden inside a visible parent
        // although nobody called show or hide on them. A child added to a parent that is already
        // on screen stays like this until it is shown.
        if (w->isHidden() && !w->testAttribute(Qt::WA_WState_ExplicitShowHide))
          ADD_FAILURE() << "unsettled " << w->metaObject()->className() << " " << w->objectName().toStdString();
      }
    }
    ASSERT_TRUE(drawn);
  }
  void press(const QString& key) {
    // Prefers a real button and falls back to a piece of a painted row, so one call serves both.
    // Disabled targets fail the test in both cases instead of swallowing the click.
    auto* button = find<QAbstractButton>(key);
    if (!button) {
      const auto inList = listed(key);
      ASSERT_TRUE(inList.has_value()) << key.toStdString();
      ASSERT_TRUE(inList->hit.enabled) << key.toStdString();
      // The click goes to the window that holds the list, which may be a dialog and not the
      // fixture's window.
      ASSERT_TRUE(testing::clickListPart(inList->view->window(), key)) << key.toStdString();
      return;
    }
    ASSERT_NE(button, nullptr) << key.toStdString();
    ASSERT_TRUE(button->isEnabled()) << key.toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
  }
  // The key may belong to the editor itself or to a widget around it, so both are tried.
  // Multi-line editors are looked for first. Existing text is removed before typing, and empty
  // `text` therefore just clears the field.
  void typeInto(const QString& key, const QString& text) {
    QWidget* w = find(key);
    ASSERT_NE(w, nullptr) << key.toStdString();
    auto* area = qobject_cast<QPlainTextEdit*>(w);
    if (!area) area = w->findChild<QPlainTextEdit*>();
    if (area) {
      area->setFocus();
      area->clear();
      typeText(area, text);
      return;
    }
    auto* edit = qobject_cast<QLineEdit*>(w);
    if (!edit) edit = w->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr) << key.toStdString();
    edit->setFocus();
    // Selecting and pressing Delete empties the field the way a user does. Clearing it from code
    // would not emit QLineEdit's textEdited signal, and a form listening to that would miss the
    // change.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    typeText(edit, text);
  }
  QString fieldText(const QString& key) const {
    QWidget* w = find(key);
    auto* edit = qobject_cast<QLineEdit*>(w);
    if (!edit && w) edit = w->findChild<QLineEdit*>();
    return edit ? edit->text() : QStringLiteral("<none>");
  }

  // Makes the window the screen's owner and gives it a fixed size, which decides its layout. A
  // test that shows several screens deletes the earlier one itself; otherwise TearDown does.
  template <class S>
  S* showScreen(S* screen, int width, int height = 768) {
    window.resize(width, height);
    screen->setParent(&window);
    screen->setGeometry(0, 0, width, height);
    // setParent hides a widget even if it was visible before, so show has to follow it.
    screen->show();
    return screen;
  }

  // Returns once the supplier and invoice lists have stopped loading, so tests can read both at
  // once. The summary and the side statement may still be loading; tests that need them wait for
  // them separately.
  PurchasingScreen* showHub(int width, std::optional<QString> tab = std::nullopt) {
    auto* hub = showScreen(new PurchasingScreen(context(), std::move(tab)), width);
    EXPECT_TRUE(waitUntilDrawn(&window, [hub] {
      return !hub->suppliers().state().isLoading && !hub->invoices().state().isLoading;
    }));
    return hub;
  }

  // The holder of the most recent signIn, null before the first one.
  std::shared_ptr<AuthCubit> auth;
  int accounts = 0;
  // The common parent of the screens. It is resized for each one and reused through the whole
  // test.
  QWidget window;
  // Product ids, empty until listProducts has run.
  QString cola, chips, water;
  // Optional so that the scope can be replaced during a test and ended in TearDown, before the
  // other members are destroyed.
  std::optional<RegistryScope> registry_;
};

TEST_F(PurchasingScreensTest, theHubShowsEachRoleOnlyTheActionsItMayUse) {
  const struct {
    QString role;
    bool manages;
  } cases[] = {{QStringLiteral("admin"), true}, {QStringLiteral("employee"), false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.role.toStdString());
    signIn(c.role);
    // The database is shared by both passes, and a supplier name may not be used twice. Adding the
    // role to the names keeps the second pass from being refused.
    const QString active = owedSupplier(100, QStringLiteral("الأهرام للمشروبات") + c.role);
    const QString stopped = supplier(QStringLiteral("دلتا للتوريدات") + c.role);
    (void)succeeded(repository->deactivateSupplier(admin, stopped));
    PurchasingScreen* hub = showHub(800);
    (void)hub->suppliers().setIncludeInactive(true);
    // Stopped suppliers are listed only after the filter has been switched on and the list has
    // answered. Without this wait the checks on the stopped row would look at the old list.
    waitFor([&] { return listed(QStringLiteral("supplier-row-") + stopped).has_value(); });
    EXPECT_EQ(shown(QStringLiteral("add-supplier-button")), c.manages);
    EXPECT_EQ(shown(QStringLiteral("new-invoice-button")), c.manages);
    EXPECT_EQ(shown(QStringLiteral("edit-supplier-") + active), c.manages);
    EXPECT_EQ(shown(QStringLiteral("deactivate-supplier-") + active), c.manages);
    EXPECT_EQ(shown(QStringLiteral("edit-supplier-") + stopped), c.manages) << "an inactive supplier can be edited";
    EXPECT_FALSE(shown(QStringLiteral("deactivate-supplier-") + stopped)) << "but not stopped again";
    ASSERT_TRUE(listed(QStringLiteral("supplier-row-") + active).has_value());
    EXPECT_EQ(listedText(QStringLiteral("supplier-name-") + active), QStringLiteral("الأهرام للمشروبات") + c.role);

    hub->setActiveTab(PurchasingHubTab::invoices);
    waitFor([&] { return find(QStringLiteral("invoice-filter-all")) != nullptr; });
    EXPECT_EQ(shown(QStringLiteral("new-invoice-button")), c.manages);
    // The hub goes before the registry it was built from is replaced. The next pass then signs in
    // its own role.
    delete hub;
    freshRegistry();
  }
}

TEST_F(PurchasingScreensTest, theHubsLayoutsFollowTheWidthAndTheWideOneSelectsTheFirstSupplier) {
  signIn(QStringLiteral("admin"));
  // The names begin with the first two letters of the alphabet, so their order in the list is
  // known. The owed balance of 1 piastre gives the first supplier a statement to show.
  const QString first = owedSupplier(1, QStringLiteral("أ مورد أول"));
  const QString second = supplier(QStringLiteral("ب مورد ثان"));
  {
    PurchasingScreen* hub = showHub(599);
    EXPECT_EQ(hub->layoutSize(), PurchasingLayoutSize::compact);
    // Below 600 the actions move from the header to a bar at the bottom. The button is looked for
    // in both places, so that it is neither missing nor shown twice.
    auto* bar = find(QStringLiteral("purchasing-bottom-bar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_NE(bar->findChild<QWidget*>(QStringLiteral("add-supplier-button")), nullptr);
    auto* header = window.findChild<PageHeader*>();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->findChild<QWidget*>(QStringLiteral("add-supplier-button")), nullptr) << "no header pills";
    EXPECT_FALSE(find(QStringLiteral("side-statement-") + first));
    ASSERT_TRUE(listed(QStringLiteral("supplier-row-") + first).has_value());
    // On the compact layout a tap on a row opens the statement as a screen of its own, because
    // there is no side pane to fill.
    press(QStringLiteral("supplier-row-") + first);
    waitFor([&] { return find<SupplierStatementScreen>(QStringLiteral("supplier-statement-screen")) != nullptr; });
    delete find<SupplierStatementScreen>(QStringLiteral("supplier-statement-screen"));
    delete hub;
  }
  {
    PurchasingScreen* hub = showHub(600);
    EXPECT_EQ(hub->layoutSize(), PurchasingLayoutSize::medium);
    EXPECT_FALSE(find(QStringLiteral("purchasing-bottom-bar")));
    EXPECT_TRUE(shown(QStringLiteral("add-supplier-button")));
    EXPECT_FALSE(hub->statementCubit()) << "no side pane below 1024";
    delete hub;
  }
  PurchasingScreen* hub = showHub(1024);
  EXPECT_EQ(hub->layoutSize(), PurchasingLayoutSize::expanded);
  EXPECT_EQ(hub->selectedSupplierId(), first) << "the first supplier is selected without a tap";
  // Waits for the pane and for its data, since the selection is made before the statement has been
  // loaded.
  waitFor([&] { return shown(QStringLiteral("side-statement-") + first) && hub->statementCubit()->state().statement; });
  EXPECT_TRUE(shown(QStringLiteral("supplier-selected-") + first));
  ASSERT_TRUE(listed(QStringLiteral("supplier-row-") + first).has_value());
  ASSERT_TRUE(listed(QStringLiteral("supplier-row-") + second).has_value());
  EXPECT_FALSE(listed(QStringLiteral("supplier-selected-") + second).has_value());

  // The text is only in the second supplier's name. The selected first supplier leaves the list,
  // so the selection moves on to the first one that still matches and the pane follows it.
  typeInto(QStringLiteral("suppliers-search-field"), QStringLiteral("ثان"));
  waitFor([&] { return hub->selectedSupplierId() == second && shown(QStringLiteral("side-statement-") + second); });
  EXPECT_FALSE(listed(QStringLiteral("supplier-row-") + first)) << "hidden by the search";
  EXPECT_EQ(fieldText(QStringLiteral("suppliers-search-field")), QStringLiteral("ثان")) << "the field keeps its text";

  typeInto(QStringLiteral("suppliers-search-field"), QStringLiteral("zzz"));
  // With no match there is nobody to move the selection to, so it stays where it was instead of
  // becoming empty.
  waitFor([&] { return shown(QStringLiteral("suppliers-empty")); });
  EXPECT_EQ(hub->selectedSupplierId(), second) << "an empty search keeps the selection and its pane";
  EXPECT_EQ(find<EmptyState>(QStringLiteral("suppliers-empty"))->messageText()->text(),
            QStringLiteral("لا يوجد موردون مطابقون للبحث"));
}

TEST_F(PurchasingScreensTest, theWideInvoicesTabShowsTheNewestInvoiceBesideTheListAndKeepsWhatWasTyped) {
  signIn(QStringLiteral("admin"));
  listProducts();
  const QString nile = supplier(QStringLiteral("النيل"));
  // Created before the other invoice, so the list must place it second. It is selected by hand
  // later to show that the pane changes.
  const PurchaseInvoice older = invoice(nile, {{cola, 5, 100}});
  const PurchaseInvoice newer = invoice(nile, {{chips, 8, 100}});
  PurchasingScreen* hub = showHub(1366, QStringLiteral("invoices"));
  waitFor([&] { return hub->selectedInvoiceId().has_value(); });
  const QString first = hub->invoices().state().invoices.front().id;
  EXPECT_EQ(first, newer.id) << "newest first";
  // Receive fields are named after the line id, not the product id, so the field has to be looked
  // up through the invoice's line.
  const QString field = QStringLiteral("receive-qty-") + lineOf(newer, chips).id;
  waitFor([&] { return shown(QStringLiteral("side-invoice-") + newer.id) && find(field); });
  typeInto(field, QStringLiteral("٣"));
  (void)hub->invoices().load();  // the tab redraws on the invoices' answer
  waitFor([&] { return !hub->invoices().state().isLoading && find(field); });
  // A reload of the same invoice must not rebuild its pane or reset a quantity whose remainder is
  // unchanged, or a cashier would lose half-typed input whenever the list refreshes.
  EXPECT_EQ(fieldText(field), QStringLiteral("٣")) << "the side pane of the same invoice stays";

  ASSERT_TRUE(listed(QStringLiteral("invoice-row-") + older.id).has_value());
  press(QStringLiteral("invoice-row-") + older.id);
  waitFor([&] { return shown(QStringLiteral("side-invoice-") + older.id); });
  // No invoice here is cancelled, so this filter empties the list and brings up the message for a
  // filter without results.
  press(QStringLiteral("invoice-filter-cancelled"));
  waitFor([&] { return shown(QStringLiteral("invoices-empty")); });
  EXPECT_EQ(find<EmptyState>(QStringLiteral("invoices-empty"))->messageText()->text(),
            QStringLiteral("لا توجد فواتير بهذه الحالة"));
}

TEST_F(PurchasingScreensTest, theFourRoutesShowTheScreensInPlaceOfTheirPlaceholders) {
  const QString adminId = signIn(QStringLiteral("admin"));
  const QString nile = supplier(QStringLiteral("النيل"));
  FakeSignIn routerSignIn;
  AppRouter router(AppEdition::lounge, routerSignIn, testing::memoryPreferences());
  routerSignIn.answerHasUsers(true);
  // The router gets the account that signIn created in the database. Its own sign-in state is the
  // fake one, so both have to be told about the user.
  routerSignIn.signIn(userWith(adminId, UserRole::admin));
  // The router leaves "/" and "/login" by itself once it knows the sign-in. Going to a page
  // earlier could be overridden by that redirect.
  ASSERT_TRUE(QTest::qWaitFor([&] { return router.location() != "/" && router.location() != "/login"; }));
  // Declared after the router it shows, so it is destroyed before it.
  RouterView view(router);
  view.resize(1100, 720);
  view.show();

  router.go(QStringLiteral("/purchasing?tab=summary"));
  QWidget* hubPage = view.currentPage();
  ASSERT_NE(hubPage, nullptr);
  EXPECT_EQ(hubPage->objectName(), "page-purchasing");
  auto* hub = hubPage->findChild<PurchasingScreen*>();
  ASSERT_NE(hub, nullptr);
  EXPECT_EQ(hub->activeTab(), PurchasingHubTab::summary);

  // Location, expected page and expected screen inside it. The invoice id "nothing" matches no
  // invoice and still has to open the detail screen, which deals with the missing invoice itself.
  const struct {
    QString location;
    QString page;
    QString screen;
  } pushed[] = {
      {QStringLiteral("/purchasing/supplier?id=") + nile, "page-purchasingSupplier", "supplier-statement-screen"},
      {QStringLiteral("/purchasing/invoice?id=nothing"), "page-purchasingInvoice", "purchase-invoice-detail-screen"},
      {QStringLiteral("/purchasing/invoice-new"), "page-purchasingInvoiceNew", "purchase-invoice-form-screen"},
  };
  for (const auto& p : pushed) {
    // The future finishes when the pushed page is closed, which is how the test knows below that
    // the back button has worked.
    QFuture<void> closed = router.push(p.location);
    QWidget* page = view.currentPage();
    ASSERT_NE(page, nullptr) << p.location.toStdString();
    EXPECT_EQ(page->objectName(), p.page);
    EXPECT_NE(page->findChild<QWidget*>(p.screen), nullptr) << p.location.toStdString();
    // Its back button closes it and shows the hub again.
    QAbstractButton* back = nullptr;
    // The back buttons have different names on different screens and share the ending "-back", so
    // the search goes by the ending.
    for (auto* b : page->findChildren<AppButton*>()) {
      if (b->objectName().endsWith(QLatin1String("-back"))) back = b;
    }
    ASSERT_NE(back, nullptr) << p.location.toStdString();
    // mouseClick aims at the middle of the widget, so the button must have been laid out first; a
    // button without height could not be hit.
    ASSERT_TRUE(waitUntilDrawn(&view, [&] { return back->isVisible() && back->height() > 0; })) << p.location.toStdString();
    QTest::mouseClick(back, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed.isFinished(); })) << p.location.toStdString();
    // Compares pointers and not names: the hub must be the same page that was left, not a new one
    // that has lost its state.
    EXPECT_EQ(view.currentPage(), hubPage);
  }
}

TEST_F(PurchasingScreensTest, theTabQueryOpensOnlyAnExactTab) {
  // The match is case sensitive. "Invoices", empty text and a missing query all fall back to the
  // suppliers tab.
  const struct {
    std::optional<QString> query;
    PurchasingHubTab tab;
  } cases[] = {{QStringLiteral("summary"), PurchasingHubTab::summary},
               {QStringLiteral("invoices"), PurchasingHubTab::invoices},
               {QStringLiteral("Invoices"), PurchasingHubTab::suppliers},
               {QString(), PurchasingHubTab::suppliers},
               {std::nullopt, PurchasingHubTab::suppliers}};
  for (const auto& c : cases) EXPECT_EQ(purchasingHubTabFromQuery(c.query), c.tab) << c.query.value_or("<none>").toStdString();
}

TEST_F(PurchasingScreensTest, stoppingASupplierAsksFirstAndCancellingChangesNothing) {
  signIn(QStringLiteral("admin"));
  const QString id = supplier(QStringLiteral("مورد سيتوقف"));
  PurchasingScreen* hub = showHub(800);
  // Refusing comes first, so the same supplier is still active for the second pass, which
  // confirms.
  for (const bool confirm : {false, true}) {
    press(QStringLiteral("deactivate-supplier-") + id);
    auto* dialog = find<AppConfirmDialog>(QStringLiteral("deactivate-supplier-dialog"));
    ASSERT_NE(dialog, nullptr);
    confirm ? dialog->closeWith(true) : dialog->closeWith(false);
    if (!confirm) {
      // Lets pending database work finish before looking. If cancelling had wrongly sent the
      // change, it would have arrived by now and the check would catch it.
      drainDatabase(*db);
      EXPECT_TRUE(hub->suppliers().state().suppliers.front().supplier.isActive);
    }
  }
  // The only supplier is stopped and the default list leaves inactive ones out, so the list
  // becomes empty.
  waitFor([&] { return hub->suppliers().state().suppliers.empty(); });
  EXPECT_FALSE(listed(QStringLiteral("supplier-row-") + id)) << "stopped suppliers leave the active list";
}

TEST_F(PurchasingScreensTest, theSupplierFormRefusesABlankNameAndSavesAnEmptyPhoneAsAbsent) {
  signIn(QStringLiteral("admin"));
  PurchasingScreen* hub = showHub(1366);
  press(QStringLiteral("add-supplier-button"));
  waitFor([&] { return find(QStringLiteral("supplier-name-field")) != nullptr; });
  // Spaces alone must count as no name. A check for empty text without trimming would let this
  // through.
  typeInto(QStringLiteral("supplier-name-field"), QStringLiteral("   "));
  press(QStringLiteral("supplier-save-button"));
  waitFor([&] { return shown(QStringLiteral("supplier-form-error")); });
  EXPECT_EQ(find<QWidget>(QStringLiteral("supplier-form-error"))
                ->findChild<CompactErrorMessage*>()
                ->messageText()
                ->text(),
            QStringLiteral("اسم المورد مطلوب"));
  typeInto(QStringLiteral("supplier-name-field"), QStringLiteral("شركة النيل"));
  // Typing removes the message without another attempt to save, so the error does not stay beside
  // a name that has been corrected.
  waitFor([&] { return !shown(QStringLiteral("supplier-form-error")); });
  typeInto(QStringLiteral("supplier-notes-field"), QStringLiteral("  التوريد صباحاً  "));
  press(QStringLiteral("supplier-save-button"));
  // Waits for both the closing of the form and the reloaded list, since the next line reads the
  // list's first element.
  waitFor([&] { return find(QStringLiteral("supplier-form-modal")) == nullptr && !hub->suppliers().state().suppliers.empty(); });
  const Supplier saved = hub->suppliers().state().suppliers.front().supplier;
  EXPECT_EQ(saved.name, QStringLiteral("شركة النيل"));
  EXPECT_EQ(saved.phone, std::nullopt) << "an empty phone is absent, not empty text";
  EXPECT_EQ(saved.notes, QStringLiteral("التوريد صباحاً"));

  // Editing shows the supplier and sends its id; a duplicate name keeps the form open with the message.
  const QString other = supplier(QStringLiteral("شركة الدلتا"));
  (void)hub->suppliers().load();
  // This supplier was written straight to the repository, so its row appears only after the reload
  // just started.
  waitFor([&] { return listed(QStringLiteral("edit-supplier-") + other).has_value(); });
  press(QStringLiteral("edit-supplier-") + other);
  waitFor([&] { return find<AppDialog>(QStringLiteral("supplier-form-modal")) != nullptr; });
  EXPECT_EQ(find<AppDialog>(QStringLiteral("supplier-form-modal"))->titleText()->text(), QStringLiteral("تعديل بيانات المورد"));
  EXPECT_EQ(fieldText(QStringLiteral("supplier-name-field")), QStringLiteral("شركة الدلتا"));
  EXPECT_EQ(find<AppButton>(QStringLiteral("supplier-save-button"))->text(), QStringLiteral("تحديث المورد"));
  typeInto(QStringLiteral("supplier-name-field"), QStringLiteral("شركة النيل"));
  press(QStringLiteral("supplier-save-button"));
  // The duplicate is refused by the save and not by the form, so the error is in the suppliers'
  // holder as well as on the form.
  waitFor([&] { return hub->suppliers().state().error.has_value() && shown(QStringLiteral("supplier-form-error")); });
  EXPECT_TRUE(find(QStringLiteral("supplier-form-modal")));
  press(QStringLiteral("supplier-cancel-button"));
  waitFor([&] { return find(QStringLiteral("supplier-form-modal")) == nullptr; });
  // The holder outlives the form. An error left in it could show up again on the hub or in the
  // next form.
  EXPECT_FALSE(hub->suppliers().state().error) << "cancel clears the holder's error";
}

TEST_F(PurchasingScreensTest, thePaymentFormStartsAtTheBalanceAndNeedsAShiftForCash) {
  signIn(QStringLiteral("admin"));
  const QString owed = owedSupplier(15050, QStringLiteral("مورد مستحق له"));
  auto* page = showScreen(new SupplierStatementScreen(owed, context()), 1366);
  waitFor([&] { return page->cubit().state().statement.has_value(); });
  // The header writes the balance with Arabic digits and a currency, while the amount field below
  // starts with plain "150.50", a text the form can read back.
  EXPECT_EQ(window.findChild<PageHeader*>()->subtitleText()->text(), QStringLiteral("الرصيد المستحق: ١٥٠٫٥٠ ج.م"));
  EXPECT_TRUE(shown(QStringLiteral("expanded-side-record-payment-button")));
  press(QStringLiteral("expanded-side-record-payment-button"));
  waitFor([&] { return find(QStringLiteral("supplier-payment-amount-field")) != nullptr; });
  auto* modal = find<AppDialog>(QStringLiteral("supplier-payment-modal"));
  EXPECT_FALSE(modal->isBottomSheet());
  EXPECT_EQ(fieldText(QStringLiteral("supplier-payment-amount-field")), "150.50");

  // An amount past the entry limit stays as typed beside its refusal and is not sent.
  typeInto(QStringLiteral("supplier-payment-amount-field"), QStringLiteral("92233720368547758"));
  // The object name belongs to the inner line edit, but the error text belongs to the field around
  // it. The loop goes from the one to the other.
  AppTextField* amount = nullptr;
  for (AppTextField* field : modal->findChildren<AppTextField*>()) {
    if (field->lineEdit()->objectName() == QStringLiteral("supplier-payment-amount-field")) amount = field;
  }
  ASSERT_NE(amount, nullptr);
  EXPECT_EQ(amount->text(), QStringLiteral("92233720368547758"));
  EXPECT_EQ(amount->errorText(), moneyEntryLimitMessage());
  // Tries both ways of sending, the button and Return, because blocking one would leave the other
  // open. The events processed after them give a queued submission the chance to show itself.
  press(QStringLiteral("supplier-payment-submit-button"));
  QTest::keyClick(amount->lineEdit(), Qt::Key_Return);
  QCoreApplication::processEvents();
  EXPECT_FALSE(page->cubit().state().isSubmitting);
  EXPECT_EQ(page->cubit().state().errorCode, std::nullopt) << "nothing reached the payment";
  EXPECT_TRUE(find(QStringLiteral("supplier-payment-modal")));

  typeInto(QStringLiteral("supplier-payment-amount-field"), QStringLiteral("٧٥٫٢٥"));
  // The method has not been changed from its default, cash, and no shift is open. The payment is
  // refused and the form stays open with a hint.
  press(QStringLiteral("supplier-payment-submit-button"));
  waitFor([&] { return shown(QStringLiteral("supplier-payment-shift-hint")); });
  EXPECT_TRUE(page->cubit().state().isNoOpenShift());
  auto* methods = find<AppSegmentedControl>(QStringLiteral("supplier-payment-method"));
  // The second segment is the bank transfer, as the stored method below confirms. It needs no
  // shift, and changing the method removes the old refusal.
  QTest::mouseClick(methods->buttons().at(1), Qt::LeftButton);
  waitFor([&] { return !shown(QStringLiteral("supplier-payment-error-banner")); });
  press(QStringLiteral("supplier-payment-submit-button"));
  waitFor([&] { return find(QStringLiteral("supplier-payment-modal")) == nullptr; });
  // 15050 − 7525 leaves 7525. The payment is exactly half the debt, so the paid amount and the
  // remaining balance are the same number here.
  waitFor([&] { return page->cubit().state().statement && page->cubit().state().statement->balancePiastres() == 7525; });
  // Reads the stored row itself, so the check does not depend on the holder that made the payment.
  const auto payment = sync([](AppDatabase& d) {
    return d.selectOne("SELECT amount_piastres, method FROM supplier_payments");
  });
  ASSERT_TRUE(payment);
  EXPECT_EQ(payment->at(0).toInt(), 7525);
  EXPECT_EQ(payment->at(1).toText(), "bank_transfer");
  auto* entries = find<DenseListPanel>(QStringLiteral("statement-entries"));
  ASSERT_NE(entries, nullptr);
  ASSERT_EQ(entries->rowCount(), 2);
  // The payment is the later of the two entries and stands below the one that created the debt.
  EXPECT_EQ(entries->view()->model()->row(1).title, QStringLiteral("دفعة سداد (تحويل بنكي)"));
}

TEST_F(PurchasingScreensTest, aRefusedPaymentClosedByEscapeLeavesNoErrorOnTheStatement) {
  signIn(QStringLiteral("admin"));
  const QString owed = owedSupplier(15050, QStringLiteral("مورد مستحق له"));
  auto* page = showScreen(new SupplierStatementScreen(owed, context()), 1366);
  waitFor([&] { return page->cubit().state().statement.has_value(); });
  press(QStringLiteral("expanded-side-record-payment-button"));
  waitFor([&] { return find(QStringLiteral("supplier-payment-amount-field")) != nullptr; });
  auto* modal = find<AppDialog>(QStringLiteral("supplier-payment-modal"));
  // A bank transfer gets past the shift rule, so the refusal that follows can only be about the
  // amount: 200.00 against a balance of 150.50.
  QTest::mouseClick(find<AppSegmentedControl>(QStringLiteral("supplier-payment-method"))->buttons().at(1), Qt::LeftButton);
  typeInto(QStringLiteral("supplier-payment-amount-field"), QStringLiteral("200"));
  press(QStringLiteral("supplier-payment-submit-button"));
  waitFor([&] { return page->cubit().state().errorCode == QStringLiteral("PAYMENT_EXCEEDS_BALANCE"); });

  QTest::keyClick(modal, Qt::Key_Escape);
  waitFor([&] { return find(QStringLiteral("supplier-payment-modal")) == nullptr; });
  // Form and page share one holder, so the refusal would appear on the page if closing did not
  // clear it. Escape has to clean up just as the cancel button does.
  EXPECT_EQ(page->cubit().state().error, std::nullopt);
  EXPECT_FALSE(shown(QStringLiteral("statement-error-banner")));
  EXPECT_FALSE(sync([](AppDatabase& d) { return d.selectOne("SELECT 1 FROM supplier_payments"); }));
}

TEST_F(PurchasingScreensTest, theStatementPageShowsPaymentControlsOnlyToWhoMayPay) {
  // Three places may offer a payment: the pill in the header, the button at the bottom and the
  // card at the side. An admin gets the bottom button at 599, the pill at 800, and pill and card
  // at 1024. An employee gets none at any of the widths tried.
  const struct {
    QString role;
    int width;
    bool pill, bottom, card;
  } cases[] = {{QStringLiteral("admin"), 599, false, true, false},
               {QStringLiteral("admin"), 800, true, false, false},
               {QStringLiteral("admin"), 1024, true, false, true},
               {QStringLiteral("employee"), 599, false, false, false},
               {QStringLiteral("employee"), 1024, false, false, false}};
  const QString id = supplier(QStringLiteral("مورد بلا حركات"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.role.toStdString() + " at " + std::to_string(c.width));
    freshRegistry();
    signIn(c.role);
    auto* page = showScreen(new SupplierStatementScreen(id, context()), c.width);
    // Accepts an error as well as a statement, because the row is about the controls and must not
    // hang for a role whose statement is refused.
    waitFor([&] { return page->cubit().state().statement || page->cubit().state().error; });
    auto* header = window.findChild<PageHeader*>();
    EXPECT_EQ(header->findChild<QWidget*>(QStringLiteral("record-supplier-payment-action")) != nullptr, c.pill);
    EXPECT_EQ(find(QStringLiteral("expanded-side-record-payment-button")) != nullptr, c.card);
    // The pill and the bottom button share one object name, so a single lookup could not tell them
    // apart. Counting them catches a layout that shows both or shows one twice.
    const auto controls = window.findChildren<QWidget*>(QStringLiteral("record-supplier-payment-action"));
    EXPECT_EQ(int(controls.size()), int(c.pill) + int(c.bottom));
    if (c.role == QLatin1String("admin")) {
      auto* entries = find<DenseListPanel>(QStringLiteral("statement-entries"));
      ASSERT_NE(entries, nullptr);
      EXPECT_EQ(entries->rowCount(), 0);
    }
    // The next pass looks for the first header and the named controls in the same window and would
    // find this page's if it were still there.
    delete page;
  }
}

TEST_F(PurchasingScreensTest, theDetailPageReceivesPartOfALineAndProposesTheRest) {
  signIn(QStringLiteral("employee"));
  listProducts();
  const QString nile = supplier(QStringLiteral("النيل للتوريدات"));
  const PurchaseInvoice ordered = invoice(nile, {{cola, 10, 1250}, {chips, 2, 700}}, QStringLiteral("INV-7"));
  const QString colaLine = lineOf(ordered, cola).id;
  const QString chipsLine = lineOf(ordered, chips).id;
  auto* page = showScreen(new PurchaseInvoiceDetailScreen(ordered.id, context()), 800);
  waitFor([&] { return find(QStringLiteral("receive-qty-") + colaLine) != nullptr; });
  // Nothing has been received yet, so the field proposes the full order of 10.
  EXPECT_EQ(fieldText(QStringLiteral("receive-qty-") + colaLine), "10");
  EXPECT_TRUE(shown(QStringLiteral("receive-goods-button")));
  EXPECT_FALSE(find(QStringLiteral("cancel-invoice-button"))) << "an employee does not manage invoices";
  // The reference reads left to right and a wrapped title breaks nowhere inside it.
  EXPECT_EQ(window.findChild<PageHeader*>()->titleText()->text(), QStringLiteral("فاتورة شراء #\u2066INV-\u20607\u2069"));

  // 11 is one more than the remaining 10. The refusal is the form's own message, kept in the pane,
  // and typing a valid quantity removes it.
  typeInto(QStringLiteral("receive-qty-") + colaLine, QStringLiteral("١١"));
  press(QStringLiteral("receive-goods-button"));
  waitFor([&] { return shown(QStringLiteral("invoice-detail-banner")); });
  EXPECT_EQ(page->pane()->localError(), QStringLiteral("كمية الاستلام أكبر من المتبقي على الفاتورة"));
  typeInto(QStringLiteral("receive-qty-") + colaLine, QStringLiteral("٤"));
  waitFor([&] { return !shown(QStringLiteral("invoice-detail-banner")); });
  // Sets chips aside, so the receipt covers only cola. Left alone, the field would have proposed
  // the full remainder of 2.
  typeInto(QStringLiteral("receive-qty-") + chipsLine, QStringLiteral("0"));
  press(QStringLiteral("receive-goods-button"));
  // The new status alone is not enough: the form must also have finished submitting before its
  // fields are compared.
  waitFor([&] {
    const auto now = page->cubit().state().invoiceById(ordered.id);
    return now && now->status == PurchaseInvoiceStatus::partiallyReceived && !page->cubit().state().isSubmitting;
  });
  waitFor([&] { return fieldText(QStringLiteral("receive-qty-") + colaLine) == "6"; });
  EXPECT_EQ(fieldText(QStringLiteral("receive-qty-") + chipsLine), "0") << "its remainder did not change, so the typed 0 stays";
  EXPECT_EQ(find<AppText>(QStringLiteral("invoice-line-quantities-") + colaLine)->text(),
            QStringLiteral("المطلوب: ١٠ · المستلم: ٤ · المتبقي: ٦"));
  // Looks at the stored quantity as well, because a 0 in the field would also appear if all the
  // chips had been received.
  EXPECT_EQ(lineOf(*page->cubit().state().invoiceById(ordered.id), chips).receivedQty, 0);
}

TEST_F(PurchasingScreensTest, anAdminCancelsAnOpenInvoiceAtOnce) {
  signIn(QStringLiteral("admin"));
  listProducts();
  const PurchaseInvoice ordered = invoice(supplier(QStringLiteral("مورد")), {{cola, 3, 100}});
  auto* page = showScreen(new PurchaseInvoiceDetailScreen(ordered.id, context()), 1366);
  // No dialog is answered in this test: one press on the button is expected to be enough.
  waitFor([&] { return shown(QStringLiteral("cancel-invoice-button")); });
  EXPECT_TRUE(find(QStringLiteral("invoice-detail-summary"))) << "the wide page shows its summary panel";
  press(QStringLiteral("cancel-invoice-button"));
  waitFor([&] {
    const auto now = page->cubit().state().invoiceById(ordered.id);
    // Waits for the button to go as well as for the status, since a cancelled invoice offers
    // neither cancelling nor receiving and the page redraws after the state has changed.
    return now && now->status == PurchaseInvoiceStatus::cancelled && !find(QStringLiteral("cancel-invoice-button"));
  });
  EXPECT_FALSE(find(QStringLiteral("receive-goods-button")));
  EXPECT_FALSE(find(QStringLiteral("receive-qty-") + ordered.lines.front().id));

  // An empty id stands for a page opened without an invoice. It must finish loading and say that
  // nothing was found, and not wait for ever.
  auto* unknown = showScreen(new PurchaseInvoiceDetailScreen(QString(), context()), 599);
  waitFor([&] { return !unknown->cubit().state().isLoading && shown(QStringLiteral("invoice-detail-not-found")); });
  bool titled = false;
  // Searches inside the new page only. The earlier page is still a child of the window, and its
  // header would be found first.
  for (PageHeader* header : unknown->findChildren<PageHeader*>()) {
    titled = titled || header->titleText()->text() == QStringLiteral("تفاصيل فاتورة الشراء");
  }
  EXPECT_TRUE(titled);
}

TEST_F(PurchasingScreensTest, barcodesTypedInArabicIndicDigitsAddLinesAndTheInvoiceGoesToTheFirstSupplier) {
  signIn(QStringLiteral("admin"));
  listProducts();
  const QString first = supplier(QStringLiteral("أ الأول"));
  (void)supplier(QStringLiteral("ي الأخير"));
  // Laid over the window as the hub opens it without a router, so that it can close itself.
  context().navigation.open(&window, QStringLiteral("/purchasing/invoice-new"),
                            [this] { return new PurchaseInvoiceFormScreen(context()); });
  // The test looks the form up by name because open is handed a function that builds the screen,
  // not a screen.
  auto* form = find<PurchaseInvoiceFormScreen>(QStringLiteral("purchase-invoice-form-screen"));
  ASSERT_NE(form, nullptr);
  waitFor([&] { return !form->cubit().state().products.empty() && find(QStringLiteral("invoice-barcode-field")); });
  // Scans the same product three times. They must end as one line with quantity 3, since a draft
  // holds one line per product.
  for (int scan = 0; scan < 3; ++scan) {
    typeInto(QStringLiteral("invoice-barcode-field"), QStringLiteral(" ٦٢٢١٠٠٠١٢٣ "));
    QTest::keyClick(find(QStringLiteral("invoice-barcode-field"))->findChild<QLineEdit*>(), Qt::Key_Return);
    // A recognised code empties the field, ready for the next scan. Waiting for it also keeps the
    // next round from typing into text that is still being handled.
    waitFor([&] { return fieldText(QStringLiteral("invoice-barcode-field")).isEmpty(); });
  }
  ASSERT_EQ(form->draft().lines().size(), 1u);
  EXPECT_EQ(fieldText(QStringLiteral("invoice-line-qty-") + cola), "3");
  EXPECT_EQ(fieldText(QStringLiteral("invoice-line-cost-") + cola), "12.50");

  typeInto(QStringLiteral("invoice-barcode-field"), QStringLiteral("٩٩٩"));
  press(QStringLiteral("invoice-barcode-add-button"));
  waitFor([&] { return shown(QStringLiteral("invoice-form-banner")); });
  // The message shows the code with its digits converted, "999", because that is what was looked
  // up, while the field keeps what was typed.
  EXPECT_EQ(form->localError(), QStringLiteral("لم يتم العثور على منتج بالباركود: 999"));
  EXPECT_EQ(fieldText(QStringLiteral("invoice-barcode-field")), QStringLiteral("٩٩٩")) << "an unknown code stays in the field";

  ASSERT_TRUE(listed(QStringLiteral("pick-product-") + chips).has_value());
  press(QStringLiteral("pick-product-") + chips);
  waitFor([&] { return find(QStringLiteral("invoice-line-qty-") + chips) != nullptr; });
  EXPECT_FALSE(form->localError()) << "adding a product clears the page's message";
  // Replaces the proposed cost of 7.00 with 7.50. The totals follow while typing: 3 × 12.50 + 1 ×
  // 7.50 = 45.00.
  typeInto(QStringLiteral("invoice-line-cost-") + chips, QStringLiteral("٧٫٥٠"));
  EXPECT_EQ(find<AppText>(QStringLiteral("invoice-line-total-") + chips)->text(), QStringLiteral("الإجمالي: ٧٫٥٠ ج.م"));
  EXPECT_EQ(find<AppText>(QStringLiteral("invoice-lines-total"))->text(), QStringLiteral("الإجمالي: ٤٥٫٠٠ ج.م"));
  typeInto(QStringLiteral("invoice-reference-field"), QStringLiteral("  INV-9 "));

  press(QStringLiteral("create-invoice-submit-button"));
  // The form closes itself after a successful save, so its absence is the sign that the invoice
  // has been stored.
  waitFor([&] { return find(QStringLiteral("purchase-invoice-form-screen")) == nullptr; });
  const auto stored = sync([](AppDatabase& d) { return d.selectOne("SELECT supplier_id, reference FROM purchase_invoices"); });
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->at(0).toText(), first) << "untouched, the list means the first active supplier by name";
  EXPECT_EQ(stored->at(1).toText(), "INV-9");
}

// A refused submission names the first line at fault; the message follows the lines as they are
// corrected, as a field's error does, and goes once they pass.
TEST_F(PurchasingScreensTest, aLineErrorFollowsTheLineAsItIsCorrected) {
  signIn(QStringLiteral("admin"));
  listProducts();
  (void)supplier(QStringLiteral("أ الأول"));
  context().navigation.open(&window, QStringLiteral("/purchasing/invoice-new"),
                            [this] { return new PurchaseInvoiceFormScreen(context()); });
  auto* form = find<PurchaseInvoiceFormScreen>(QStringLiteral("purchase-invoice-form-screen"));
  ASSERT_NE(form, nullptr);
  // Waits for the painted row and not just for the loaded products, because the next step clicks a
  // row.
  waitFor([&] { return !form->cubit().state().products.empty() && listed(QStringLiteral("pick-product-") + chips); });
  press(QStringLiteral("pick-product-") + cola);
  waitFor([&] { return find(QStringLiteral("invoice-line-qty-") + cola) != nullptr; });
  press(QStringLiteral("pick-product-") + chips);
  waitFor([&] { return find(QStringLiteral("invoice-line-qty-") + chips) != nullptr; });
  // Typed key by key into whichever field holds the focus: the page may be drawn anew under it.
  const auto retype = [&](const QString& key, const QString& text) {
    // Clears the field and leaves the focus in it, so the characters below go to the same place.
    // Asking for the focus widget before each character avoids holding a pointer to a field that a
    // redraw may have replaced.
    typeInto(key, QString());
    for (const QChar c : text) typeText(QApplication::focusWidget(), QString(c));
  };
  const auto banner = [&]() -> QString {
    // Gives the message only while the banner is on screen. A message kept in the form but not
    // shown counts as none.
    return shown(QStringLiteral("invoice-form-banner")) ? form->localError().value_or(QString()) : QString();
  };
  const QString colaCost = QStringLiteral("تكلفة الوحدة للبند \"كولا ٣٣٠ مل\" غير صحيحة");
  const QString chipsQty = QStringLiteral("كمية البند \"شيبسي بالجبنة\" يجب أن تكون أكبر من الصفر");

  // Two faults on two lines: cola's cost is empty and chips have a quantity of 0. Cola was added
  // first, so its message has to come first.
  retype(QStringLiteral("invoice-line-cost-") + cola, QString());
  retype(QStringLiteral("invoice-line-qty-") + chips, QStringLiteral("0"));
  EXPECT_EQ(banner(), QString()) << "no message before a submission";
  press(QStringLiteral("create-invoice-submit-button"));
  waitFor([&] { return banner() == colaCost; });
  testing::saveScreenshot(&window, QStringLiteral("purchase_invoice_line_error"));

  // Correcting cola moves the message on to chips without a second submission. The comparison of
  // the field's text guards against a redraw that would lose the typed 9.
  retype(QStringLiteral("invoice-line-cost-") + cola, QStringLiteral("9"));
  waitFor([&] { return banner() == chipsQty; });
  EXPECT_EQ(fieldText(QStringLiteral("invoice-line-cost-") + cola), QStringLiteral("9")) << "what was typed stays";
  retype(QStringLiteral("invoice-line-qty-") + chips, QStringLiteral("2"));
  waitFor([&] { return banner().isEmpty(); });
  EXPECT_EQ(fieldText(QStringLiteral("invoice-line-qty-") + chips), QStringLiteral("2"));
  testing::saveScreenshot(&window, QStringLiteral("purchase_invoice_line_error_cleared"));

  // A total past the limit, then a removed line that was at fault.
  retype(QStringLiteral("invoice-line-qty-") + chips, QStringLiteral("200000000"));
  // 200,000,000 × 700 piastres is 140,000,000,000, above the limit of 100,000,000,000. It still
  // shows no message, because the earlier submission's errors were all corrected and a new one has
  // not been made.
  EXPECT_EQ(banner(), QString());
  press(QStringLiteral("create-invoice-submit-button"));
  waitFor([&] { return banner().startsWith(QStringLiteral("إجمالي البند \"شيبسي بالجبنة\"")); });
  press(QStringLiteral("invoice-line-remove-") + chips);
  // The faulty line is gone and the remaining cola line is valid, so the message goes with it.
  waitFor([&] { return banner().isEmpty() && find(QStringLiteral("invoice-line-qty-") + chips) == nullptr; });

  // The barcode's message is not the lines' and stays while a line is edited.
  typeInto(QStringLiteral("invoice-barcode-field"), QStringLiteral("999"));
  press(QStringLiteral("invoice-barcode-add-button"));
  waitFor([&] { return shown(QStringLiteral("invoice-form-banner")); });
  // A valid edit to a line re-checks the lines. If that check cleared whatever message is there,
  // the one about the unknown barcode would disappear too.
  retype(QStringLiteral("invoice-line-qty-") + cola, QStringLiteral("4"));
  EXPECT_EQ(banner(), QStringLiteral("لم يتم العثور على منتج بالباركود: 999"));
  // None of the refused submissions above may have left an invoice behind.
  EXPECT_EQ(sync([](AppDatabase& d) { return d.selectOne("SELECT COUNT(*) FROM purchase_invoices"); })->at(0).toInt(), 0);
}

TEST(PurchasingIsolated, AFigureBreaksNowhereInsideAWrappedLine) {
  const QFont font = AppTextStyles::captionMuted().font();
  // The samples contain hyphens, slashes, spaces and a colon, characters at which a line may be
  // wrapped or whose order may change in right-to-left text.
  for (const QString& figure : {QStringLiteral("PO-2026-0001"), QStringLiteral("INV-2025-004512/ALEX"),
                                QStringLiteral("ALEX/12-B"), QStringLiteral("+20 100 123 4567"), QStringLiteral("2026/01/05 10:30")}) {
    const QString drawn = purchasingIsolated(figure);
    const qreal whole = QFontMetricsF(font).horizontalAdvance(drawn);
    // If the widest piece that cannot be broken is as wide as the whole text, there is no place
    // left to break it. The half pixel allows for rounding in the measurement.
    EXPECT_NEAR(widestUnbreakableRun(drawn, font, Qt::RightToLeft), whole, 0.5) << figure.toStdString();
    // Held in one piece in the middle of an Arabic line, too.
    EXPECT_GE(widestUnbreakableRun(QStringLiteral("مرجع: ") + drawn + QStringLiteral(" تم"), font, Qt::RightToLeft), whole - 0.5)
        << figure.toStdString();
  }
}

// A text as read, without the marks that only steer its drawing (isolates, joiners, no-break spaces).
QString readAs(QString text) {
  // Removes the invisible direction marks and word joiners, so that a plain figure such as "INV-7"
  // can be found in text that was drawn with them.
  for (const char16_t mark : {u'\u2066', u'\u2067', u'\u2068', u'\u2069', u'\u2060', u'\u200e', u'\u200f'}) {
    text.remove(QChar(mark));
  }
  // No-break spaces become ordinary ones, since the expected phone numbers are written with
  // ordinary spaces.
  return text.replace(QChar(QChar::Nbsp), QLatin1Char(' '));
}

// Which of `figures` the texts drawn in `window` hold; each must show whole on one drawn line and
// lie inside the window. A name cut for want of room must offer its whole text as its tooltip.
QSet<QString> expectFiguresWhole(const QWidget& window, const QStringList& figures, const std::string& where) {
  // Collects what was found and leaves it to the caller to say what had to be there. A figure that
  // appears nowhere is no failure here, so the returned set should be checked too.
  QSet<QString> seen;
  for (const AppText* text : window.findChildren<AppText*>()) {
    if (!text->isVisibleTo(&window) || text->width() <= 0) continue;
    const QString read = readAs(text->text());
    const QStringList lines = text->drawnLines();
    for (const QString& figure : figures) {
      if (!read.contains(figure)) continue;
      seen.insert(figure);
      // Looks at the lines one by one. The complete text may hold a figure that has been split
      // over two lines, and that must count as cut.
      const bool whole = std::any_of(lines.begin(), lines.end(), [&](const QString& line) { return readAs(line).contains(figure); });
      EXPECT_TRUE(whole) << where << ": " << figure.toStdString() << " is cut in \"" << readAs(lines.join(" | ")).toStdString()
                         << "\"";
      const QRect box(text->mapTo(&window, QPoint(0, 0)), text->size());
      // Checks the horizontal edges only, as content below the window can be scrolled to.
      // QRect::right() is the last pixel inside the box, hence "less than" the width.
      EXPECT_TRUE(box.left() >= 0 && box.right() < window.width())
          << where << ": " << figure.toStdString() << " lies off the window at " << box.left() << ".." << box.right();
    }
    if (text->objectName() == QLatin1String("dense-row-title") && text->isElided()) {
      EXPECT_EQ(text->toolTip(), text->text()) << where << ": a cut name offers itself whole";
    }
  }
  // The same of the texts of the painted lists' rows, in view or scrolled to.
  for (const DenseListView* view : window.findChildren<DenseListView*>()) {
    if (!view->isVisibleTo(&window)) continue;
    // Goes through the model's rows and not just those in view, so a cut figure further down the
    // list is found as well.
    for (int i = 0; i < view->model()->rowCount(); ++i) {
      const DenseListRow row = view->model()->row(i);
      struct Drawn {
        QString key, text;
        TextStyle style;
        int maxLines;
      };
      // Title and parts are drawn on one line, while a subtitle may use as many as its row allows.
      // The limit matters below, where the text is broken again with it.
      std::vector<Drawn> texts{{row.titleKey, row.title, row.titleStyle, 1},
                               {row.subtitleKey, row.subtitle, row.subtitleStyle, row.subtitleMaxLines}};
      for (const auto* parts : {&row.leading, &row.facts, &row.trailing}) {
        for (const ListPart& part : *parts) {
          if (part.kind == ListPartKind::text) texts.push_back({part.key, part.text, part.style, 1});
        }
      }
      for (const Drawn& drawn : texts) {
        // A piece without a key cannot be asked for its place, and one without text holds no
        // figure.
        if (drawn.key.isEmpty() || drawn.text.isEmpty()) continue;
        const std::optional<DenseListView::PartHit> hit = view->findPart(i, row.fullKey(drawn.key));
        // A piece that has no place in the row is passed over and not added to `seen`. If it was
        // required, the caller's list reports it.
        if (!hit) continue;
        const QString read = readAs(drawn.text);
        // Painted text cannot be asked for its lines, so it is broken again with the same font,
        // width, line limit and direction that the row gives it.
        const std::vector<TextLine> lines = breakTextLines(drawn.text, drawn.style.font(), hit->rect.width(),
                                                           drawn.maxLines, view->layoutDirection());
        for (const QString& figure : figures) {
          if (!read.contains(figure)) continue;
          seen.insert(figure);
          // Both conditions are needed: an elided piece counts as cut even if the broken lines
          // still contain the figure.
          const bool whole = !hit->elided && std::any_of(lines.begin(), lines.end(), [&](const TextLine& line) {
            return readAs(line.text).contains(figure);
          });
          EXPECT_TRUE(whole) << where << ": " << figure.toStdString() << " is cut in the painted \""
                             << read.toStdString() << "\"";
          // The piece's place is relative to the list's viewport, so it is mapped to the window
          // before it is compared with the window's edges.
          const QRect box(view->viewport()->mapTo(&window, hit->rect.topLeft()), hit->rect.size());
          EXPECT_TRUE(box.left() >= 0 && box.right() < window.width())
              << where << ": " << figure.toStdString() << " lies off the window at " << box.left() << ".." << box.right();
        }
      }
    }
  }
  return seen;
}

TEST_F(PurchasingScreensTest, screensAsACashierSeesThemWithEveryFigureWhole) {
  signIn(QStringLiteral("admin"));
  // What a narrow screen cuts first: names of 40 letters and more, long phones and references, and
  // amounts in the millions.
  const QString pump = product();
  listProducts({listedProduct(pump, QStringLiteral("مضخة مياه كهربائية ثلاثية الطور للخزانات العلوية والأرضية"),
                              QStringLiteral("6221000123456"), 123456789)});
  const QString phone = QStringLiteral("+20 100 123 4567");
  const QString officePhone = QStringLiteral("+20 2 2345 6789");
  const QString owedName = QStringLiteral("شركة الأهرام للمشروبات والعصائر والمياه المعدنية");
  // 1234567890 piastres is 12,345,678.90. This supplier's later invoice is only ordered and not
  // received, so the balance stays as it is.
  const QString owed = owedSupplier(1234567890, owedName);
  (void)succeeded(repository->updateSupplier(admin, owed, owedName, std::nullopt, officePhone));
  const QString nileName = QStringLiteral("النيل للتوريدات الغذائية والمنظفات بالجملة والتجزئة");
  const QString nile = supplier(nileName);
  (void)succeeded(repository->updateSupplier(admin, nile, nileName, QStringLiteral("التوريد كل أحد"), phone));
  // The order comes to 12000 × 12500 + 40 × 700 + 12 × 450 = 150,033,400 piastres. The receipt
  // that follows takes 5000 cola and all 40 chips, which is 62,528,000. Both results are written
  // out below as expected figures.
  const PurchaseInvoice partial = invoice(nile, {{cola, 12000, 12500}, {chips, 40, 700}, {water, 12, 450}},
                                          QStringLiteral("PO-2026-0001"));
  (void)receive(partial, {{lineOf(partial, cola).id, 5000}, {lineOf(partial, chips).id, 40}});
  (void)invoice(owed, {{water, 100, 450}}, QStringLiteral("INV-2025-004512/ALEX"));
  const auto money = [](int64_t piastres) { return formatMoney(Money::fromPiastres(piastres)); };
  const QString ordered = money(150033400), received = money(62528000), owedBalance = money(1234567890);
  // The figures that must be whole wherever they appear. 150000000 is the cola line alone, 12000 ×
  // 12500, and 123456789 is the pump's cost.
  const QStringList figures{phone, officePhone, QStringLiteral("PO-2026-0001"), QStringLiteral("INV-2025-004512/ALEX"),
                            ordered, received, owedBalance, money(150000000), money(123456789),
                            QStringLiteral("6221000123456")};
  const auto expectSeen = [](const QSet<QString>& seen, const QStringList& wanted, const std::string& where) {
    // Turns a figure that is absent from a screen into a failure, which the check for whole
    // figures cannot do by itself.
    for (const QString& figure : wanted) EXPECT_TRUE(seen.contains(figure)) << where << ": " << figure.toStdString() << " not shown";
  };

  // Two widths of the expanded layout, the second at its lower threshold where the side pane
  // leaves least room, and one just inside the compact layout.
  const struct {
    int width, height;
    QString suffix;
  } sizes[] = {{1366, 768, "1366"}, {1024, 768, "1024"}, {599, 844, "599"}};
  for (const auto& size : sizes) {
    const std::string at = " at " + size.suffix.toStdString();
    for (const PurchasingHubTab tab : {PurchasingHubTab::suppliers, PurchasingHubTab::invoices, PurchasingHubTab::summary}) {
      PurchasingScreen* hub = showHub(size.width, purchasingHubTabQueryValue(tab));
      // showHub waits for the suppliers and invoices only. The summary and the side statement
      // carry figures too, so they must have loaded before the text is measured. The pane's holder
      // is null on the compact layout.
      waitFor([&] {
        return !hub->summary().state().isLoading &&
               (!hub->statementCubit() || !hub->statementCubit()->state().isLoading);
      });
      const QString name = "purchasing-hub-" + purchasingHubTabQueryValue(tab) + "-" + size.suffix;
      saveScreenshot(&window, name, QSize(size.width, size.height));
      // Any of the figures that is visible must be whole, whatever the tab. The lines below then
      // demand the ones that belong to this tab in particular.
      const QSet<QString> seen = expectFiguresWhole(window, figures, name.toStdString());
      if (tab == PurchasingHubTab::suppliers) expectSeen(seen, {phone, officePhone, owedBalance}, name.toStdString());
      if (tab == PurchasingHubTab::invoices) {
        expectSeen(seen, {QStringLiteral("PO-2026-0001"), QStringLiteral("INV-2025-004512/ALEX"), ordered, received},
                   name.toStdString());
      }
      if (tab == PurchasingHubTab::summary) expectSeen(seen, {owedBalance, received}, name.toStdString());
      // The check reads every text in the window, so a hub left behind would add its own figures
      // to the next screen's result.
      delete hub;
    }
    auto* statement = showScreen(new SupplierStatementScreen(nile, context()), size.width, size.height);
    waitFor([&] { return statement->cubit().state().statement.has_value(); });
    saveScreenshot(&window, "purchasing-statement-" + size.suffix, QSize(size.width, size.height));
    expectSeen(expectFiguresWhole(window, figures, "statement" + at), {QStringLiteral("PO-2026-0001"), received},
               "statement" + at);
    // The payment form refused for want of an open shift, as a dialog or a bottom sheet.
    AppDialog* payment = showSupplierPaymentModal(statement, statement->holder());
    typeInto(QStringLiteral("supplier-payment-notes-field"), QStringLiteral("إيصال رقم 4471"));
    // The amount is proposed from the balance and the method is still cash, so pressing the button
    // is enough to get the refusal.
    press(QStringLiteral("supplier-payment-submit-button"));
    waitFor([&] { return shown(QStringLiteral("supplier-payment-shift-hint")); });
    saveScreenshot(payment, "purchasing-payment-modal-" + size.suffix, payment->size());
    // The modal works on the statement's holder, so it is closed before the statement is deleted.
    payment->dismiss();
    delete statement;
    auto* detail = showScreen(new PurchaseInvoiceDetailScreen(partial.id, context()), size.width, size.height);
    waitFor([&] { return detail->cubit().state().invoiceById(partial.id).has_value(); });
    saveScreenshot(&window, "purchasing-invoice-detail-" + size.suffix, QSize(size.width, size.height));
    expectSeen(expectFiguresWhole(window, figures, "invoice detail" + at),
               {QStringLiteral("PO-2026-0001"), ordered, received, money(150000000)}, "invoice detail" + at);
    delete detail;
    // No supplier is passed, so this is the form for a new one. It gets its holder straight from
    // the registry, as no hub is open at this point.
    AppDialog* supplierForm = showSupplierFormModal(&window, ServiceRegistry::instance().get<SuppliersCubit>(), std::nullopt);
    saveScreenshot(supplierForm, "purchasing-supplier-form-" + size.suffix, supplierForm->size());
    supplierForm->dismiss();
    auto* form = showScreen(new PurchaseInvoiceFormScreen(context()), size.width, size.height);
    waitFor([&] { return !form->cubit().state().products.empty(); });
    ASSERT_TRUE(testing::clickListPart(&window, QStringLiteral("pick-product-") + cola));
    waitFor([&] { return find(QStringLiteral("invoice-line-qty-") + cola) != nullptr; });
    ASSERT_TRUE(testing::clickListPart(&window, QStringLiteral("pick-product-") + pump));
    // Waits for the first line before the second click, and here for the second before the
    // picture, because adding a line redraws the page.
    waitFor([&] { return find(QStringLiteral("invoice-line-qty-") + pump) != nullptr; });
    saveScreenshot(&window, "purchasing-invoice-form-" + size.suffix, QSize(size.width, size.height));
    // The pump was added once, so its line total equals its cost of 123456789 piastres. Its name
    // and barcode are the longest of the listed products, which makes this the tightest row.
    expectSeen(expectFiguresWhole(window, figures, "invoice form" + at),
               {money(123456789), QStringLiteral("6221000123456")}, "invoice form" + at);
    delete form;
  }
}

}  // namespace
}  // namespace orvanta::testing
