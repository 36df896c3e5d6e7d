/*
 * Drives the program's dialogs and the prepared Qt file dialog with real windows, clicks and keys.
 * The dialog tests open a dialog over a window, act on it, and check the value its close callback
 * receives, who gets input meanwhile, and where focus and input go afterwards. Stacking tests
 * share a fixture with one dialog already open and close what is left through the list of open
 * dialogs. The file dialog tests compare labels, sizes and rendered pixels, and depend on the
 * application running right to left. Since activation, resizing and deferred deletion pass through
 * the event loop, many checks wait or run it first.
 */
#include "core/theme/app_text_styles.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/file_dialog_display_model.h"
#include "core/widgets/keyboard_shortcuts.h"
#include "support/screenshot.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QImage>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdlib>

namespace orvanta {
namespace {

// Waits up to two seconds for the dialog to be visible, then handles pending events once so that
// layout has run before geometry or pixels are read. The result of the wait is dropped, so a
// dialog that never shows is noticed only by the caller's own checks.
void showAndSettleDialog(QFileDialog& dialog) {
  dialog.show();
  (void)QTest::qWaitFor([&] { return dialog.isVisible(); }, 2000);
  QCoreApplication::processEvents();
}

struct ConfirmCase {
  const char* name;
  // Receives the window as well as the dialog, because a click outside is delivered to the window
  // and not to the dialog.
  std::function<void(AppConfirmDialog&, QWidget& window)> act;
  bool expected;
};

TEST(AppConfirmDialog, OnlyAnExplicitConfirmationGivesTrue) {
  const std::vector<ConfirmCase> cases{
      {"confirm", [](AppConfirmDialog& d, QWidget&) {
         QTest::mouseClick(d.findChild<AppButton*>(QStringLiteral("app-confirm-confirm")), Qt::LeftButton);
       }, true},
      {"cancel", [](AppConfirmDialog& d, QWidget&) {
         QTest::mouseClick(d.findChild<AppButton*>(QStringLiteral("app-confirm-cancel")), Qt::LeftButton);
       }, false},
      {"close button", [](AppConfirmDialog& d, QWidget&) { QTest::mouseClick(d.closeButton(), Qt::LeftButton); }, false},
      {"escape", [](AppConfirmDialog& d, QWidget&) { QTest::keyClick(&d, Qt::Key_Escape); }, false},
      {"click outside", [](AppConfirmDialog&, QWidget& window) { QTest::mouseClick(&window, Qt::LeftButton); }, false},
  };
  // Each way of closing gets a new window and dialog, since a dialog's answer stays with it after
  // it closes.
  for (const ConfirmCase& c : cases) {
    QWidget window;
    window.resize(900, 600);
    window.show();
    AppConfirmDialog dialog(QStringLiteral("حذف المنتج"), QStringLiteral("هل تريد حذف المنتج؟"), QStringLiteral("حذف"),
                            QStringLiteral("إلغاء"), true, &window);
    // The outer optional tells whether the callback ran, the inner one what it was given. A
    // dismissal may pass no value, and that still has to count as closed.
    std::optional<std::optional<QVariant>> closed;
    dialog.openModal(true, [&](std::optional<QVariant> v) { closed = v; });
    c.act(dialog, window);
    QApplication::processEvents();
    ASSERT_TRUE(closed.has_value()) << c.name;
    // The callback only proves that the dialog closed; the answer itself is read from the dialog,
    // which is still alive on the stack.
    EXPECT_EQ(dialog.confirmed(), c.expected) << c.name;
  }
}

TEST(AppDialog, AClickOutsideIsHeldBackWhenTheBarrierIsNotDismissible) {
  QWidget window;
  window.resize(900, 600);
  auto* behind = new AppButton(QStringLiteral("خلف"), ButtonKind::filled, &window);
  int behindClicks = 0;
  behind->setOnPressed([&] { ++behindClicks; });
  window.show();
  AppDialog dialog(QStringLiteral("نافذة"), new AppText(QStringLiteral("محتوى")), AppDialogSize::md, &window);
  bool closed = false;
  dialog.openModal(false, [&](auto) { closed = true; });
  // QTest hands the click to this button itself, wherever the dialog stands, so the barrier has to
  // intercept the event; merely covering the button would not be enough.
  QTest::mouseClick(behind, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_FALSE(closed);
  EXPECT_EQ(behindClicks, 0);
  dialog.dismiss();
  // No events are processed between dismissing and this check: the callback runs within the call.
  EXPECT_TRUE(closed);
  QTest::mouseClick(behind, Qt::LeftButton);  // the barrier is gone with the dialog
  EXPECT_EQ(behindClicks, 1);
}

TEST(AppDialog, AnOpenDialogDestroyedWithoutClosingLiftsItsBarrier) {
  QWidget window;
  window.resize(900, 600);
  auto* behind = new AppButton(QStringLiteral("خلف"), ButtonKind::filled, &window);
  int behindClicks = 0;
  behind->setOnPressed([&] { ++behindClicks; });
  window.show();
  // Created on the heap so that the test can delete it while it is still open, without the closing
  // path that normally lifts the barrier.
  auto* dialog = new AppDialog(QStringLiteral("نافذة"), new AppText(QStringLiteral("محتوى")), AppDialogSize::md, &window);
  dialog->openModal(false);
  delete dialog;
  QTest::mouseClick(behind, Qt::LeftButton);  // reaches the window, and nothing touches the gone dialog
  QApplication::processEvents();
  EXPECT_EQ(behindClicks, 1);
}

TEST(AppDialog, ALargeDialogKeepsItsMarginsInANarrowWindow) {
  QWidget window;
  window.resize(700, 500);
  window.show();
  AppDialog dialog(QStringLiteral("تقرير"), new AppText(QStringLiteral("محتوى")), AppDialogSize::lg, &window);
  dialog.placeOver(&window);
  // The large size does not fit in 700, so the width is the window's less 24 on each side: 700 -
  // 48 = 652. At 1200 there is room for the full 760, and placing it again has to let the dialog
  // grow back.
  EXPECT_EQ(dialog.width(), 700 - 48);
  window.resize(1200, 800);
  dialog.placeOver(&window);
  EXPECT_EQ(dialog.width(), 760);
}

// The dialog is a window of its own; the program's window resized or moved under it takes it
// along, centred as it opened.
TEST(AppDialog, AnOpenDialogStaysCentredWhenItsWindowIsResizedOrMoved) {
  QWidget window;
  window.resize(1366, 768);
  window.show();
  AppDialog dialog(QStringLiteral("إغلاق الوردية"), new AppText(QStringLiteral("محتوى")), AppDialogSize::md, &window);
  dialog.openModal(false);
  const auto centredOnWindow = [&] {
    // Both are top-level windows, so their geometries share screen coordinates. One pixel of
    // difference is allowed because the centre of a rectangle is rounded to whole pixels.
    const QPoint offset = dialog.geometry().center() - window.geometry().center();
    return std::abs(offset.x()) <= 1 && std::abs(offset.y()) <= 1;
  };
  ASSERT_TRUE(centredOnWindow());
  window.resize(1024, 700);
  // The dialog follows through events, so the check is repeated until it holds. Going from
  // 1366x768 to 1024x700 moves the window's centre by 171 and 34 pixels, far more than the
  // tolerance, so a dialog left behind is noticed.
  QTRY_VERIFY(centredOnWindow());
  window.move(window.pos() + QPoint(40, 30));
  QTRY_VERIFY(centredOnWindow());
  // Narrower than the dialog's size: it keeps its 24-unit margins and stays centred.
  window.resize(500, 600);
  QTRY_VERIFY(centredOnWindow());
  // 500 - 48 = 452, which shows that following the window also works out the width again, not just
  // the position.
  EXPECT_EQ(dialog.width(), 500 - 48);
  dialog.dismiss();
}

// Qt's file dialog as the program opens it: Arabic labels and buttons, the detail columns in
// Arabic with Arabic-Indic sizes and dates, and a size that shows them within the window.
TEST(FileDialog, OpensInArabicAtASizeThatShowsItsColumnsWithinTheWindow) {
  QTemporaryDir folder;
  {
    // The inner scope closes the file, so its 2048 bytes are written out before a file model reads
    // the size.
    QFile file(folder.filePath(QStringLiteral("cola.png")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(2048, 'x'));
  }
  ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("صور")));
  struct Case {
    QSize window;
    QSize dialog;
  };
  // The preferred size is 880x540. A 1024-wide window still leaves 1024 - 48 = 976, enough for
  // 880; an 800-wide one leaves only 800 - 48 = 752, so the width shrinks while the height stays.
  for (const Case& c : {Case{{1366, 768}, {880, 540}}, Case{{1024, 768}, {880, 540}}, Case{{800, 600}, {752, 540}}}) {
    QWidget window;
    window.resize(c.window);
    QFileDialog dialog(&window, QStringLiteral("صور المنتجات"), folder.path(), QStringLiteral("صور (*.png)"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    prepareFileDialog(dialog, &window);
    EXPECT_EQ(dialog.size(), c.dialog) << c.window.width();
    EXPECT_EQ(dialog.layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(dialog.labelText(QFileDialog::Accept), QStringLiteral("فتح"));
    EXPECT_EQ(dialog.labelText(QFileDialog::Reject), QStringLiteral("إلغاء"));
    EXPECT_EQ(dialog.labelText(QFileDialog::FileName), QStringLiteral("اسم الملف:"));
    // One width is enough for the check of the shown parts and for the picture; the other cases
    // are measured without being shown.
    if (c.window.width() == 1024) {
      showAndSettleDialog(dialog);
      // Every part stands inside the room it is given: the places list keeps its right border.
      for (const QWidget* part : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!part->isVisible()) continue;
        EXPECT_TRUE(dialog.rect().contains(part->geometry())) << part->objectName().toStdString();
      }
      const auto* splitter = dialog.findChild<QSplitter*>(QStringLiteral("splitter"));
      ASSERT_NE(splitter, nullptr);
      // The splitter's panes are not direct children of the dialog, so the loop above does not
      // reach them.
      for (int i = 0; i < splitter->count(); ++i) {
        EXPECT_TRUE(splitter->rect().contains(splitter->widget(i)->geometry()))
            << splitter->widget(i)->objectName().toStdString();
      }
      testing::saveScreenshot(&dialog, QStringLiteral("file_dialog_1024"), dialog.size());
    }
  }
  QFileDialog folders(nullptr, QStringLiteral("مجلد النسخ"), folder.path());
  folders.setFileMode(QFileDialog::Directory);
  // Preparing also has to work without a window to measure against. Choosing a folder gives the
  // accept button another label than opening a file does.
  prepareFileDialog(folders, nullptr);
  EXPECT_EQ(folders.labelText(QFileDialog::Accept), QStringLiteral("اختيار"));

  QFileSystemModel files;
  FileDialogDisplayModel shown;
  shown.setSourceModel(&files);
  const QModelIndex root = files.setRootPath(folder.path());
  // The model reads the folder in the background, so its rows are not there when the root is set.
  // Two entries are expected: the picture and the subfolder.
  ASSERT_TRUE(QTest::qWaitFor([&] { return files.rowCount(root) == 2; }, 5000));
  // Indexes of the file model have to be mapped into the display model first; the texts below are
  // then read from the same row in columns 1 (size), 2 (type) and 3 (date).
  const QModelIndex image = shown.mapFromSource(files.index(folder.filePath(QStringLiteral("cola.png"))));
  const QModelIndex images = shown.mapFromSource(files.index(folder.filePath(QStringLiteral("صور"))));
  EXPECT_EQ(shown.headerData(3, Qt::Horizontal).toString(), QStringLiteral("تاريخ التعديل"));
  // 2048 bytes / 1024 = 2.0, written with Arabic-Indic digits and the Arabic decimal separator.
  EXPECT_EQ(shown.index(image.row(), 1, image.parent()).data().toString(), QStringLiteral("٢٫٠ كيلوبايت"));
  EXPECT_EQ(shown.index(image.row(), 2, image.parent()).data().toString(), QStringLiteral("ملف PNG"));
  EXPECT_EQ(shown.index(images.row(), 2, images.parent()).data().toString(), QStringLiteral("مجلد"));
  const QString date = shown.index(image.row(), 3, image.parent()).data().toString();
  // The date depends on when the test runs, so only its script is checked: no Latin letter and no
  // ASCII digit may be left in it.
  EXPECT_FALSE(date.contains(QRegularExpression(QStringLiteral("[0-9A-Za-z]")))) << date.toStdString();
  EXPECT_EQ(FileDialogDisplayModel::sizeText(12), QStringLiteral("١٢ بايت"));
  // 1536 * 1024 bytes is 1536 kilobytes, or 1.5 megabytes; the 12 above stays below the first step
  // and is shown in bytes.
  EXPECT_EQ(FileDialogDisplayModel::sizeText(1536 * 1024), QStringLiteral("١٫٥ ميجابايت"));
}

// The "look in" path reads as written ("/tmp/…", not "tmp/…/"): it is drawn left to right
// whatever direction the program's painters start in.
TEST(FileDialog, TheLookInPathIsDrawnLeftToRight) {
  QTemporaryDir folder;
  QWidget window;
  window.resize(1024, 768);
  QFileDialog dialog(&window, QStringLiteral("صور المنتجات"), folder.path());
  dialog.setFileMode(QFileDialog::ExistingFile);
  prepareFileDialog(dialog, &window);
  showAndSettleDialog(dialog);
  auto* lookIn = dialog.findChild<QComboBox*>(QStringLiteral("lookInCombo"));
  ASSERT_NE(lookIn, nullptr);
  // A leading slash is what makes a wrong direction visible, as it would move to the other end.
  // Without it the comparison of pictures below would prove little.
  ASSERT_TRUE(lookIn->currentText().startsWith(QLatin1Char('/'))) << lookIn->currentText().toStdString();
  const auto drawn = [&] {
    QImage image(lookIn->size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    lookIn->render(&image);
    return image;
  };
  // The two renderings differ in starting direction only if the application really begins right to
  // left.
  ASSERT_EQ(QGuiApplication::layoutDirection(), Qt::RightToLeft);
  const QImage fromRightToLeft = drawn();
  QGuiApplication::setLayoutDirection(Qt::LeftToRight);
  const QImage fromLeftToRight = drawn();
  // The direction belongs to the whole application, so it is put back before the comparison;
  // otherwise it would carry over into whatever test runs next.
  QGuiApplication::setLayoutDirection(Qt::RightToLeft);
  EXPECT_TRUE(fromRightToLeft == fromLeftToRight);
  testing::saveScreenshot(&dialog, QStringLiteral("file_dialog_look_in_1024"), dialog.size());
}

// "صور (*.png)" keeps its patterns left to right ("png.*" before): the filter is drawn as its
// isolated form is, while its text stays what Qt reads the patterns from.
TEST(FileDialog, TheFileTypeReadsItsPatternsLeftToRight) {
  QTemporaryDir folder;
  QWidget window;
  window.resize(1024, 768);
  QFileDialog dialog(&window, QStringLiteral("صور المنتجات"), folder.path(), QStringLiteral("صور (*.png)"));
  dialog.setFileMode(QFileDialog::ExistingFile);
  prepareFileDialog(dialog, &window);
  showAndSettleDialog(dialog);
  auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
  ASSERT_NE(types, nullptr);
  EXPECT_EQ(types->currentText(), QStringLiteral("صور (*.png)"));
  // U+2066 opens a left-to-right isolate and U+2069 closes it, so only the bracketed patterns are
  // held left to right and the Arabic name keeps its place. The combo's own text above has neither
  // mark.
  EXPECT_EQ(fileFilterShown(types->currentText()), QStringLiteral("صور \u2066(*.png)\u2069"));
  // Given the same parent and geometry as the real combo, so that the way the text is drawn is all
  // that could make the two pictures differ.
  QComboBox isolated(types->parentWidget());
  isolated.addItem(fileFilterShown(types->currentText()));
  isolated.setGeometry(types->geometry());
  isolated.show();
  const auto drawn = [](QComboBox& combo) {
    QImage image(combo.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    combo.render(&image);
    return image;
  };
  EXPECT_TRUE(drawn(*types) == drawn(isolated));
}

TEST(AppDialog, ActionButtonsKeepClearOfTheDialogEdges) {
  for (const Qt::LayoutDirection direction : {Qt::RightToLeft, Qt::LeftToRight}) {
    QWidget window;
    window.setLayoutDirection(direction);
    window.resize(1000, 700);
    window.show();
    AppDialog dialog(QStringLiteral("نافذة"), new AppText(QStringLiteral("محتوى")), AppDialogSize::md, &window);
    auto* save = new AppButton(QStringLiteral("حفظ"), ButtonKind::filled);
    auto* cancel = new AppButton(QStringLiteral("إلغاء"), ButtonKind::outlined);
    dialog.setActions({save, cancel});
    dialog.openModal(true, [](auto) {});
    QApplication::processEvents();
    for (AppButton* button : {save, cancel}) {
      // Button positions are relative to their own parent, so they are mapped into the dialog
      // before being held against its edges: at least 20 at the sides and 12 at the bottom.
      const QRect inDialog(button->mapTo(&dialog, QPoint(0, 0)), button->size());
      EXPECT_GE(inDialog.left(), 20) << direction;
      EXPECT_LE(inDialog.right(), dialog.width() - 20) << direction;
      EXPECT_LE(inDialog.bottom(), dialog.height() - 12) << direction;
    }
    const bool saveFirstFromRight = save->mapTo(&dialog, QPoint(0, 0)).x() > cancel->mapTo(&dialog, QPoint(0, 0)).x();
    // The first action given leads in the reading direction: save stands to the right of cancel in
    // a right-to-left window and to its left otherwise.
    EXPECT_EQ(saveFirstFromRight, direction == Qt::RightToLeft);
    dialog.dismiss();
  }
}

TEST(AppDialog, ShowAppConfirmDialogWaitsForTheAnswer) {
  QWidget window;
  window.resize(900, 600);
  window.show();
  // Queued before the call below, which does not return until the dialog is answered; the timer
  // fires inside that call's event loop and finds the open dialog as a child of the window.
  QTimer::singleShot(0, [&] {
    auto* dialog = window.findChild<AppConfirmDialog*>();
    ASSERT_NE(dialog, nullptr);
    orvanta::testing::saveScreenshot(dialog, QStringLiteral("confirm_dialog"), dialog->size());
    QTest::mouseClick(dialog->findChild<AppButton*>(QStringLiteral("app-confirm-confirm")), Qt::LeftButton);
  });
  EXPECT_TRUE(showAppConfirmDialog(&window, QStringLiteral("إنهاء الجلسة"), QStringLiteral("سيتم إنهاء الجلسة وحساب الفاتورة."),
                                   QStringLiteral("إنهاء"), true));
}

// A page the size of the program's window with a button, and a short dialog open over it.
struct DialogOverDialog {
  // Declared first because the page is created as its child in the next initializer; members are
  // initialized in the order of their declaration.
  QWidget window;
  QWidget* page = new QWidget(&window);
  AppDialog* outer = nullptr;
  AppButton* outerButton = new AppButton(QStringLiteral("تعديل"), ButtonKind::filled);
  int outerPresses = 0;
  DialogOverDialog() {
    window.resize(1366, 768);
    page->resize(1366, 768);
    window.show();
    outerButton->setOnPressed([this] { ++outerPresses; });
    // Opened from the page with a single button as content, which keeps it short enough for a
    // taller dialog above it to show whether it is cut to the size beneath.
    outer = new AppDialog(QStringLiteral("ملف العميل"), outerButton, AppDialogSize::sm, page);
    outer->openModal(false);
  }
  // Closes whatever a test left open while the window and the press counter still exist; the
  // members are destroyed only after this body has run.
  ~DialogOverDialog() { AppDialog::closeAll(); }
};

// A form far taller than the dialog it is opened from.
QWidget* tallForm(AppButton** submit, QLineEdit** field) {
  auto* form = new QWidget;
  // The tests compare the opened dialog's height with this same 420.
  form->setMinimumHeight(420);
  auto* column = new QVBoxLayout(form);
  *field = new QLineEdit(form);
  *submit = new AppButton(QStringLiteral("حفظ"), ButtonKind::filled, form);
  column->addWidget(*field);
  column->addWidget(*submit);
  return form;
}

TEST(AppDialog, ADialogOpenedFromADialogStandsAboveItAtItsOwnSizeAndTakesInput) {
  struct Case {
    const char* name;
    std::function<QWidget*(DialogOverDialog&)> openedFrom;
  };
  // Three openers at different depths, one of them inside the open dialog. In each case the new
  // dialog has to end up on the dialog already open, not on the widget it was given.
  const std::vector<Case> cases{
      {"the page's window", [](DialogOverDialog& f) { return &f.window; }},
      {"the page beneath", [](DialogOverDialog& f) { return f.page; }},
      {"a button of the dialog", [](DialogOverDialog& f) { return static_cast<QWidget*>(f.outerButton); }},
  };
  for (const Case& c : cases) {
    DialogOverDialog f;
    AppButton* submit = nullptr;
    QLineEdit* field = nullptr;
    auto* inner = new AppDialog(QStringLiteral("تعديل العميل"), tallForm(&submit, &field), AppDialogSize::md,
                                c.openedFrom(f));
    int submits = 0;
    submit->setOnPressed([&] { ++submits; });
    std::optional<std::optional<QVariant>> closed;
    // The callback's value is not checked here, only that it arrives once Escape is pressed.
    inner->openModal(false, [&](std::optional<QVariant> v) { closed = v; });
    QApplication::processEvents();

    EXPECT_EQ(inner->parentWidget(), f.outer) << c.name;
    EXPECT_EQ(AppDialog::topMost(), inner) << c.name;
    EXPECT_GE(inner->height(), 420) << c.name;  // not cut to the short dialog beneath
    EXPECT_GT(inner->height(), f.outer->height()) << c.name;
    // Comparing addresses picks out the first case, so the picture is saved once.
    if (&c == &cases.front()) {
      orvanta::testing::saveScreenshot(inner, QStringLiteral("dialog_over_dialog"), inner->size());
    }
    testing::typeText(field, QStringLiteral("سارة"));
    EXPECT_EQ(field->text(), QStringLiteral("سارة")) << c.name;
    QTest::mouseClick(submit, Qt::LeftButton);
    EXPECT_EQ(submits, 1) << c.name;
    QTest::mouseClick(f.outerButton, Qt::LeftButton);  // the dialog beneath waits
    EXPECT_EQ(f.outerPresses, 0) << c.name;

    // Passing false to openModal holds back clicks outside, but Escape still closes the dialog.
    // The one beneath then becomes top-most and takes the very click it ignored before.
    QTest::keyClick(inner, Qt::Key_Escape);
    ASSERT_TRUE(closed.has_value()) << c.name;
    EXPECT_EQ(AppDialog::topMost(), f.outer) << c.name;
    QTest::mouseClick(f.outerButton, Qt::LeftButton);
    EXPECT_EQ(f.outerPresses, 1) << c.name;
  }
}

TEST(AppDialog, ClosingADialogClosesTheOnesStandingOnIt) {
  DialogOverDialog f;
  // Opened from the page rather than from the outer dialog, yet it still counts as standing on it
  // and closes with it.
  auto* inner = new AppDialog(QStringLiteral("تأكيد"), new AppText(QStringLiteral("أرشفة؟")), AppDialogSize::sm, f.page);
  bool innerClosed = false;
  inner->openModal(false, [&](auto) { innerClosed = true; });
  f.outer->dismiss();
  EXPECT_TRUE(innerClosed);
  EXPECT_EQ(AppDialog::topMost(), nullptr);
}

TEST(AppDialog, AnOpenerThatIsDestroyedTakesItsDialogAlong) {
  QWidget window;
  window.resize(900, 600);
  auto* screen = new QWidget(&window);
  auto* behind = new AppButton(QStringLiteral("خلف"), ButtonKind::filled, &window);
  int behindClicks = 0;
  behind->setOnPressed([&] { ++behindClicks; });
  window.show();
  QPointer<AppDialog> dialog = new AppDialog(QStringLiteral("فتح وردية"), new AppText(QStringLiteral("محتوى")),
                                             AppDialogSize::sm, screen);
  // The dialog belongs to the window, not to the screen that opened it, so Qt's parent ownership
  // alone would not remove it when the screen is deleted. The dialog has to follow its opener
  // itself.
  EXPECT_EQ(dialog->parentWidget(), &window);
  std::optional<std::optional<QVariant>> closed;
  dialog->openModal(false, [&](std::optional<QVariant> v) { closed = v; });
  delete screen;  // the screen replaced, or signed out
  // The opener is gone: its answer goes to no one.
  EXPECT_FALSE(closed.has_value());
  // Deferred deletions wait for control to return to an event loop, which never happens inside
  // this test body, so they are delivered by hand before the pointer is checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(dialog.isNull());
  QTest::mouseClick(behind, Qt::LeftButton);
  EXPECT_EQ(behindClicks, 1);
}

TEST(AppDialog, CloseAllDismissesEveryDialogAndTheToolkitsModalWindows) {
  DialogOverDialog f;
  auto* inner = new AppDialog(QStringLiteral("موافقة المدير"), new AppText(QStringLiteral("كلمة المرور")),
                              AppDialogSize::sm, f.outerButton);
  // This handler does nothing, so an ordinary close request leaves the dialog open. Closing all of
  // them has to get past it, or signing out could be held up by one busy dialog.
  inner->setOnClose([] {});  // a busy dialog refuses its own close
  std::vector<QString> closed;
  // The fixture opened the outer dialog without a callback, so its closing is observed through the
  // signal.
  QObject::connect(f.outer, &AppDialog::closedWith, [&](auto) { closed.push_back(QStringLiteral("outer")); });
  inner->openModal(false, [&](auto) { closed.push_back(QStringLiteral("inner")); });
  auto* fullScreen = new QDialog(&f.window);  // a profile opened window-modal
  // A plain QDialog is not one of the program's own dialogs; closing everything has to find it
  // through Qt's modal state.
  fullScreen->open();
  ASSERT_EQ(QApplication::activeModalWidget(), fullScreen);

  AppDialog::closeAll();
  // The order matters: dialogs close from the top down, so the inner one answers before the one it
  // stands on.
  EXPECT_EQ(closed, (std::vector<QString>{QStringLiteral("inner"), QStringLiteral("outer")}));
  EXPECT_EQ(AppDialog::topMost(), nullptr);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_FALSE(fullScreen->isVisible());
}

TEST(AppDialog, AToolkitModalWindowOpenedOverADialogTakesInput) {
  // A file dialog runs its own loop, modal: on the top-most dialog, or on the program's window
  // as a platform service may open it.
  for (const bool onTheWindow : {false, true}) {
    DialogOverDialog f;
    QString typed;
    // Runs once the picker's exec below has started its own loop. By then the picker is the active
    // modal widget, and its field and default button exist.
    QTimer::singleShot(0, [&] {
      auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(modal, nullptr);
      auto* field = modal->findChild<QLineEdit*>();
      QTest::keyClicks(field, QStringLiteral("receipt.png"));
      typed = field->text();
      QTest::keyClick(field, Qt::Key_Return);
    });
    // Asking for the host of the window gives the open dialog on top of it, so the picker is a
    // child of that dialog. The other case uses the window itself, where the dialog's barrier
    // might swallow the keys.
    QDialog picker(onTheWindow ? &f.window : AppDialog::hostFor(&f.window));
    if (!onTheWindow) {
      EXPECT_EQ(picker.parentWidget(), f.outer);
    }
    new QLineEdit(&picker);
    auto* open = new QPushButton(QStringLiteral("فتح"), &picker);
    // Return in the line edit presses the default button, whose click accepts the picker; the test
    // needs that key to get past the dialog's own handling of Enter.
    open->setDefault(true);
    QObject::connect(open, &QPushButton::clicked, &picker, &QDialog::accept);
    QTimer::singleShot(5000, &picker, &QDialog::reject);  // a swallowed key must not hang the test
    EXPECT_EQ(picker.exec(), QDialog::Accepted) << onTheWindow;
    EXPECT_EQ(typed, QStringLiteral("receipt.png")) << onTheWindow;
    // Back on the dialog, which takes input again.
    QTest::mouseClick(f.outerButton, Qt::LeftButton);
    EXPECT_EQ(f.outerPresses, 1) << onTheWindow;
  }
}

TEST(AppConfirmDialog, OverAFullScreenWindowItTakesClicksAndEnter) {
  // The customer profile is a window Qt holds modal; its archive question is asked over it.
  struct Case {
    const char* name;
    std::function<void(AppConfirmDialog&)> answer;
    bool confirmed;
  };
  const std::vector<Case> cases{
      {"enter", [](AppConfirmDialog& d) { QTest::keyClick(&d, Qt::Key_Return); }, true},
      {"enter on cancel", [](AppConfirmDialog& d) {
         auto* cancel = d.findChild<AppButton*>(QStringLiteral("app-confirm-cancel"));
         // With the focus on cancel, Enter has to press cancel and not the confirmation.
         cancel->setFocus();
         QTest::keyClick(cancel, Qt::Key_Return);
       }, false},
      {"confirm button", [](AppConfirmDialog& d) {
         QTest::mouseClick(d.findChild<AppButton*>(QStringLiteral("app-confirm-confirm")), Qt::LeftButton);
       }, true},
  };
  for (const Case& c : cases) {
    QWidget window;
    window.resize(1366, 768);
    auto* page = new QWidget(&window);
    window.show();
    auto* profile = new QDialog(page);
    profile->resize(window.size());
    profile->open();
    ASSERT_EQ(QApplication::activeModalWidget(), profile) << c.name;
    auto* confirm = new AppConfirmDialog(QStringLiteral("أرشفة العميل؟"), QStringLiteral("تُحفظ الجلسات والمشتريات السابقة."),
                                         QStringLiteral("أرشفة"), QStringLiteral("إلغاء"), true, page);
    // Created from the page, but placed on the modal window above it: as a child of the page's
    // window it would be blocked by that window-modal dialog and receive no input.
    EXPECT_EQ(confirm->parentWidget(), profile) << c.name;
    std::optional<std::optional<QVariant>> closed;
    confirm->openModal(true, [&](std::optional<QVariant> v) { closed = v; });
    // The dialog has to be the active window before a case sets focus or sends keys, since both
    // depend on activation.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == confirm; })) << c.name;
    c.answer(*confirm);
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed.has_value(); }, 2000)) << c.name;
    EXPECT_EQ(confirm->confirmed(), c.confirmed) << c.name;
    // Also closes the full-screen dialog, which would otherwise still be open and modal when the
    // window is destroyed.
    AppDialog::closeAll();
  }
}

TEST(AppDialog, TheFocusReturnsToThePageSoItsKeysWorkWithoutAClick) {
  QStringList visited;
  auto* page = new QWidget;
  auto* opener = new AppButton(QStringLiteral("فتح وردية"), ButtonKind::filled, page);
  new QVBoxLayout(page);
  page->layout()->addWidget(opener);
  KeyboardShortcuts shortcuts(page, [&](const QString& r) { visited << r; }, {QStringLiteral("/sessions")});
  testing::showAndSettle(&shortcuts, QSize(900, 600));
  shortcuts.activateWindow();
  opener->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == opener; }));

