/*
 * Drives the data import screen as a user would, over a real repository and database with the file
 * dialogs replaced. open() builds the cubit and the screen and has to come first; choose() then
 * presses the file button, and settle() waits for the cubit's asynchronous work before widgets are
 * read. Tests find widgets by object name and change fixture fields such as the chosen path, which
 * the replaced dialogs read at the moment they are called. The last tests cover row texts, the
 * result view of a repeated commit and the route that builds the page.
 */
#include "core/di/service_registry.h"
#include "core/navigation/app_route.h"
#include "core/navigation/app_router.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_segmented_control.h"
#include "core/widgets/app_text.h"
#include "core/widgets/dense_list.h"
#include "core/widgets/dense_list_view.h"
#include "core/widgets/message_bar.h"
#include "features/data_import/data/data_import_data_registration.h"
#include "features/data_import/domain/services/import_report.h"
#include "features/data_import/presentation/cubit/data_import_cubit.h"
#include "features/data_import/presentation/data_import_presentation_registration.h"
#include "features/data_import/presentation/pages/data_import_screen.h"
#include "features/data_import/presentation/widgets/import_mapping_panel.h"
#include "features/data_import/presentation/widgets/import_panels.h"
#include "features/data_import/presentation/widgets/import_rows_panel.h"

#include "import_fixture.h"
#include "support/fake_platform_channels.h"
#include "support/admin_screen_fixture.h"
#include "support/dialog_screenshot.h"
#include "support/fake_sign_in.h"
#include "support/printers.h"
#include "support/screenshot.h"
#include "support/signed_out_auth.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

namespace orvanta::testing {
namespace {

// A text as a reader sees it, without the direction marks put around numbers and names.
QString plain(QString text) {
  // These are the Unicode isolates U+2066 to U+2068 and the mark U+2069 that ends them. They are
  // invisible but take part in string comparison, so an expected text written without them would
  // not match.
  for (char16_t mark : {u'\u2066', u'\u2067', u'\u2068', u'\u2069'}) text.remove(QChar(mark));
  return text;
}

class DataImportScreenTest : public DataImportTest {
 protected:
  void TearDown() override {
    // The screen goes before the base fixture takes down what it works on. Objects handed to
    // deleteLater() are still waiting at that point, and sending the deferred deletes here removes
    // them while the fixture still stands.
    screen.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    DataImportTest::TearDown();
  }

  // A file in the test's folder, as the file dialog would choose it.
  QString file(const QString& name, const QString& text) {
    const QString path = QDir(folder.path()).filePath(name);
    QFile out(path);
    // An ASSERT cannot be used in a function that returns a value, hence EXPECT. The file is
    // flushed and closed when it goes out of scope on return, before a test can read it.
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(text.toUtf8());
    return path;
  }

  void open(QSize size = {1366, 768}) {
    // The user is asked for through a callback that reads signedOut on every call, so the flag may
    // be set before or after the screen is opened.
    cubit = std::make_shared<DataImportCubit>(
        repository, [this] { return signedOut ? std::nullopt : std::optional<QString>(admin); });
    DataImportScreen::Pickers pickers;
    pickers.csvFile = [this]() -> QFuture<std::optional<QString>> {
      ++picks;
      // Thrown straight from the call and not delivered through the future, so the screen has to
      // catch it around the call itself. The counter goes up first, so a failed attempt is counted
      // too.
      if (pickFails) throw std::runtime_error("no file dialog");
      // The future is already finished, so there is no real dialog to wait for. It carries the
      // value that chosen has at the time of the press.
      return QtFuture::makeReadyFuture(chosen);
    };
    pickers.reportFolder = [this] { return QtFuture::makeReadyFuture(reportFolder); };
    screen = std::make_unique<DataImportScreen>(cubit, pickers);
    showAndSettle(screen.get(), size);
  }

  // Chooses `path` through the file button and waits for its preview or its error.
  void choose(const QString& path) {
    chosen = path;
    QTest::mouseClick(find<AppButton>("import-pick-file"), Qt::LeftButton);
    // Two waits are needed: not being busy is also true before the work has begun, so the first
    // waits for a preview or an error to exist. If the state still holds one from an earlier file,
    // that wait can end at once.
    settle([&] { return !cubit->state().preview && !cubit->state().errorMessage; });
    settle([&] { return cubit->state().isBusy(); });
  }

