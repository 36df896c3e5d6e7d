#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/widgets/app_button.h"
#include "core/widgets/dense_list.h"
#include "core/widgets/dense_list_view.h"
#include "core/widgets/status_badge.h"
#include "support/screenshot.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

namespace orvanta {
namespace {

using testing::saveScreenshot;
using testing::showAndSettle;

// A list of `count` rows built on demand, each tappable with a delete button.
struct Rows {
  DenseListModel model;
  std::vector<QString> titles;
  int taps = 0;
  QString lastTapped;

  explicit Rows(int count) {
    for (int i = 0; i < count; ++i) titles.push_back(QStringLiteral("عميل رقم %1").arg(i));
    model.setUniformRowHeights(true);
    reset();
  }
  void reset() {
    model.setSource(static_cast<int>(titles.size()), [this](int i) {
      DenseListRow row;
      row.id = QString::number(i);
      row.key = QStringLiteral("customer-row-");
      row.title = titles[static_cast<size_t>(i)];
      row.titleKey = QStringLiteral("customer-name-");
      row.statusColor = AppColors::success;
      row.tappable = true;
      row.onTap = [this, i] {
        ++taps;
        lastTapped = QString::number(i);
      };
      row.actions.push_back(ListPart::button(QStringLiteral("customer-delete-"), AppIcons::close, QStringLiteral("حذف")));
      return row;
    });
  }
};

std::unique_ptr<DenseListView> shownView(DenseListModel* model, QSize size = QSize(480, 320),
                                         DenseListView::Sizing sizing = DenseListView::Sizing::fill) {
  auto view = std::make_unique<DenseListView>(sizing);
  view->setLayoutDirection(Qt::RightToLeft);
  view->setModel(model);
  showAndSettle(view.get(), size);
  EXPECT_TRUE(QTest::qWaitFor([&] { return view->paintedRows().first >= 0; }));
  return view;
}

TEST(DenseListView, PaintsAndBuildsOnlyTheRowsInViewOfALongList) {
  Rows rows(50'000);
  auto view = shownView(&rows.model);
  const auto [first, lastPainted] = view->paintedRows();
  const int last = lastPainted;  // a lambda below reads it: Clang takes no structured binding into a lambda
  EXPECT_EQ(first, 0);
  EXPECT_LT(last, 12);
  // One row measured for the whole list, and the rows drawn.
  EXPECT_LT(view->rowBuilds(), 20);
  EXPECT_EQ(view->contentHeight(), 50'000 * (view->rowRect(0).height() + 1) - 1);

  const qint64 before = view->rowBuilds();
  view->verticalScrollBar()->setValue(view->verticalScrollBar()->pageStep());
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->paintedRows().first > last - 2; }));
  EXPECT_LT(view->paintedRows().second - view->paintedRows().first, 12);
  EXPECT_LT(view->rowBuilds() - before, 20);

  view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->paintedRows().second == 49'999; }));
}

TEST(DenseListView, ATapAndTheKeyboardRunTheRowAndItsButton) {
  Rows rows(30);
  auto view = shownView(&rows.model);
  std::vector<std::pair<QString, QString>> parts;
  QObject::connect(view.get(), &DenseListView::partActivated, view.get(),
                   [&](int, const QString& id, const QString& key) { parts.emplace_back(id, key); });

  // A click on the row, away from its button, taps it; a click on the button runs the button only.
  const QRect second = view->rowRect(2);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(second.center().x(), second.center().y()));
  EXPECT_EQ(rows.taps, 1);
  EXPECT_EQ(rows.lastTapped, "2");
  ASSERT_TRUE(view->clickPart(QStringLiteral("customer-delete-3")));
  EXPECT_EQ(rows.taps, 1);
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[0], std::make_pair(QStringLiteral("3"), QStringLiteral("customer-delete-")));
  // A press that leaves the row before its release taps nothing.
  QTest::mousePress(view->viewport(), Qt::LeftButton, {}, view->rowRect(1).center());
  QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, view->rowRect(5).center());
  EXPECT_EQ(rows.taps, 1);

  // Tab walks row, button, next row; Down moves between rows; Return and Space run what has focus.
  view->setCurrentRow(0);
  view->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->hasFocus(); }));
  QTest::keyClick(view.get(), Qt::Key_Down);
  QTest::keyClick(view.get(), Qt::Key_Down);
  EXPECT_EQ(view->currentRow(), 2);
  QTest::keyClick(view.get(), Qt::Key_Return);
  EXPECT_EQ(rows.taps, 2);
  EXPECT_EQ(rows.lastTapped, "2");
  QTest::keyClick(view.get(), Qt::Key_Tab);
  EXPECT_EQ(view->currentRow(), 2);
  EXPECT_EQ(view->currentPart(), 0);
  QTest::keyClick(view.get(), Qt::Key_Space);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[1].first, "2");
  QTest::keyClick(view.get(), Qt::Key_Tab);
  EXPECT_EQ(view->currentRow(), 3);
  EXPECT_EQ(view->currentPart(), -1);
  QTest::keyClick(view.get(), Qt::Key_Backtab);
  EXPECT_EQ(view->currentRow(), 2);
  EXPECT_EQ(view->currentPart(), 0);
  // End goes to the last row and scrolls it into view.
  QTest::keyClick(view.get(), Qt::Key_End);
  EXPECT_EQ(view->currentRow(), 29);
  EXPECT_TRUE(view->viewport()->rect().contains(view->rowRect(29)));
}