  // Both passes use the same page, so the order counts: the opener has to survive the first pass,
  // and the second deletes it while the dialog is open.
  for (const bool openerRedrawn : {false, true}) {
    auto* dialog = new AppDialog(QStringLiteral("فتح وردية"), new QLineEdit, AppDialogSize::sm, page);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->openModal(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() && QApplication::focusWidget()->window() == dialog; }));
    if (openerRedrawn) delete opener;  // the screen redrew on the new state
    dialog->dismiss();
    ASSERT_TRUE(QTest::qWaitFor([&] {
      QWidget* focused = QApplication::focusWidget();
      // With the opener gone there is no exact widget to return to; focus anywhere in the page's
      // window is enough for its keys to work.
      return focused && focused->window() == shortcuts.window();
    })) << openerRedrawn;
    if (!openerRedrawn) {
      EXPECT_EQ(QApplication::focusWidget(), opener);
    }
    QKeyEvent f2(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
    // Sent to whichever widget has the focus, so the shortcut is reached only if focus really came
    // back to the page. The list of visits grows across both passes: one after the first, two
    // after the second.
    QApplication::sendEvent(QApplication::focusWidget(), &f2);
    EXPECT_EQ(visited.size(), openerRedrawn ? 2 : 1) << openerRedrawn;
  }
}