  // Presses the file button when the dialog gives no file, and lets its answer arrive.
  void pressPickFile() {
    QTest::mouseClick(find<AppButton>("import-pick-file"), Qt::LeftButton);
    // The condition is false from the start, so this does not wait for a result. It just lets
    // events and deferred deletes run once, which suits a press that should leave the state as it
    // was.
    settle([] { return false; });
  }

  template <class Busy>
  void settle(Busy busy) {
    // A condition that stays busy until the timeout is reported as a failure, but the test goes
    // on. The events processed afterwards bring the widgets up to date, and the deferred deletes
    // remove replaced ones, which findChild() would otherwise still find.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !busy(); }));
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  template <class W = QWidget>
  W* find(const QString& key) const {
    // Searches the whole tree below the screen and gives null when nothing has that name and type,
    // which the tests use to check that a panel is absent. Look a widget up again after a change
    // of state, since the screen may have replaced it.
    return screen->findChild<W*>(key);
  }

  QString textOf(const QString& key) const {
    auto* text = find<AppText>(key);
    return text ? plain(text->text()) : QStringLiteral("<none>");
  }

  // The confirmation the commit button opened, or none.
  AppConfirmDialog* shownConfirmation() const {
    // A dialog that was closed can remain a child of the screen for a while, so the visible one is
    // picked and not the first one found.
    for (auto* dialog : screen->findChildren<AppConfirmDialog*>("import-confirm-dialog")) {
      if (dialog->isVisible()) return dialog;
    }
    return nullptr;
  }

  // The title and the subtitle of every row of the rows panel.
  QStringList listedRows() const {
    QStringList rows;
    auto* panel = find<DenseListPanel>("import-rows-panel");
    if (!panel) return rows;
    // Read from the model and not from what is painted, so rows outside the visible part of the
    // list are included. Without a panel the result is an empty list.
    const DenseListModel* model = panel->view()->model();
    for (int i = 0; i < model->rowCount(); ++i) {
      const DenseListRow row = model->row(i);
      rows << plain(row.title) + QStringLiteral(" | ") + plain(row.subtitle);
    }
    return rows;
  }

  bool signedOut = false;
  // What the file dialog answers. Both no value and a null string stand for a cancelled dialog.
  std::optional<QString> chosen;
  std::optional<QString> reportFolder;
  bool pickFails = false;
  int picks = 0;
  // Shared with the screen. A test that wants to see the cubit destroyed has to give up this
  // reference as well.
  std::shared_ptr<DataImportCubit> cubit;
  std::unique_ptr<DataImportScreen> screen;
};

TEST_F(DataImportScreenTest, AProductFileIsPreviewedConfirmedAndCommittedWithItsReport) {
  // The existing tea makes one row of the file a duplicate. It is written by SQL under a fixed id,
  // without going through the inventory.
  sql("INSERT INTO products (id, name, category_id, price, cost_price, barcode, quantity, inventory_value_total, "
      "inventory_valuation_status, reorder_level, unit, is_active, is_deleted, created_at, updated_at) "
      "VALUES ('p-old', 'شاي', ?, 500, 300, 'OLD-1', 0, 0, 'empty', 10, 'piece', 1, 0, ?, ?)",
      {drinks, DateTime::now(), DateTime::now()});
  open();
  EXPECT_EQ(textOf("import-columns-hint"),
            "الأعمدة المطلوبة: الاسم، السعر، الفئة. اختيارية: الباركود، الكمية، التكلفة");
  EXPECT_EQ(find<AppButton>("import-pick-file")->text(), "اختيار ملف");
  EXPECT_EQ(find("import-file-name"), nullptr);
  saveScreenshot(screen.get(), QStringLiteral("data_import_empty"), {1366, 768});

  // The file starts with a byte order mark and uses semicolons and CRLF, and must be read like a
  // plain comma file. Its six rows are two valid ones, an existing name, an empty price, a
  // repeated barcode in other case, and a stock of 5 at cost 0.
  choose(file(QStringLiteral("قائمة المشروبات.csv"),
              QStringLiteral("\xFEFF"
                             "الاسم;السعر;الفئة;الباركود;الكمية;التكلفة\r\n"
                             "قهوة;15;مشروبات;CF-1;10;7\r\n"
                             "ماء;5;مشروبات;;24;2\r\n"
                             "شاي;6;مشروبات;;;\r\n"
                             "عصير;;مشروبات;JU-1;;\r\n"
                             "قهوة تركية;20;مشروبات;cf-1;;\r\n"
                             "كعك;12;مشروبات;CK-9;5;0\r\n")));
  ASSERT_EQ(cubit->state().phase, DataImportPhase::ready);
  EXPECT_EQ(find<AppButton>("import-pick-file")->text(), "اختيار ملف آخر");
  EXPECT_EQ(textOf("import-file-name"), "قائمة المشروبات.csv");
  EXPECT_EQ(find("import-missing-fields"), nullptr);
  // The panel shows the rows that will not be imported as things stand, so coffee and water are
  // absent. The cake is listed because its zero cost is not confirmed yet.
  EXPECT_EQ(listedRows(), (QStringList{
                              "شاي | صف 4 · موجود مسبقاً",
                              "عصير | صف 5 · JU-1 · السعر غير صالح",
                              "قهوة تركية | صف 6 · cf-1 · مكرر في الملف",
                              "كعك | صف 7 · CK-9 · تكلفة الصفر تحتاج تأكيد المشغّل",
                          }))
      << "the statuses of the rows: " << verdicts(cubit->state().preview->rows()).join(" / ").toStdString();
  auto* zeroCost = find<QCheckBox>("import-zero-cost-confirm");
  ASSERT_NE(zeroCost, nullptr);
  EXPECT_EQ(plain(zeroCost->text()), "أؤكد أن تكلفة الصفوف المدرجة (1) صفر");
  EXPECT_FALSE(zeroCost->isChecked());
  // Counts the valid rows alone; the cake joins them once the box is ticked, and the label then
  // says 3.
  EXPECT_EQ(plain(find<AppButton>("import-commit")->text()), "استيراد 2 صف");
  EXPECT_TRUE(find<AppButton>("import-commit")->isEnabled());
  saveScreenshot(screen.get(), QStringLiteral("data_import_preview"), {1366, 768});
  QScrollBar* bar = find<QScrollArea>("import-scroll")->verticalScrollBar();
  bar->setValue(bar->maximum());
  saveScreenshot(screen.get(), QStringLiteral("data_import_preview_rows"), {1366, 768});
  saveScreenshot(screen.get(), QStringLiteral("data_import_preview_narrow"), {800, 768});

  // Unconfirmed zero-cost rows are announced and skipped.
  AppConfirmDialog* confirm = screen->confirmAndCommit();
  ASSERT_NE(confirm, nullptr);
  // The cake is part of the 4 skipped rows and is mentioned again by itself: 2 + 4 are the 6 rows
  // of the file. After confirmation the sentence about zero cost disappears and the split is 3 and
  // 3.
  EXPECT_EQ(plain(DataImportScreen::confirmationMessage(cubit->state())),
            "سيتم استيراد 2 صف وتخطي 4 صف. صفوف تكلفة الصفر (1) سيتم تخطيها لعدم تأكيدها. السجلات الموجودة لن "
            "تتغير ولن تُحذف.");
  saveDialogScreenshot(confirm, QStringLiteral("data_import_confirm"));
  // Declining has to leave the database and the preview as they were, so that the same file can
  // still be confirmed below.
  confirm->closeWith(false);
  settle([] { return false; });
  EXPECT_EQ(count("products"), 1);
  EXPECT_EQ(cubit->state().phase, DataImportPhase::ready);

  find<QCheckBox>("import-zero-cost-confirm")->click();
  // Looks the box up on every pass, because the answer to the click may rebuild the panel and a
  // kept pointer could then be dangling.
  settle([&] { return !find<QCheckBox>("import-zero-cost-confirm")->isChecked(); });
  EXPECT_TRUE(cubit->state().zeroCostConfirmed);
  EXPECT_EQ(plain(find<AppButton>("import-commit")->text()), "استيراد 3 صف");
  EXPECT_EQ(plain(DataImportScreen::confirmationMessage(cubit->state())),
            "سيتم استيراد 3 صف وتخطي 3 صف. السجلات الموجودة لن تتغير ولن تُحذف.");

  QTest::mouseClick(find<AppButton>("import-commit"), Qt::LeftButton);
  AppConfirmDialog* dialog = shownConfirmation();
  ASSERT_NE(dialog, nullptr);
  dialog->closeWith(true);
  settle([&] { return cubit->state().isBusy(); });
  // Checked before the phase, so that a failed commit shows its message in the test output and not
  // just a wrong phase.
  ASSERT_EQ(cubit->state().errorMessage, std::nullopt);
  ASSERT_EQ(cubit->state().phase, DataImportPhase::done);
  // The tea that was there before and the three imported rows.
  EXPECT_EQ(count("products"), 4);
  EXPECT_EQ(count("products", "name = 'كعك' AND quantity = 5"), 1);

  EXPECT_EQ(textOf("import-result-title"), "اكتمل استيراد المنتجات");
  EXPECT_EQ(find("import-commit"), nullptr);
  EXPECT_EQ(find("import-source-panel"), nullptr);
  // Tea, juice and Turkish coffee remain. The cake has been stored, so it is no longer among the
  // rows left out.
  EXPECT_EQ(listedRows().size(), 3);
  saveScreenshot(screen.get(), QStringLiteral("data_import_result"), {1366, 768});

  QTest::mouseClick(find<AppButton>("import-copy-report"), Qt::LeftButton);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), buildImportReport(cubit->state().fileName, *cubit->state().result));
  EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith("تقرير استيراد المنتجات\nالملف: قائمة المشروبات.csv\n"));
  EXPECT_EQ(messageBarText(screen.get()), "تم نسخ التقرير");