// What a piece of the view at `rect` and a widget look like, each drawn on white.
QImage drawnOnWhite(QWidget* widget, const QRect& rect) {
  QImage image(rect.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  widget->render(&image, QPoint(), QRegion(rect));
  return image;
}

TEST(DenseListView, ATextButtonIsReachedByMouseAndKeyboardAndDrawnAsTheKitsTextButton) {
  DenseListModel model;
  std::vector<QString> pressed;
  std::vector<DenseListRow> rows(3);
  for (int i = 0; i < 3; ++i) {
    rows[i].id = QString::number(i);
    rows[i].key = QStringLiteral("entry-");
    rows[i].title = QStringLiteral("جلسة %1").arg(i);
    ListPart fix = ListPart::textButton(QStringLiteral("entry-fix-"), QStringLiteral("تصحيح التسوية"));
    fix.enabled = i != 1;
    fix.onActivate = [&pressed, i] { pressed.push_back(QString::number(i)); };
    rows[i].actions.push_back(std::move(fix));
  }
  model.setRows(rows);
  auto view = shownView(&model);

  const std::optional<DenseListView::PartHit> hit = view->findPart(QStringLiteral("entry-fix-0"));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->kind, ListPartKind::textButton);
  EXPECT_EQ(hit->text, QStringLiteral("تصحيح التسوية"));
  AppButton widget(QStringLiteral("تصحيح التسوية"), ButtonKind::text);
  widget.setLayoutDirection(Qt::RightToLeft);
  EXPECT_EQ(hit->rect.size(), widget.sizeHint());
  // A click on it runs it, a disabled one runs nothing, and a click beside it is no press.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, hit->rect.center());
  ASSERT_TRUE(view->clickPart(QStringLiteral("entry-fix-1")));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->rowRect(2).center());
  EXPECT_EQ(pressed, std::vector<QString>{"0"});

  // Tab reaches it and passes over the disabled one; Return and Space press it.
  view->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->hasFocus(); }));
  EXPECT_EQ(view->currentRow(), 0);
  EXPECT_EQ(view->currentPart(), 0);
  QTest::keyClick(view.get(), Qt::Key_Tab);
  EXPECT_EQ(view->currentRow(), 2);
  QTest::keyClick(view.get(), Qt::Key_Return);
  QTest::keyClick(view.get(), Qt::Key_Backtab);
  QTest::keyClick(view.get(), Qt::Key_Space);
  EXPECT_EQ(pressed, (std::vector<QString>{"0", "2", "0"}));

  // Drawn as the widget is, at rest and disabled; the focused one carries the accent ring.
  widget.resize(widget.sizeHint());
  const auto drawn = [&](const QString& key) { return drawnOnWhite(view->viewport(), view->findPart(key)->rect); };
  EXPECT_EQ(view->currentRow(), 0);
  const QImage focused = drawn(QStringLiteral("entry-fix-0"));
  EXPECT_EQ(focused.pixelColor(focused.width() / 2, 0), AppColors::accent);
  EXPECT_EQ(drawn(QStringLiteral("entry-fix-2")), drawnOnWhite(&widget, widget.rect()));
  widget.setEnabled(false);
  EXPECT_EQ(drawn(QStringLiteral("entry-fix-1")), drawnOnWhite(&widget, widget.rect()));
}