// A dialog with two fields over a window, its save (filled) and cancel actions, as the program's
// edit dialogs are built; each case changes one thing and types Enter in the first field.
struct EnterCase {
  const char* name;
  // Runs after the actions are set and before the dialog opens, so a case can replace the save
  // handler or change the button's state.
  std::function<void(AppDialog&, AppTextField& first, AppTextField& second, AppButton& save)> arrange;
  int saves;          // presses of "حفظ" after Enter, twice while the focus stays
  bool dialogOpen;    // still open afterwards
};

TEST(AppDialog, EnterInAFieldPressesTheConfirmationAsAClickWould) {
  const std::vector<EnterCase> cases{
      {"plain field", [](AppDialog&, AppTextField&, AppTextField&, AppButton&) {}, 1, false},
      {"confirmation disabled by its check", [](AppDialog&, AppTextField&, AppTextField&, AppButton& save) {
         save.setEnabled(false);
       }, 0, true},
      {"busy after the first press", [](AppDialog&, AppTextField&, AppTextField&, AppButton& save) {
         // Saving takes a while: the button goes busy and the dialog stays until the answer.
         save.setOnPressed([&save] { save.setEnabled(false); });
       }, 1, true},
      {"destructive confirmation", [](AppDialog&, AppTextField&, AppTextField&, AppButton& save) {
         // A destructive confirmation is not pressed by Enter from a field; it needs a deliberate
         // press.
         save.setDestructive(true);
       }, 0, true},
      {"field with its own Enter", [](AppDialog&, AppTextField& first, AppTextField&, AppButton&) {
         // The handler only sets a helper text, so nothing in it stops the save. That the field
         // has a listener for its own Enter is enough to keep the key from the confirmation.
         QObject::connect(&first, &AppTextField::submitted, &first, [&first] { first.setHelperText(QStringLiteral("بحث")); });
       }, 0, true},
      {"field whose Enter moves to the next", [](AppDialog&, AppTextField& first, AppTextField& second, AppButton&) {
         // The focus leaves the first field, so the second Enter below is not sent; the first
         // alone has to leave save unpressed.
         QObject::connect(&first, &AppTextField::submitted, &first, [&second] { second.lineEdit()->setFocus(); });
       }, 0, true},
  };
  for (const EnterCase& c : cases) {
    QWidget window;
    window.resize(1024, 768);
    window.show();
    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    auto* first = new AppTextField(QStringLiteral("first"), QStringLiteral("اسم المتجر"), form);
    auto* second = new AppTextField(QStringLiteral("second"), QStringLiteral("العنوان"), form);
    column->addWidget(first);
    column->addWidget(second);
    auto* dialog = new AppDialog(QStringLiteral("تعديل"), form, AppDialogSize::sm, &window);
    auto* save = new AppButton(QStringLiteral("حفظ"), ButtonKind::filled);
    auto* cancel = new AppButton(QStringLiteral("إلغاء"), ButtonKind::outlined);
    int saves = 0;
    // Counted from the clicked signal and not from the pressed handler, because the busy case
    // replaces that handler and would lose the count.
    QObject::connect(save, &QAbstractButton::clicked, dialog, [&saves] { ++saves; });
    save->setOnPressed([dialog] { dialog->closeWith(true); });
    cancel->setOnPressed([dialog] { dialog->dismiss(); });
    dialog->setActions({save, cancel});
    c.arrange(*dialog, *first, *second, *save);
    std::optional<std::optional<QVariant>> closed;
    dialog->openModal(false, [&](std::optional<QVariant> v) { closed = v; });
    // Opening the dialog puts the focus in its first field without help from the test; the keys
    // are sent only once it is there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == first->lineEdit(); })) << c.name;
    QTest::keyClick(first->lineEdit(), Qt::Key_Return);
    // Enter again where it was typed, the keypad's this time, while the first press is at work.
    if (dialog->isVisible() && QApplication::focusWidget() == first->lineEdit()) {
      QTest::keyClick(first->lineEdit(), Qt::Key_Enter, Qt::KeypadModifier);
    }
    QApplication::processEvents();
    EXPECT_EQ(saves, c.saves) << c.name;
    // A plain field saves once and closes with true. The busy case also counts one save, since the
    // second Enter meets a disabled button, but its dialog stays open.
    EXPECT_EQ(!closed.has_value(), c.dialogOpen) << c.name;
    if (closed) {
      EXPECT_EQ(*closed, std::optional<QVariant>(true)) << c.name;
    }
    AppDialog::closeAll();
    // The dialog is deleted here, after closing, so that it goes before the window it was opened
    // over.
    delete dialog;
  }
}