  AppDialog* report = screen->showReport();
  ASSERT_NE(report, nullptr);
  // Drawn with every text from the file in its own direction; the same words as the copied text.
  const QString shown = report->findChild<QPlainTextEdit*>("import-report-text")->toPlainText();
  // The dialog shows the form with direction marks, while the clipboard gets the one without. Once
  // the marks are removed the two must be the same text.
  EXPECT_EQ(shown, cubit->reportText(ImportReportForm::drawn));
  EXPECT_EQ(plain(shown), cubit->reportText());
  saveDialogScreenshot(report, QStringLiteral("data_import_report"));
  report->dismiss();

  QTemporaryDir reports;
  // Set before the press, as the folder dialog's replacement reads this field when it is called.
  reportFolder = reports.path();
  QTest::mouseClick(find<AppButton>("import-save-report"), Qt::LeftButton);
  // Waits for the message itself, because it is what tells that the file has been written. The
  // file is then found by pattern, since part of its name is not known beforehand.
  EXPECT_TRUE(QTest::qWaitFor([&] { return messageBarText(screen.get()).startsWith("تم حفظ التقرير: "); }));
  const QStringList saved = QDir(reports.path()).entryList({"import_report_*.csv"}, QDir::Files);
  ASSERT_EQ(saved.size(), 1);
  EXPECT_EQ(plain(messageBarText(screen.get())), "تم حفظ التقرير: " + QDir(reports.path()).filePath(saved[0]));

