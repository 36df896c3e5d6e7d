/*
 * Checks the list, status and feedback widgets by building them with sample Arabic texts and
 * reading back geometry, visibility, elision and colours. Where widths or positions are read, the
 * widget is first laid out at a fixed size through showAndSettle or saveScreenshot. Changes that
 * may settle after a resize are awaited with QTRY_VERIFY, while those expected from a setter
 * itself are checked straight after the call. The closing test places several of these widgets on
 * one right-to-left page and checks the saved picture together with the placement.
 */
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text.h"
#include "core/widgets/dense_list.h"
#include "core/widgets/feedback.h"
#include "core/widgets/stat_strip.h"
#include "core/widgets/status_badge.h"
#include "support/screenshot.h"

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QImage>
#include <QTest>
#include <QVBoxLayout>

namespace orvanta {
namespace {

using testing::saveScreenshot;
using testing::showAndSettle;

// Labels count from 1 while value and caption stay the same, so the cells differ only by label and
// none is wider for its figures. A count of 0 gives an empty list.
QList<StatStripItem> items(int count) {
  QList<StatStripItem> list;
  for (int i = 0; i < count; ++i) list.append({QStringLiteral("المؤشر %1").arg(i + 1), QStringLiteral("١٬٢٥٠٫٠٠"), QStringLiteral("ج.م")});
  return list;
}

TEST(StatStrip, WrapsIntoRowsOfMaxPerRow) {
  struct Case {
    int count;
    std::optional<int> maxPerRow;
    std::vector<int> rows;
    bool scrolls;
  };
  // A strip wraps once the count passes the limit: 5 items at 2 per row give rows of 2, 2 and 1
  // and no sideways scrolling. With 3 items at a limit of 3 or 5 there is nothing to wrap, so they
  // stay in one scrolling row. A limit of 0 behaves like no limit at all.
  for (const Case& c : {Case{5, 2, {2, 2, 1}, false}, Case{3, 3, {3}, true}, Case{3, 5, {3}, true},
                        Case{4, 0, {4}, true}, Case{4, std::nullopt, {4}, true}}) {
    StatStrip strip(items(c.count), c.maxPerRow);
    std::vector<int> rows;
    // Collecting the row lengths into one vector lets a single comparison cover both the number of
    // rows and the cells in each.
    for (int r = 0; r < strip.rowCount(); ++r) rows.push_back(strip.cellCountInRow(r));
    // An absent limit is printed as -1, which keeps it apart from the case whose limit is 0.
    EXPECT_EQ(rows, c.rows) << c.count << "/" << c.maxPerRow.value_or(-1);
    EXPECT_EQ(strip.scrollsSideways(), c.scrolls);
  }
}

TEST(StatStrip, LastRowCellsShareTheFullWidth) {
  StatStrip strip(items(5), 2);
  // Besides saving a picture, this is the only call in the test that gives the strip a size, so it
  // has to come before the widths are read.
  saveScreenshot(&strip, QStringLiteral("stat_strip_wrapped"), QSize(600, 220));
  const QWidget* lone = strip.cells().last();
  // Five items at two per row leave the fifth alone. It must take nearly all of the 600 units,
  // while the first cell shares its row and stays near 300. The margins of 40 and 20 leave room
  // for spacing.
  EXPECT_GT(lone->width(), 560);
  EXPECT_LT(strip.cells().first()->width(), 320);
}

// A caption that does not fit beside its value goes under it, so neither is cut; with room it
// comes back beside the value.
TEST(StatStrip, ACaptionThatDoesNotFitBesideItsValueGoesUnderIt) {
  StatStrip strip({{QStringLiteral("صافي الربح"), QStringLiteral("-١٬٠٦٩٫٤٥ ج.م"), QStringLiteral("تدفق -٢٥٬٣٠٠٫٠٠ ج.م")},
                   {QStringLiteral("الإيرادات"), QStringLiteral("١٢٬٠٠٠٫٠٠ ج.م")}},
                  2);
  // Only the first item has a caption, so there is a single caption label to find. These pointers
  // are kept through the resizes below, which therefore have to move the labels rather than
  // rebuild them.
  auto* value = strip.findChild<AppText*>(QStringLiteral("stat-value"));
  auto* caption = strip.findChild<AppText*>(QStringLiteral("stat-caption"));
  ASSERT_TRUE(value && caption);
  showAndSettle(&strip, QSize(1300, 100));
  // Beside means that the two overlap vertically: the caption starts above the value's bottom
  // edge. The arrangement may change a turn of the event loop after the resize, so it is awaited.
  QTRY_VERIFY(caption->geometry().top() < value->geometry().bottom());
  saveScreenshot(&strip, QStringLiteral("stat_strip_caption_narrow"), QSize(420, 130));
  // QRect::bottom() is the last row inside the rectangle, so a caption directly under the value
  // starts at bottom() + 1 and passes.
  QTRY_VERIFY(caption->geometry().top() >= value->geometry().bottom());
  EXPECT_FALSE(caption->isElided());
  EXPECT_TRUE(value->toolTip().isEmpty());
  // Widening again proves that the stacked arrangement is worked out from the present width and
  // does not stick once chosen.
  strip.resize(1300, strip.height());
  QTRY_VERIFY(caption->geometry().top() < value->geometry().bottom());
}

// Five figures across a wide page, one with a caption that only just fits beside its value: the
// caption is drawn whole, beside the value or under it, never cut.
TEST(StatStrip, ACaptionThatOnlyJustFitsIsNotCut) {
  StatStrip strip({{QStringLiteral("صافي الربح"), QStringLiteral("١٢٬٥٠٠٫٠٠ ج.م"), QStringLiteral("تدفق ٠٫٠٠ ج.م")},
                   {QStringLiteral("الإيرادات"), QStringLiteral("١٢٬٥٠٠٫٠٠ ج.م")},
                   {QStringLiteral("المصروفات"), QStringLiteral("٠٫٠٠ ج.م")},
                   {QStringLiteral("إجمالي المخزون المقيّم"), QStringLiteral("٤٬٨٠٠٫٠٠ ج.م"), QStringLiteral("تقييم المخزون غير مكتمل")},
                   {QStringLiteral("ضريبة مستحقة"), QStringLiteral("٠٫٠٠ ج.م")}});
  const QList<AppText*> captions = strip.findChildren<AppText*>(QStringLiteral("stat-caption"));
  // Two of the five items carry captions. Fixing the number also keeps the loop below from passing
  // with nothing to check.
  ASSERT_EQ(captions.size(), 2);
  // The widths shrink in small steps so that the longer caption is tried on both sides of the
  // point where it stops fitting. One width alone could miss the narrow range in which it only
  // just fits.
  for (const int width : {1366, 1334, 1300, 1250, 1200}) {
    showAndSettle(&strip, QSize(width, 100));
    for (AppText* caption : captions) {
      EXPECT_FALSE(caption->isElided()) << caption->text().toStdString() << " at " << width;
    }
  }
}

TEST(StatStrip, TenItemsScrollAtFourteenHundredUnits) {
  StatStrip strip(items(10));
  showAndSettle(&strip, QSize(602, 90));
  // Ten items come to 140 units each. The strip is shown at 602, so the cells keep their width and
  // the content runs past the view instead of being squeezed into it.
  EXPECT_EQ(strip.contentWidth(), 1400);
}

TEST(DenseListPanel, EmptyWithoutTitleShowsOnlyTheDefaultEmptyState) {
  DenseListPanel panel;
  showAndSettle(&panel, QSize(400, 200));
  EXPECT_FALSE(panel.hasHeader());
  EXPECT_FALSE(panel.headerLineVisible());
  // The accessor is not typed as EmptyState, so the cast also tells whether the panel holds its
  // default state. It yields null for another kind of widget, and the assertion stops the test
  // before the pointer is used.
  auto* empty = qobject_cast<EmptyState*>(panel.emptyStateWidget());
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->messageText()->text(), QStringLiteral("لا توجد بيانات"));
  EXPECT_TRUE(empty->isVisible());
}

TEST(DenseListPanel, HeaderLineOnlyWithRows) {
  DenseListPanel panel(QStringLiteral("آخر المبيعات"));
  showAndSettle(&panel, QSize(400, 300));
  EXPECT_TRUE(panel.hasHeader());
  EXPECT_FALSE(panel.headerLineVisible());
  // No events are processed between this call and the checks, so setRows itself has to show the
  // header line and hide the empty state.
  panel.setRows({new DenseRow({.title = QStringLiteral("فاتورة ١")}), new DenseRow({.title = QStringLiteral("فاتورة ٢")})});
  EXPECT_TRUE(panel.headerLineVisible());
  EXPECT_FALSE(panel.emptyStateWidget()->isVisible());
}

// A panel given its own empty state and then rows shows only the rows: the default empty state it
// replaced goes out of sight at once, not when it is freed.
TEST(DenseListPanel, AReplacedEmptyStateLeavesNothingOverTheRows) {
  DenseListPanel panel(QStringLiteral("سجل الولاء"), nullptr, DenseListPanel::Sizing::shrinkWrap);
  showAndSettle(&panel, QSize(400, 300));
  panel.setEmptyState(new EmptyState(AppIcons::inbox, QStringLiteral("لا توجد حركات ولاء")));
  panel.setRows({new DenseRow({.title = QStringLiteral("اكتساب")})});
  // findChildren also returns a replaced state that is still waiting to be deleted. The loop
  // therefore covers the default state, if it is still a child, as well as the custom one that the
  // rows have put out of sight.
  for (const EmptyState* empty : panel.findChildren<EmptyState*>()) {
    EXPECT_FALSE(empty->isVisible()) << empty->messageText()->text().toStdString();
  }
}

TEST(DenseListPanel, ShrinkWrapIsAsTallAsItsRowsAndEmptyGetsAMinimum) {
  DenseListPanel panel({}, nullptr, DenseListPanel::Sizing::shrinkWrap);
  // The hint is read before the panel is shown or has rows: a panel that shrinks to its content
  // still asks for at least 96 when empty, so its message has room.
  EXPECT_GE(panel.sizeHint().height(), 96);
  QList<QWidget*> rows;
  for (int i = 0; i < 3; ++i) rows << new DenseRow({.title = QStringLiteral("صف %1").arg(i)});
  panel.setRows(rows);
  showAndSettle(&panel, QSize(400, panel.sizeHint().height()));
  // Three rows have to ask for less than 180 in all, under 60 each, which shows that the height
  // follows the rows and leaves no large spare area.
  EXPECT_LT(panel.sizeHint().height(), 3 * 60);
}

TEST(DenseRow, ASubtitleFixesTheTitleWidth) {
  DenseRow row({.title = QStringLiteral("اسم منتج طويل جداً يتجاوز العرض المحدد للعنوان"), .subtitle = QStringLiteral("التفاصيل")});
  showAndSettle(&row, QSize(400, 40));
  // No titleWidth is given here, so 120 is what a row with a subtitle falls back to. The long
  // title is cut at that width although the row is 400 wide.
  EXPECT_EQ(row.titleText()->width(), 120);
  EXPECT_TRUE(row.titleText()->isElided());
  int taps = 0;
  // The callback captures the counter by reference, so the counter is declared before the row and
  // outlives it.
  DenseRow tappable({.title = QStringLiteral("قابل للنقر"), .statusColor = AppColors::success, .onTap = [&] { ++taps; }});
  showAndSettle(&tappable, QSize(300, 40));
  QTest::mouseClick(&tappable, Qt::LeftButton);
  EXPECT_EQ(taps, 1);
}

// A subtitle kept whole (a phone) sits beside its title while both fit there, and goes under the
// title, whole, across the row where they do not; the rows of one list are arranged alike.
TEST(DenseListPanel, ASubtitleKeptWholeGoesUnderItsTitleWhereItDoesNotFitBeside) {
  // U+2066 and U+2069 isolate the number as left-to-right text, which keeps the plus sign in front
  // of it inside a right-to-left row. U+00A0 is a no-break space, so the groups of digits cannot
  // be split over lines.
  const QString phone = QStringLiteral("\u2066+20\u00A0100\u00A0123\u00A04567\u2069");
  const auto row = [&](const QString& title) {
    return new DenseRow({.title = title, .subtitle = phone, .titleWidth = 120, .keepSubtitleWhole = true});
  };
  DenseListPanel panel(QString{});
  DenseRow* first = row(QStringLiteral("مورد"));
  DenseRow* second = row(QStringLiteral("مورد آخر"));
  panel.setRows({first, second});
  showAndSettle(&panel, QSize(600, 400));
  EXPECT_FALSE(first->isSubtitleUnder());
  EXPECT_FALSE(second->isSubtitleUnder());
  EXPECT_FALSE(first->subtitleText()->isElided());

  panel.resize(230, 400);
  // At 230 units the title's 120 and the whole number no longer fit side by side. Only the first
  // row is awaited; the second is checked at once because the rows of a list have to switch
  // together.
  QTRY_VERIFY(first->isSubtitleUnder());
  EXPECT_TRUE(second->isSubtitleUnder());
  for (DenseRow* r : {first, second}) {
    QTRY_VERIFY(!r->subtitleText()->isElided());
    // naturalWidth() is compared as a real number. Widening the integer width avoids dropping a
    // fraction that could hide a label slightly too narrow for its text.
    EXPECT_GE(qreal(r->subtitleText()->width()), r->subtitleText()->naturalWidth());
    EXPECT_GT(r->subtitleText()->y(), r->titleText()->y());
  }

  // Wide again, but one name too long for its width: every row puts its subtitle under.
  first = row(QStringLiteral("مورد"));
  second = row(QStringLiteral("شركة الأهرام للمشروبات والعصائر والمياه المعدنية"));
  // The earlier rows were handed to the panel, so both pointers are moved to new rows before this
  // call replaces the old ones.
  panel.setRows({first, second});
  panel.resize(600, 400);
  QTRY_VERIFY(second->isSubtitleUnder());
  // The first row's short name did fit beside its subtitle at 600 earlier. It goes under here only
  // because the other row in the list needs it.
  EXPECT_TRUE(first->isSubtitleUnder());
  // Under its subtitle the long name takes the row's width, cut there with its tooltip.
  QTRY_VERIFY(second->titleText()->width() > 120);
  // Fonts differ between machines, so both outcomes are allowed: the name is elided, or it has at
  // least the width it needs. What is ruled out is a name cut without being marked as elided.
  EXPECT_TRUE(second->titleText()->isElided() || second->titleText()->width() >= second->titleText()->naturalWidth());
}

TEST(StatusBadge, ToneColours) {
  // QColor holds alpha in 8 bits, so an opacity of 0.14 becomes 35.7 and rounds to 36. The
  // expectation rounds in the same way rather than comparing fractions.
  EXPECT_EQ(colorsOf(StatusTone::accent).background.alpha(), qRound(0.14 * 255));
  EXPECT_EQ(colorsOf(StatusTone::warning).text, AppColors::warningText);
  EXPECT_EQ(colorsOf(StatusTone::neutral).dot, AppColors::textMuted);
}

TEST(Feedback, RetryButtonsFollowOnRetry) {
  ErrorMessage withoutRetry(QStringLiteral("تعذر تحميل البيانات"));
  // This widget is never shown, so isVisible() would be false whatever its state. isVisibleTo()
  // asks whether the button would appear along with its parent.
  EXPECT_TRUE(withoutRetry.retryButton()->isVisibleTo(&withoutRetry));
  EXPECT_FALSE(withoutRetry.retryButton()->isEnabled());
  EXPECT_EQ(withoutRetry.retryButton()->text(), QStringLiteral("إعادة المحاولة"));
  int retries = 0;
  ErrorMessage withRetry(QStringLiteral("x"), [&] { ++retries; });
  showAndSettle(&withRetry);
  QTest::mouseClick(withRetry.retryButton(), Qt::LeftButton);
  EXPECT_EQ(retries, 1);
  CompactErrorMessage compact(QStringLiteral("تعذر الحفظ"));
  // The two messages differ without a callback: ErrorMessage keeps its button but disables it,
  // whereas the compact one has no button and returns null. An empty lambda still counts as a
  // callback.
  EXPECT_EQ(compact.retryButton(), nullptr);
  CompactErrorMessage compactWithRetry(QStringLiteral("تعذر الحفظ"), [] {});
  EXPECT_NE(compactWithRetry.retryButton(), nullptr);
}

TEST(ShimmerLoading, SweepsStopsClampedAndHonoursReducedMotion) {
  using Stops = std::array<qreal, 3>;
  // The three stops fit a band centred on the progress, reaching 0.3 to each side and clamped to
  // the range 0 to 1. At 1.0 that gives 0.7, 1.0 and 1.3, the last of which is held at 1.0.
  EXPECT_EQ(ShimmerLoading::stopsFor(0.0), (Stops{0.0, 0.0, 0.3}));
  EXPECT_EQ(ShimmerLoading::stopsFor(0.5), (Stops{0.2, 0.5, 0.8}));
  EXPECT_EQ(ShimmerLoading::stopsFor(1.0), (Stops{0.7, 1.0, 1.0}));
  ShimmerLoading running(new QWidget());
  EXPECT_TRUE(running.isAnimating());
  // The setting is static and so shared by the whole process. The second widget is created after
  // it changes, and so starts without animation.
  ShimmerLoading::setReducedMotion(true);
  ShimmerLoading still(new QWidget());
  EXPECT_FALSE(still.isAnimating());
  // Restored so that later tests in the same process animate again. The checks above use EXPECT,
  // which lets the test reach this line even when one fails.
  ShimmerLoading::setReducedMotion(false);
}

TEST(ListAndFeedbackScreenshot, RendersTheControlsTogether) {
  QWidget page;
  page.setLayoutDirection(Qt::RightToLeft);
  auto* column = new QVBoxLayout(&page);
  auto* badges = new QHBoxLayout();
  for (auto [tone, label] : std::vector<std::pair<StatusTone, QString>>{
           {StatusTone::neutral, "متوقف"}, {StatusTone::success, "نشط"}, {StatusTone::warning, "منخفض"},
           {StatusTone::error, "متأخر"}, {StatusTone::info, "محجوز"}, {StatusTone::accent, "مميز"}}) {
    badges->addWidget(new StatusBadge(label, tone, true));
  }
  badges->addStretch(1);
  // Until this call the badges have no parent. Adding the row to a layout installed on the page
  // makes them direct children of the page, which the search for direct children below relies on.
  column->addLayout(badges);
  auto* panel = new DenseListPanel(QStringLiteral("الأجهزة"), new StatusBadge(QStringLiteral("٣ أجهزة"), StatusTone::info),
                                   DenseListPanel::Sizing::shrinkWrap);
  panel->setRows({new DenseRow({.title = QStringLiteral("بلايستيشن ٥ - ١"), .subtitle = QStringLiteral("جلسة جارية منذ ٠١:٢٥:١٠"),
                                .statusColor = AppColors::success,
                                .trailing = new StatusBadge(QStringLiteral("مشغول"), StatusTone::warning)}),
                  new DenseRow({.title = QStringLiteral("طاولة بلياردو"), .subtitle = QStringLiteral("متاحة"), .statusColor = AppColors::textMuted}),
                  new DenseRow({.title = QStringLiteral("غرفة كبار الزوار"), .subtitle = QStringLiteral("محجوزة الساعة ٨ م"), .statusColor = AppColors::accent})});
  column->addWidget(panel);
  column->addWidget(new StatStrip({{QStringLiteral("مبيعات اليوم"), QStringLiteral("١٬٢٣٤٬٥٦٧٫٨٩"), QStringLiteral("ج.م")},
                                   {QStringLiteral("الجلسات"), QStringLiteral("٤٢")},
                                   {QStringLiteral("العجز"), QStringLiteral("-٥٠٫٠٠"), QStringLiteral("ج.م"), AppColors::danger}}));
  auto* feedback = new QHBoxLayout();
  auto* empty = new EmptyState(AppIcons::inbox, QStringLiteral("لا توجد طلبات بعد"), QStringLiteral("الطلبات"),
                               new ActionPill(QStringLiteral("طلب جديد"), [] {}, AppIcons::add));
  auto* error = new ErrorMessage(QStringLiteral("تعذر تحميل البيانات"), [] {});
  auto* loading = new LoadingIndicator(QStringLiteral("جاري تحميل البيانات..."));
  feedback->addWidget(empty);
  feedback->addWidget(error);
  feedback->addWidget(loading);
  column->addLayout(feedback);
  column->addWidget(new CompactErrorMessage(QStringLiteral("تعذر حفظ التغييرات، حاول مرة أخرى"), [] {}));

  const QString path = saveScreenshot(&page, QStringLiteral("list_status_feedback"), QSize(760, 640));
  // The picture is read back from disk, so a save that failed shows up as a null image.
  const QImage image(path);
  ASSERT_FALSE(image.isNull()) << path.toStdString();
  // The image is measured in device pixels and the page in logical ones: at a ratio of 2, a page
  // of 760 by 640 has to give 1520 by 1280.
  EXPECT_EQ(image.size(), page.size() * page.devicePixelRatio());
  // Every control is whole on the page, and the feedback row reads from the right edge.
  for (QWidget* control : page.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    EXPECT_TRUE(page.rect().contains(control->geometry())) << control->metaObject()->className();
  }
  // The page runs right to left, so the widget added first stands furthest right. All three have
  // the page as parent, which makes their geometries comparable.
  EXPECT_GE(empty->geometry().left(), error->geometry().right());
  EXPECT_GE(error->geometry().left(), loading->geometry().right());
}

}  // namespace
}  // namespace orvanta