TEST(AppDialog, EnterInAMultiLineFieldOrADialogWithOneActionConfirmsNothing) {
  QWidget window;
  window.resize(1024, 768);
  window.show();
  // A note of several lines: Enter starts a new line.
  auto* form = new QWidget;
  auto* column = new QVBoxLayout(form);
  auto* note = new AppTextArea(QStringLiteral("note"), QStringLiteral("ملاحظات"), 3, form);
  column->addWidget(note);
  AppDialog withNote(QStringLiteral("ملاحظة"), form, AppDialogSize::sm, &window);
  auto* save = new AppButton(QStringLiteral("حفظ"), ButtonKind::filled);
  int saves = 0;
  save->setOnPressed([&saves] { ++saves; });
  // Two actions, so there is a confirmation Enter could press; the zero saves below then come from
  // the multi-line field keeping the key.
  withNote.setActions({save, new AppButton(QStringLiteral("إلغاء"), ButtonKind::outlined)});
  withNote.openModal(false);
  note->textEdit()->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == note->textEdit(); }));
  QTest::keyClicks(note->textEdit(), QStringLiteral("a"));
  QTest::keyClick(note->textEdit(), Qt::Key_Return);
  QTest::keyClicks(note->textEdit(), QStringLiteral("b"));
  // The newline between the letters shows that Return reached the editor instead of being dropped.
  EXPECT_EQ(note->text(), QStringLiteral("a\nb"));
  EXPECT_EQ(saves, 0);
  withNote.dismiss();

  // Its only action closes it ("إغلاق"), which is no confirmation of what was typed.
  auto* field = new AppTextField(QStringLiteral("category"), QStringLiteral("اسم الفئة"));
  AppDialog single(QStringLiteral("الفئات"), field, AppDialogSize::sm, &window);
  auto* close = new AppButton(QStringLiteral("إغلاق"), ButtonKind::filled);
  close->setOnPressed([&single] { single.closeWith(true); });
  single.setActions({close});
  // A lone action is not offered as the one Enter presses, even though it is a filled button, so
  // the dialog is still visible after Return.
  EXPECT_EQ(single.enterAction(), nullptr);
  single.openModal(false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == field->lineEdit(); }));
  QTest::keyClick(field->lineEdit(), Qt::Key_Return);
  EXPECT_TRUE(single.isVisible());
  single.dismiss();
}