  // Another file starts from the empty first step with the same kind.
  QTest::mouseClick(find<AppButton>("import-another"), Qt::LeftButton);
  settle([] { return false; });
  EXPECT_EQ(cubit->state(), DataImportState());
  EXPECT_EQ(find<AppButton>("import-pick-file")->text(), "اختيار ملف");
}

TEST_F(DataImportScreenTest, AMissingRequiredColumnIsNamedAndMappedByHand) {
  open();
  choose(file(QStringLiteral("customers.csv"), QStringLiteral("الاسم,ملاحظات,\nسارة,عميلة دائمة,01012345678\n")));
  // The file was first read as products, the kind the screen starts with. Changing the kind reads
  // the same file again, without a second press of the file button.
  find<AppSegmentButton>("import-entity-customers")->click();
  settle([&] { return cubit->state().isBusy(); });
  ASSERT_EQ(cubit->state().entity, ImportEntity::customers);
  ASSERT_EQ(cubit->state().phase, DataImportPhase::ready);

  EXPECT_EQ(textOf("import-missing-fields-text"), "اربط الأعمدة المطلوبة قبل الاستيراد: الهاتف");
  // While a required field has no column, there is no preview panel and nothing can be committed,
  // although the file itself was read without error.
  EXPECT_EQ(find("import-preview-panel"), nullptr);
  EXPECT_FALSE(find<AppButton>("import-commit")->isEnabled());
  EXPECT_EQ(plain(find<AppButton>("import-commit")->text()), "استيراد 0 صف");
  saveScreenshot(screen.get(), QStringLiteral("data_import_missing_column"), {1366, 768});

  // The object name is made of the field and its column, with "null" for a field that has none.
  // Choosing a column therefore changes the name, and the box is found as map-phone-2 afterwards.
  auto* phone = find<QComboBox>("map-phone-null");
  ASSERT_NE(phone, nullptr);
  QStringList offered;
  for (int i = 0; i < phone->count(); ++i) offered << phone->itemText(i);
  // The first entry means no column, so column n of the file is at index n + 1. The third header
  // is empty and is shown by its position, counted from 1.
  EXPECT_EQ(offered, (QStringList{"غير مستخدم", "الاسم", "ملاحظات", "عمود 3"}));
  EXPECT_NE(find<QComboBox>("map-name-0"), nullptr);

  phone->setCurrentIndex(3);
  // QComboBox sends activated() for a choice made by the user and not for setCurrentIndex(), so
  // the signal is sent by hand. Index 3 is the third column, with index 2 in the mapping.
  emit phone->activated(3);
  settle([&] { return cubit->state().isBusy(); });
  EXPECT_NE(find<QComboBox>("map-phone-2"), nullptr);
  EXPECT_EQ(find("import-missing-fields"), nullptr);
  EXPECT_NE(find("import-preview-panel"), nullptr);
  EXPECT_EQ(plain(find<AppButton>("import-commit")->text()), "استيراد 1 صف");
  EXPECT_TRUE(find<AppButton>("import-commit")->isEnabled());
}