TEST(DenseListView, ACheckBoxToggledRedrawsItsOwnRowOnly) {
  DenseListModel model;
  std::vector<bool> picked(200, false);
  const auto rowOf = [&](int i) {
    DenseListRow row;
    row.id = QString::number(i);
    row.title = QStringLiteral("منتج %1").arg(i);
    row.leading.push_back(ListPart::check(QStringLiteral("pick-"), {}, picked[static_cast<size_t>(i)]));
    return row;
  };
  model.setSource(200, rowOf);
  auto view = shownView(&model);
  QObject::connect(view.get(), &DenseListView::partActivated, view.get(), [&](int row, const QString&, const QString&) {
    picked[static_cast<size_t>(row)] = !picked[static_cast<size_t>(row)];
    model.rowsChanged({row});
  });
  const qint64 before = view->rowBuilds();
  ASSERT_TRUE(view->clickPart(QStringLiteral("pick-4")));
  EXPECT_TRUE(picked[4]);
  EXPECT_TRUE(view->findPart(QStringLiteral("pick-4"))->checked);
  EXPECT_FALSE(view->findPart(QStringLiteral("pick-5"))->checked);
  // The change rebuilt the changed row, not the list (the look-ups above build the rows they read).
  EXPECT_EQ(view->paintedRows().first, 0);
  EXPECT_LE(view->rowBuilds() - before, 3 + 6);
  // The keyboard reaches the box too.
  view->setFocus(Qt::TabFocusReason);
  view->setCurrentRow(7);
  EXPECT_EQ(view->currentPart(), 0);
  QTest::keyClick(view.get(), Qt::Key_Space);
  EXPECT_TRUE(picked[7]);
}

TEST(DenseListView, ARowUpdateRedrawsThatRowAndKeepsTheScrollAndTheCurrentRow) {
  Rows rows(1000);
  auto view = shownView(&rows.model);
  view->verticalScrollBar()->setValue(3000);
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->paintedRows().first > 0; }));
  view->setCurrentRow(view->rowAt(QPoint(10, 10)));
  const int current = view->currentRow();
  ASSERT_GT(current, 0);
  const int scrolled = view->verticalScrollBar()->value();
  rows.titles[static_cast<size_t>(current)] = QStringLiteral("اسم جديد");
  const qint64 before = view->rowBuilds();
  rows.model.rowsChanged({current});
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->rowBuilds() > before; }));
  EXPECT_EQ(view->findPart(current, QStringLiteral("customer-name-") + QString::number(current))->text, "اسم جديد");
  EXPECT_EQ(view->verticalScrollBar()->value(), scrolled);
  EXPECT_EQ(view->currentRow(), current);
  EXPECT_LE(view->rowBuilds() - before, 2);
}

// Rows whose subtitle (a phone) is kept whole, as the suppliers' list has them.
std::vector<DenseListRow> phoneRows() {
  std::vector<DenseListRow> rows;
  for (const char* name : {"مورد", "مورد آخر للمشروبات"}) {
    DenseListRow row;
    row.id = QString::fromUtf8(name);
    row.title = QString::fromUtf8(name);
    row.subtitle = QStringLiteral("هاتف: 01012345678 · ملاحظات التوريد الأسبوعي");
    row.subtitleKey = QStringLiteral("subtitle-");
    row.titleKey = QStringLiteral("title-");
    row.subtitlePlacement = DenseListRow::Subtitle::keepWhole;
    row.subtitleMaxLines = 2;
    row.titleWidth = 120;
    row.trailing.push_back(ListPart::figure(QStringLiteral("owed-"), QStringLiteral("1,250.00 ج.م"), AppTextStyles::bodyStrong()));
    rows.push_back(row);
  }
  return rows;
}

TEST(DenseListView, ASubtitleKeptWholeGoesUnderEveryTitleWhereOneDoesNotFitBeside) {
  DenseListModel model;
  model.setRows(phoneRows());
  auto view = shownView(&model, QSize(900, 300));
  EXPECT_FALSE(view->subtitlesUnder());
  const auto title = view->findPart(QStringLiteral("title-مورد"));
  const auto subtitle = view->findPart(QStringLiteral("subtitle-مورد"));
  ASSERT_TRUE(title && subtitle);
  EXPECT_FALSE(subtitle->elided);
  // Beside: the subtitle starts left of the title's box (right to left).
  EXPECT_LT(subtitle->rect.right(), title->rect.left());

  showAndSettle(view.get(), QSize(300, 300));
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->subtitlesUnder(); }));
  for (const char* name : {"مورد", "مورد آخر للمشروبات"}) {
    const auto t = view->findPart(QStringLiteral("title-") + QString::fromUtf8(name));
    const auto s = view->findPart(QStringLiteral("subtitle-") + QString::fromUtf8(name));
    ASSERT_TRUE(t && s) << name;
    EXPECT_GE(s->rect.top(), t->rect.bottom()) << name;
    EXPECT_FALSE(s->elided) << name;
    EXPECT_TRUE(view->rowRect(s->row).contains(s->rect)) << name;
  }
  saveScreenshot(view.get(), "dense_list_view_subtitles_under", QSize(300, 300));
}