// A paragraph that only just fits on one line at the dialog's own width, and so takes two at the
// width its content gets inside the dialog's border: the dialog is as tall as the two lines.
TEST(AppDialog, ADialogIsAsTallAsItsTextAtTheWidthTheTextGets) {
  const int lineHeight = AppTextStyles::body().lineHeightPixels();
  // 20 on each side. The dialog's border takes a little more, and that small difference is what
  // this test is about.
  const int contentWidth = dialogWidth(AppDialogSize::sm) - 40;  // less the content's margins
  auto* paragraph = new AppText(QString(), AppTextStyles::body());
  paragraph->setMaxLines(0);
  QString found;
  // Searches for a text instead of fixing one, because widths depend on the installed font. The
  // word count makes coarse steps, and zero to eleven narrow tail letters make fine ones, until a
  // line ends within the last two pixels.
  for (int words = 4; words < 30 && found.isEmpty(); ++words) {
    for (const QChar tail : {QChar(u'ا'), QChar(u'.'), QChar(u'ر')}) {
      for (int n = 0; n < 12 && found.isEmpty(); ++n) {
        QString text;
        for (int i = 0; i < words; ++i) text += QStringLiteral("نسخة ");
        text += QString(n, tail);
        paragraph->setText(text);
        // One line at the full content width but two when it is 2 pixels narrower, one for each
        // side of the border. A dialog that measured its text at the wider width would be one line
        // too short.
        if (paragraph->heightForWidth(contentWidth) == lineHeight && paragraph->heightForWidth(contentWidth - 2) == 2 * lineHeight) {
          found = text;
        }
      }
    }
  }
  ASSERT_FALSE(found.isEmpty()) << "no text ends within the dialog's border";
  for (const int windowWidth : {1366, 1024}) {
    QWidget window;
    window.resize(windowWidth, 768);
    window.show();
    auto* text = new AppText(found, AppTextStyles::body());
    text->setMaxLines(0);
    AppDialog dialog(QStringLiteral("تمت الاستعادة"), text, AppDialogSize::sm, &window);
    auto* ok = new AppButton(QStringLiteral("حسنًا"), ButtonKind::filled);
    dialog.setActions({ok});
    dialog.openModal(false);
    auto* scroll = dialog.findChild<QScrollArea*>(QStringLiteral("app-dialog-scroll"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.isVisible() && text->height() > 0; })) << windowWidth;
    // Several passes, because a wrapped text's height can change the dialog's layout, which then
    // posts further layout events.
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(text->height(), 2 * lineHeight) << windowWidth;
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible()) << windowWidth;
    // Measures the content again at the width it was really given: the height it needs has to fit
    // the visible area, so nothing is cut off or left to scroll.
    EXPECT_LE(scroll->widget()->heightForWidth(scroll->viewport()->width()), scroll->viewport()->height()) << windowWidth;
    dialog.dismiss();
  }
}

}  // namespace
}  // namespace orvanta