TEST_F(DataImportScreenTest, ProblemRowsAreCappedOnScreenButNotInTheReport) {
  QString text = QStringLiteral("name,price,category\nقهوة,15,عام\n");
  // The empty price makes these 250 rows invalid. The single valid row before them keeps the
  // commit button usable, so that the result page can be checked too.
  for (int i = 0; i < 250; ++i) text += QStringLiteral("صنف %1,,عام\n").arg(i);
  open({1366, 768});
  choose(file(QStringLiteral("big.csv"), text));
  ASSERT_EQ(cubit->state().phase, DataImportPhase::ready);
  EXPECT_EQ(find<DenseListPanel>("import-rows-panel")->rowCount(), ImportRowsPanel::kShownRows);
  // The title gives the full number, 250, although the list stops at 200, and the note below the
  // list states both.
  EXPECT_EQ(plain(find<DenseListPanel>("import-rows-panel")->findChild<AppText*>("dense-list-title")->text()),
            "الصفوف التي لن تُستورد (250)");
  EXPECT_EQ(textOf("import-rows-capped"), "يُعرض أول 200 صف من 250. التقرير الكامل متاح عبر \"نسخ التقرير\".");

  QTest::mouseClick(find<AppButton>("import-commit"), Qt::LeftButton);
  ASSERT_NE(shownConfirmation(), nullptr);
  shownConfirmation()->closeWith(true);
  settle([&] { return cubit->state().phase != DataImportPhase::done; });
  EXPECT_EQ(find<DenseListPanel>("import-rows-panel")->rowCount(), 200);
  EXPECT_NE(find("import-rows-capped"), nullptr);
  screen->copyReport();
  // Each row left out puts its status between bars once, so counting that piece of text counts the
  // rows of the report. The cap belongs to the list on screen alone.
  EXPECT_EQ(QGuiApplication::clipboard()->text().count(QStringLiteral(" | غير صالح | ")), 250);
}

TEST_F(DataImportScreenTest, TheFileDialogsOutcomesReachTheScreen) {
  open();
  // Cancelled: nothing happens.
  chosen = QString();
  pressPickFile();
  chosen.reset();
  pressPickFile();
  EXPECT_EQ(cubit->state(), DataImportState());
  EXPECT_EQ(messageBarText(screen.get()), "");

  // A desktop without a file dialog.
  pickFails = true;
  pressPickFile();
  // This failure concerns the dialog and not a file, so it appears in the message bar and the
  // state stays untouched. An unreadable file is reported in the state instead, as shown next.
  EXPECT_EQ(messageBarText(screen.get()), "تعذر فتح الملف. حاول مرة أخرى");
  EXPECT_EQ(cubit->state(), DataImportState());

  // A file of another encoding: its message under the source panel, and no file kept.
  pickFails = false;
  const QString latin = QDir(folder.path()).filePath("latin1.csv");
  // Written by hand because file() encodes its text as UTF-8. 0xE4 would open a sequence of three
  // bytes, and 0xF6 cannot continue it.
  QFile out(latin);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write("name,price\n\xE4\xF6,1\n");
  // Closed here so that the bytes are on disk before the screen reads the file; the variable
  // itself lives until the end of the test.
  out.close();
  choose(latin);
  EXPECT_EQ(cubit->state().phase, DataImportPhase::idle);
  ASSERT_TRUE(cubit->state().errorMessage.has_value());
  EXPECT_EQ(textOf("import-error-text"), *cubit->state().errorMessage);
  EXPECT_EQ(find("import-file-name"), nullptr);
  saveScreenshot(screen.get(), QStringLiteral("data_import_error"), {1366, 768});
  // Two cancelled presses, one that failed and one that gave the file.
  EXPECT_EQ(picks, 4);
}