TEST(DenseListView, AViewNotYetShownLaysNothingOutUntilItIsShownAtItsWidth) {
  // A screen that rebuilds its picker over a whole catalogue hands the new view its rows before
  // the view has a width: measuring them then would shape every wrapping text at a stand-in width.
  std::vector<DenseListRow> many;
  for (int i = 0; i < 3000; ++i) {
    DenseListRow row = phoneRows()[static_cast<size_t>(i % 2)];
    row.id = QString::number(i);
    many.push_back(row);
  }
  DenseListModel model;
  model.setRows(std::move(many));
  QWidget window;
  showAndSettle(&window, QSize(900, 300));
  // Made inside a shown window, as a rebuilt page makes it: hidden until shown, and focused.
  auto* view = new DenseListView(DenseListView::Sizing::fill, &window);
  view->setLayoutDirection(Qt::RightToLeft);
  view->setModel(&model);
  view->setFocus();
  QApplication::processEvents();
  EXPECT_LE(view->rowBuilds(), 20);  // the first rows, asked whether the list takes the focus

  view->setGeometry(0, 0, 900, 300);
  view->show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->paintedRows().first == 0; }));
  EXPECT_GT(view->verticalScrollBar()->maximum(), 0);
  EXPECT_FALSE(view->subtitlesUnder());
}

TEST(DenseListView, ThePanelShowsItsEmptyStateAndShrinkWrapsUpToItsBound) {
  DenseListModel model;
  DenseListPanel panel(QStringLiteral("المشتريات"), nullptr, DenseListPanel::Sizing::shrinkWrap);
  panel.setLayoutDirection(Qt::RightToLeft);
  DenseListView* view = panel.setModel(&model);
  showAndSettle(&panel, QSize(480, 700));
  EXPECT_FALSE(view->isVisible());
  EXPECT_TRUE(panel.emptyStateWidget()->isVisible());
  EXPECT_FALSE(panel.headerLineVisible());

  Rows few(3);
  view->setModel(nullptr);
  view = panel.setModel(&few.model);
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->isVisible(); }));
  EXPECT_FALSE(panel.emptyStateWidget()->isVisible());
  EXPECT_TRUE(panel.headerLineVisible());
  EXPECT_EQ(view->heightForWidth(400), view->contentHeight());
  EXPECT_EQ(view->heightForWidth(400), 3 * view->rowRect(0).height() + 2);

  // A long history stays bounded and scrolls inside.
  Rows many(5000);
  view = panel.setModel(&many.model);
  view->setMaximumListHeight(400);
  EXPECT_EQ(view->heightForWidth(400), 400);
  EXPECT_EQ(panel.rowCount(), 5000);
}

TEST(DenseListViewScreenshot, PaintsTheDenseRowsLook) {
  QWidget page;
  page.setLayoutDirection(Qt::RightToLeft);
  auto* column = new QVBoxLayout(&page);
  // The same rows as widgets and painted, one over the other, for a person to compare.
  auto* widgets = new DenseListPanel(QStringLiteral("الأجهزة"), nullptr, DenseListPanel::Sizing::shrinkWrap);
  widgets->setRows({new DenseRow({.title = QStringLiteral("بلايستيشن ٥ - ١"), .subtitle = QStringLiteral("جلسة جارية منذ ٠١:٢٥:١٠"),
                                  .statusColor = AppColors::success,
                                  .trailing = new StatusBadge(QStringLiteral("مشغول"), StatusTone::warning)}),
                    new DenseRow({.title = QStringLiteral("طاولة بلياردو"), .subtitle = QStringLiteral("متاحة"),
                                  .statusColor = AppColors::textMuted})});
  column->addWidget(widgets);
  DenseListModel model;
  std::vector<DenseListRow> rows(2);
  rows[0].title = QStringLiteral("بلايستيشن ٥ - ١");
  rows[0].subtitle = QStringLiteral("جلسة جارية منذ ٠١:٢٥:١٠");
  rows[0].statusColor = AppColors::success;
  rows[0].trailing.push_back(ListPart::badge({}, QStringLiteral("مشغول"), StatusTone::warning));
  rows[1].title = QStringLiteral("طاولة بلياردو");
  rows[1].subtitle = QStringLiteral("متاحة");
  rows[1].statusColor = AppColors::textMuted;
  model.setRows(rows);
  auto* painted = new DenseListPanel(QStringLiteral("الأجهزة"), nullptr, DenseListPanel::Sizing::shrinkWrap);
  painted->setModel(&model);
  column->addWidget(painted);
  column->addStretch(1);
  saveScreenshot(&page, "dense_list_view_beside_widgets", QSize(520, 320));
  // Both lists are as tall as each other.
  EXPECT_EQ(widgets->height(), painted->height());
}

}  // namespace
}  // namespace orvanta