TEST_F(DataImportScreenTest, WithNobodySignedInTheCommitAsksForASignIn) {
  // Choosing and previewing a file works without a user. The user is needed at the commit, where
  // the screen shows the error and nothing is written.
  signedOut = true;
  open();
  choose(file(QStringLiteral("items.csv"), QStringLiteral("name,price,category\nقهوة,15,عام\n")));
  screen->confirmAndCommit()->closeWith(true);
  settle([] { return false; });
  EXPECT_EQ(textOf("import-error-text"), "سجّل الدخول أولاً لإتمام الاستيراد");
  EXPECT_EQ(count("products"), 0);
}

TEST_F(DataImportScreenTest, LeavingThePageWithTheConfirmationOpenCommitsNothing) {
  open();
  choose(file(QStringLiteral("items.csv"), QStringLiteral("name,price,category\nقهوة,15,عام\n")));
  // A QPointer turns null when the dialog is destroyed, so the test can tell whether it outlived
  // the page without touching freed memory.
  QPointer<AppConfirmDialog> confirm = screen->confirmAndCommit();
  ASSERT_NE(confirm, nullptr);
  // Watches the cubit without keeping it alive. After the test's own reference is dropped, it
  // expires only if neither the screen nor the waiting confirmation still holds one.
  std::weak_ptr<DataImportCubit> holder = cubit;
  cubit.reset();
  screen.reset();  // signed out: the router drops the page
  // If the dialog has not been deleted yet, it is accepted now, the worst moment: the answer must
  // not reach a page that is gone. settle() then lets pending deletes run before the checks.
  if (confirm) confirm->closeWith(true);
  settle([] { return false; });
  EXPECT_TRUE(confirm.isNull());
  EXPECT_TRUE(holder.expired());
  EXPECT_EQ(count("products"), 0);
}

TEST_F(DataImportScreenTest, NamesThatBeginWithNeutralMarksAreDrawnInTheirOwnDirection) {
  open();
  choose(file(QStringLiteral("neutral.csv"),
              QStringLiteral("name,price,category,barcode\n=1+1,,عام,\n@محمد,,عام,\n@ali,,عام,=B-1\n")));
  ASSERT_EQ(cubit->state().phase, DataImportPhase::ready);
  auto* panel = find<DenseListPanel>("import-rows-panel");
  ASSERT_NE(panel, nullptr);
  // Taken without plain(), because the direction marks are what is being tested here.
  QStringList titles;
  for (int i = 0; i < panel->rowCount(); ++i) titles << panel->view()->model()->row(i).title;
  // U+2068 lets a text take its direction from its first strong letter, and U+2069 ends it. Names
  // that begin with "=" or "@" thus follow their own letters and not the text around them. The
  // empty prices are what brings these rows into the list.
  EXPECT_EQ(titles, (QStringList{"\u2068=1+1\u2069", "\u2068@محمد\u2069", "\u2068@ali\u2069"}));
  // Only where drawn: the rows read from the file keep their texts as written.
  EXPECT_EQ(cellText(cubit->state().preview->rows().front().cells, QStringLiteral("name")), "=1+1");
  QScrollBar* bar = find<QScrollArea>("import-scroll")->verticalScrollBar();
  bar->setValue(bar->maximum());
  saveScreenshot(screen.get(), QStringLiteral("data_import_neutral_names"), {1366, 768});
}

TEST(ImportRowPresentation, TitlesAndSubtitlesNameTheRow) {
  struct Case {
    const char* name;
    ImportRow row;
    QString title;
    QString subtitle;
  };
  const auto cells = [](std::initializer_list<std::pair<const char*, const char*>> pairs) {
    ImportCells out;
    for (const auto& [key, text] : pairs) out.push_back({QString::fromUtf8(key), QString::fromUtf8(text)});
    return out;
  };
  // A title falls back from the name to the phone, and to a dash when there is neither; a name of
  // one space counts as empty. The subtitle gives the row number, then the phone or activity
  // between direction marks, then the problems joined by an Arabic comma. Without problems it
  // simply ends earlier.
  const Case cases[] = {
      {"a product without name or barcode",
       {7, cells({{"name", " "}, {"price", "5"}, {"barcode", ""}}), ImportRowStatus::invalid, {}, {"الاسم مطلوب"}},
       "—", "صف 7 · الاسم مطلوب"},
      {"a customer without a name",
       {3, cells({{"name", ""}, {"phone", " 0100 "}, {"notes", "x"}}), ImportRowStatus::invalid, {}, {"الاسم مطلوب", "x"}},
       "0100", "صف 3 · \u20680100\u2069 · الاسم مطلوب، x"},
      {"a resource named with its activity",
       {2, cells({{"name", "طاولة"}, {"activity", "بلياردو"}}), ImportRowStatus::duplicateInFile, {}, {}},
       "طاولة", "صف 2 · \u2068بلياردو\u2069"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(importRowTitle(c.row), c.title);
    EXPECT_EQ(importRowSubtitle(c.row), c.subtitle);
  }
  // The index starts at 0 and the label at 1, so index 2 gives column 3. A header of spaces is
  // treated like an empty one.
  EXPECT_EQ(ImportMappingPanel::columnLabel({"الاسم", " ", ""}, 2), "عمود 3");
  EXPECT_EQ(ImportMappingPanel::columnLabel({"الاسم", " ", ""}, 1), "عمود 2");
  EXPECT_EQ(toneOfStatus(ImportRowStatus::valid), StatusTone::success);
  EXPECT_EQ(toneOfStatus(ImportRowStatus::invalid), StatusTone::error);
  EXPECT_EQ(toneOfStatus(ImportRowStatus::requiresZeroCostConfirmation), StatusTone::warning);
}

TEST(ImportResultViewTest, AReplayedCommitSaysNothingNewWasWritten) {
  ImportResult replay;
  replay.entity = ImportEntity::customers;
  replay.fileRowCount = 4;
  replay.insertedCount = 3;
  replay.skippedCount = 1;
  replay.isReplay = true;
  // A repeated commit brings counts but no rows, so the view shows neither a list nor a heading
  // for one, even though one row was skipped.
  ImportResultView view(replay, {});
  EXPECT_EQ(view.findChild<AppText*>("import-result-title")->text(),
            "تم استيراد هذا الملف سابقاً، ولم تُكتب أي بيانات جديدة.");
  EXPECT_EQ(view.findChild<QWidget*>("import-rows-panel"), nullptr);
  const QString report = buildImportReport(QStringLiteral("c.csv"), replay);
  EXPECT_TRUE(report.endsWith("\nهذا الطلب نُفّذ سابقاً ولم تتم كتابة أي بيانات جديدة."));
  EXPECT_FALSE(report.contains("الصفوف التي لم تُستورد"));
}

TEST_F(DataImportScreenTest, TheRouteShowsTheScreen) {
  // The registry is one object for the whole process, so it is reset before use and again at the
  // end to keep these registrations from other tests.
  ServiceRegistry::resetInstanceForTesting();
  ServiceRegistry& registry = ServiceRegistry::instance();
  // The repository and the sign-in state are put in place before the presentation part is
  // registered and the page is built on top of them.
  registry.registerSingleton<DataImportRepository>(repository);
  registry.registerSingleton<AuthCubit>(signedOutAuthCubit(db));
  registerDataImportPresentationDependencies(registry);
  FakeSignIn signIn;
  AppRouter router(AppEdition::lounge, signIn, memoryPreferences());
  std::unique_ptr<QWidget> page(AppRouter::findRoute(AppRoutes::dataImport)->build(RouteMatch{}, router));
  EXPECT_EQ(page->objectName(), "page-dataImport");
  EXPECT_NE(page->findChild<DataImportScreen*>("data-import-screen"), nullptr);
  saveScreenshot(page.get(), QStringLiteral("data_import_page"), {1366, 768});
  // The page is destroyed before the registry is reset, so that it does not outlive the objects it
  // was built with.
  page.reset();
  ServiceRegistry::resetInstanceForTesting();
}

}  // namespace
}  // namespace orvanta::testing
