#include "core/theme/app_colors.h"
#include "core/utils/bidi_text.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_menu.h"
#include "core/widgets/app_segmented_control.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/compact_card.h"
#include "core/widgets/day_calendar.h"
#include "core/widgets/feedback.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/orvanta_brand.h"
#include "core/widgets/page_header.h"
#include "core/widgets/tappable_row.h"
#include "support/screenshot.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCalendarWidget>
#include <QFontMetricsF>
#include <QImage>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QHBoxLayout>
#include <QSignalSpy>
#include <QGlyphRun>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>
#include <QTextLayout>
#include <QVBoxLayout>

namespace orvanta {
namespace {

using testing::saveScreenshot;
using testing::showAndSettle;

TEST(DirectionTexts, TechnicalTextAlignsToTheAmbientStart) {
  QWidget rtl;
  rtl.setLayoutDirection(Qt::RightToLeft);
  auto* code = new AppTechnicalText(QStringLiteral("SKU-001"), std::nullopt, &rtl);
  EXPECT_EQ(code->effectiveHorizontalAlignment(), Qt::AlignRight);
  EXPECT_FALSE(code->isRightToLeftText());
  QWidget ltr;
  ltr.setLayoutDirection(Qt::LeftToRight);
  auto* same = new AppTechnicalText(QStringLiteral("SKU-001"), std::nullopt, &ltr);
  EXPECT_EQ(same->effectiveHorizontalAlignment(), Qt::AlignLeft);
  // LtrText without an alignment lines up as left-to-right text does.
  auto* ltrText = new LtrText(QStringLiteral("01012345678"), std::nullopt, &rtl);
  EXPECT_EQ(ltrText->effectiveHorizontalAlignment(), Qt::AlignLeft);
  EXPECT_TRUE(ltrText->style().tabularFigures);
}

TEST(DirectionTexts, AMobileNumberKeepsItsDigitOrderInsideArabic) {
  QWidget host;
  host.setLayoutDirection(Qt::RightToLeft);
  auto* row = new QHBoxLayout(&host);
  row->addWidget(new AppText(QStringLiteral("رقم الهاتف:"), AppTextStyles::body(), &host));
  auto* phone = new LtrText(QStringLiteral("01012345678"), std::nullopt, &host);
  phone->setObjectName(QStringLiteral("phone"));
  row->addWidget(phone);
  row->addStretch(1);
  saveScreenshot(&host, QStringLiteral("ltr_text_in_arabic"), QSize(360, 40));
  EXPECT_FALSE(phone->isRightToLeftText());
  EXPECT_EQ(phone->text(), QStringLiteral("01012345678"));
}

// Where the character at `index` of `text`, laid out right to left, is drawn: the middle of its glyph.
qreal drawnAt(const QString& text, qsizetype index) {
  QTextLayout layout(text, AppTextStyles::body().font());
  QTextOption option;
  option.setTextDirection(Qt::RightToLeft);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  line.setLineWidth(2000);
  layout.endLayout();
  const QList<QGlyphRun> runs = line.glyphRuns(static_cast<int>(index), 1);
  return runs.isEmpty() ? -1 : runs.front().boundingRect().center().x();
}

TEST(DirectionTexts, AnIsolatedPathKeepsItsSlashInFrontInsideArabic) {
  const QString lead = QStringLiteral("لا توجد صفحة بالعنوان ");
  const QString bare = lead + QStringLiteral("/nowhere");
  // Unisolated, the slash joins the Arabic and is drawn after the word: "nowhere/".
  EXPECT_GT(drawnAt(bare, bare.indexOf(u'/')), drawnAt(bare, bare.indexOf(u'n')));
  const QString isolated = lead + leftToRightIsolate(QStringLiteral("/nowhere"));
  EXPECT_LT(drawnAt(isolated, isolated.indexOf(u'/')), drawnAt(isolated, isolated.indexOf(u'n')));
  // Two isolated names keep the Arabic order of the sentence: the first one stands on the right.
  const QString list = QStringLiteral("علاقات غير سليمة: ") + leftToRightIsolate(QStringLiteral("b (1)")) +
                       QStringLiteral("، ") + leftToRightIsolate(QStringLiteral("a (3)"));
  EXPECT_GT(drawnAt(list, list.indexOf(u'b')), drawnAt(list, list.indexOf(u'a')));
}

TEST(TappableRow, ATapInsideRunsItsActionAndAnInertRowShowsNoHand) {
  int taps = 0;
  TappableRow row([&] { ++taps; });
  showAndSettle(&row, QSize(300, 44));
  QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(150, 22));
  EXPECT_EQ(taps, 1);
  QTest::mouseClick(&row, Qt::RightButton, {}, QPoint(150, 22));
  EXPECT_EQ(taps, 1);
  // Pressed on the row but let go outside it: no tap.
  QTest::mousePress(&row, Qt::LeftButton, {}, QPoint(150, 22));
  QTest::mouseRelease(&row, Qt::LeftButton, {}, QPoint(150, 80));
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(row.cursor().shape(), Qt::PointingHandCursor);

  TappableRow inert(nullptr);
  showAndSettle(&inert, QSize(300, 44));
  QTest::mouseClick(&inert, Qt::LeftButton, {}, QPoint(150, 22));
  EXPECT_NE(inert.cursor().shape(), Qt::PointingHandCursor);
}

TEST(AppTextElision, CutsOneLineWithAnEllipsis) {
  AppText text(QStringLiteral("عنوان طويل جداً لا يتسع في المساحة المتاحة له أبداً"), AppTextStyles::body());
  showAndSettle(&text, QSize(80, 24));
  EXPECT_TRUE(text.isElided());
  text.resize(2000, 24);
  EXPECT_FALSE(text.isElided());
}

// A text that scales down to fit is drawn whole at every width down to its smallest size: the
// size scaled by the width's ratio alone left some amounts a little too wide and cut.
TEST(AppTextElision, AScaledDownTextFitsWithoutAnEllipsis) {
  AppText text(QStringLiteral("-٩٩٩٬٩٩٩٬٩٩٨٫٩٩ ج.م"), AppTextStyles::bodyStrong().withSize(18).withTabularFigures());
  text.setScaleDownToFit(true);
  showAndSettle(&text, QSize(200, 30));
  for (int width = 200; width >= 80; width -= 7) {
    text.resize(width, 30);
    EXPECT_FALSE(text.isElided()) << width;
  }
}

// An amount with its currency is drawn one way wherever it stands: a text given left to right
// draws it exactly as a right-to-left one does, minus before the digits and currency after.
TEST(AppTextMoney, AnAmountReadsTheSameWhicheverDirectionItsTextWasGiven) {
  QWidget host;
  host.setLayoutDirection(Qt::RightToLeft);
  auto* column = new QVBoxLayout(&host);
  auto* given = new LtrText(QStringLiteral("-١٬٠٦٩٫٤٥ ج.م"), AppTextStyles::bodyStrong(), &host);
  auto* ambient = new AppText(QStringLiteral("-١٬٠٦٩٫٤٥ ج.م"), AppTextStyles::bodyStrong().withTabularFigures(), &host);
  ambient->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
  column->addWidget(given);
  column->addWidget(ambient);
  saveScreenshot(&host, QStringLiteral("money_text_either_direction"), QSize(300, 80));
  EXPECT_EQ(given->grab().toImage(), ambient->grab().toImage());
  // A figure without a currency keeps the direction it was given.
  auto* figure = new LtrText(QStringLiteral("-١٢"), std::nullopt, &host);
  EXPECT_FALSE(figure->isRightToLeftText());
}

// A text cut short offers its whole value as its tooltip (and takes the pointer so that the
// tooltip shows); once it fits again the tooltip goes, and a caller's own tooltip stays.
TEST(AppTextElision, ACutTextShowsItsWholeValueAsItsTooltip) {
  QWidget host;
  auto* row = new QHBoxLayout(&host);
  row->setContentsMargins(0, 0, 0, 0);
  const QString name = QStringLiteral("فاتورة شراء رقم PO-2026-0001 من المورد الرئيسي");
  auto* text = new AppText(name, AppTextStyles::body(), &host);
  text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  row->addWidget(text);
  showAndSettle(&host, QSize(120, 30));
  ASSERT_TRUE(text->isElided());
  EXPECT_EQ(text->toolTip(), name);
  EXPECT_FALSE(text->testAttribute(Qt::WA_TransparentForMouseEvents));
  host.resize(900, 30);
  QTRY_VERIFY(!text->isElided());
  EXPECT_TRUE(text->toolTip().isEmpty());
  EXPECT_TRUE(text->testAttribute(Qt::WA_TransparentForMouseEvents));
  text->setToolTip(QStringLiteral("تلميح"));
  host.resize(120, 30);
  QTRY_VERIFY(text->isElided());
  EXPECT_EQ(text->toolTip(), QStringLiteral("تلميح"));
}

// In a squeezed row the name gives way and a figure kept whole does not: one line shows whole,
// a wrapped one breaks only between its words.
TEST(AppTextWholeWords, ASqueezedRowCutsTheNameAndNotTheFigure) {
  QWidget host;
  auto* row = new QHBoxLayout(&host);
  row->setContentsMargins(0, 0, 0, 0);
  auto* name = new AppText(QStringLiteral("شركة الأهرام للمشروبات والعصائر والمياه المعدنية"), AppTextStyles::body(), &host);
  auto* phone = new AppText(QStringLiteral("هاتف: \u2066+20\u00A0100\u00A0123\u00A04567\u2069"), AppTextStyles::body(), &host);
  phone->setKeepsWordsWhole(true);
  // Three facts, each held together by no-break spaces, in two lines at most.
  auto* facts = new AppText(QStringLiteral("المستلم:\u00A0٦٢٥٬٢٨٠٫٠٠\u00A0ج.م المطلوب:\u00A0١٬٥٠٠٬٣٣٤٫٠٠\u00A0ج.م "
                                           "المتبقي:\u00A0٨٧٥٬٠٥٤٫٠٠\u00A0ج.م"),
                            AppTextStyles::body(), &host);
  facts->setMaxLines(2);
  facts->setKeepsWordsWhole(true);
  row->addWidget(name, 1);
  row->addWidget(phone, 0);
  row->addWidget(facts, 0);
  showAndSettle(&host, QSize(260, 80));
  EXPECT_TRUE(name->isElided());
  EXPECT_FALSE(phone->isElided());
  EXPECT_GE(qreal(phone->width()), phone->naturalWidth());
  EXPECT_TRUE(facts->fitsWholeAt(facts->width()));
  EXPECT_FALSE(facts->isElided());
  EXPECT_LT(facts->width(), facts->naturalWidth());
  // At its widest fact it would take three lines.
  EXPECT_FALSE(facts->fitsWholeAt(facts->widestWordWidth() + 1));
  EXPECT_FALSE(facts->fitsWholeAt(facts->widestWordWidth() - 2));
}

// A line that wraps between two facts neither ends nor starts with the dash that parts them; a
// dash standing for a missing value stays.
TEST(AppTextLines, AWrappedLineDropsTheSeparatorAtItsBreak) {
  const QString dot = QStringLiteral("\u00A0· ");
  AppText text(QStringLiteral("٢٠٢٥/٠٣/٠٤") + dot + QStringLiteral("مرجع: PO-2026-0001") + dot +
                   QStringLiteral("الإجمالي:\u00A0—") + dot + QStringLiteral("تم"),
               AppTextStyles::body());
  text.setMaxLines(0);
  const QChar dash(0x2014);
  for (const int width : {90, 140, 200}) {
    showAndSettle(&text, QSize(width, text.heightForWidth(width)));
    const QStringList lines = text.drawnLines();
    ASSERT_GT(lines.size(), 1) << width;
    for (qsizetype i = 0; i < lines.size(); ++i) {
      const QString line = lines[i].trimmed();
      EXPECT_FALSE(line.startsWith(dash)) << width << ": " << line.toStdString();
      if (!line.endsWith(QStringLiteral(":\u00A0—"))) {
        EXPECT_FALSE(line.endsWith(dash)) << width << ": " << line.toStdString();
      }
    }
    EXPECT_TRUE(lines.join(QLatin1Char(' ')).contains(QStringLiteral("الإجمالي:\u00A0—"))) << width;
  }
}

TEST(DayCalendar, EveryPickerStartsTheWeekOnSundayWhateverItsLocale) {
  DayCalendar calendar(QStringLiteral("calendar"));
  EXPECT_EQ(calendar.firstDayOfWeek(), Qt::Sunday);
  // Egypt's own habit is Saturday; a locale given later does not bring it back.
  calendar.setLocale(QLocale(QLocale::Arabic, QLocale::Egypt));
  EXPECT_EQ(calendar.firstDayOfWeek(), Qt::Sunday);
  calendar.setLocale(QLocale(QLocale::Arabic, QLocale::SaudiArabia));
  EXPECT_EQ(calendar.firstDayOfWeek(), Qt::Sunday);
}

TEST(AppTextLines, ALineBreakStartsANewLineUnlessTheTextHasOneLine) {
  const QString text = QStringLiteral("تم تصدير السجلات بنجاح\n/tmp/audit.csv");
  AppText wrapped(text, AppTextStyles::body());
  wrapped.setMaxLines(0);
  const int line = AppTextStyles::body().lineHeightPixels();
  // Wide enough for the whole text on one line: the break alone makes the second.
  EXPECT_EQ(wrapped.heightForWidth(2000), 2 * line);
  EXPECT_LT(wrapped.naturalWidth(), QFontMetricsF(AppTextStyles::body().font()).horizontalAdvance(text));
  wrapped.setMaxLines(3);
  EXPECT_EQ(wrapped.heightForWidth(2000), 2 * line);

  AppText single(text, AppTextStyles::body());
  single.setMaxLines(1);
  showAndSettle(&single, QSize(2000, line));
  EXPECT_FALSE(single.isElided());
  EXPECT_EQ(single.sizeHint().height(), line);
}

TEST(ActionPill, WithoutAnActionItIsDisabledAndIgnoresTaps) {
  ActionPill pill(QStringLiteral("تصدير"));
  showAndSettle(&pill);
  EXPECT_FALSE(pill.isEnabled());
  EXPECT_EQ(pill.appearance().background, AppColors::surfaceHover);
  EXPECT_EQ(pill.appearance().foreground, AppColors::textMuted);
  QSignalSpy clicked(&pill, &QAbstractButton::clicked);
  QTest::mouseClick(&pill, Qt::LeftButton);
  EXPECT_EQ(clicked.count(), 0);

  int taps = 0;
  ActionPill secondary(QStringLiteral("الكل"), [&] { ++taps; }, {}, ActionPillVariant::secondary);
  showAndSettle(&secondary);
  secondary.clearFocus();
  QTest::mouseClick(&secondary, Qt::LeftButton);
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(secondary.appearance().border, AppColors::outline);
  EXPECT_EQ(secondary.height(), 28);
  secondary.setEnabled(false);
  EXPECT_EQ(secondary.appearance().border, AppColors::hairline);
}

TEST(AppButton, FocusDrawsTheAccentRing) {
  QWidget host;
  auto* button = new AppButton(QStringLiteral("حفظ"), ButtonKind::outlined, &host);
  new QVBoxLayout(&host);
  host.layout()->addWidget(button);
  showAndSettle(&host);
  host.activateWindow();
  button->setFocus(Qt::TabFocusReason);
  EXPECT_DOUBLE_EQ(button->appearance().borderWidth, 1.5);
  EXPECT_EQ(button->appearance().border, AppColors::accent);
}

TEST(AppButton, ABusyButtonKeepsItsSizeAndColoursAndShowsASpinnerInPlaceOfItsLabel) {
  int taps = 0;
  AppButton button(QStringLiteral("إنشاء الحجز"), ButtonKind::filled);
  button.setOnPressed([&] { ++taps; });
  showAndSettle(&button);
  const QSize size = button.size();

  button.setBusy(true);
  button.setEnabled(false);
  auto* spinner = button.findChild<Spinner*>();
  ASSERT_NE(spinner, nullptr);
  EXPECT_TRUE(spinner->isVisible());
  EXPECT_TRUE(QRect(QPoint(), button.size()).contains(spinner->geometry()));
  EXPECT_EQ(button.size(), size);
  EXPECT_EQ(button.text(), QStringLiteral("إنشاء الحجز"));
  EXPECT_EQ(button.appearance().background, AppColors::ink);  // off, but not greyed under the white ring
  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_EQ(taps, 0);

  button.setBusy(false);
  button.setEnabled(true);
  EXPECT_EQ(button.findChild<Spinner*>(), nullptr);
  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_EQ(taps, 1);
}

TEST(AppSegmentedControl, SelectsByValueAndReportsEveryTap) {
  std::vector<int> taps;
  AppSegmentedControl control({AppSegment::of(1, QStringLiteral("اليوم")), AppSegment::of(2, QStringLiteral("الأسبوع")),
                               AppSegment::of(3, QStringLiteral("الشهر"))},
                              2, [&](const QVariant& v) { taps.push_back(v.toInt()); });
  showAndSettle(&control);
  ASSERT_EQ(control.buttons().size(), 3);
  EXPECT_TRUE(control.buttons()[1]->isSelected());
  EXPECT_EQ(control.buttons()[1]->appearance().background, AppColors::ink);
  QTest::mouseClick(control.buttons()[1], Qt::LeftButton);  // the selected one too
  QTest::mouseClick(control.buttons()[2], Qt::LeftButton);
  EXPECT_EQ(taps, (std::vector<int>{2, 3}));
  control.setSelected(99);
  for (auto* b : control.buttons()) EXPECT_FALSE(b->isSelected());

  AppSegmentedControl secondary({AppSegment::of(1, QStringLiteral("أ"))}, 1, {}, AppSegmentedLevel::secondary);
  EXPECT_EQ(secondary.buttons()[0]->appearance().foreground, AppColors::accent);
  EXPECT_EQ(secondary.buttons()[0]->appearance().border, AppColors::accent);
}

TEST(PageHeader, SubtitleControlWinsAndManyActionsWrap) {
  QList<QWidget*> actions;
  for (int i = 0; i < 9; ++i) actions << new ActionPill(QStringLiteral("إجراء رقم %1").arg(i), [] {});
  auto* subtitleControl = new AppText(QStringLiteral("عنصر بديل"), AppTextStyles::captionMuted());
  PageHeader header({QStringLiteral("عنوان الصفحة الطويل الذي لا يتسع في سطر واحد على الإطلاق في هذا العرض"),
                     QStringLiteral("نص فرعي"), subtitleControl, AppIcons::pointOfSale, nullptr, actions});
  saveScreenshot(&header, QStringLiteral("page_header"), QSize(760, 140));
  EXPECT_EQ(header.subtitleText(), nullptr);
  EXPECT_TRUE(header.titleText()->isHeading());
  EXPECT_EQ(header.titleText()->maxLines(), 1);
  EXPECT_TRUE(header.titleText()->isElided());
  EXPECT_LE(header.actionsArea()->width(), 520);
  EXPECT_GT(header.actionsLayout()->rowCountForWidth(header.actionsArea()->width()), 1);
}

TEST(PageHeader, ASubtitleSetLaterShowsAndAnEmptyOneHides) {
  PageHeader header({.title = QStringLiteral("الموردون")});
  showAndSettle(&header, QSize(600, 100));
  ASSERT_NE(header.subtitleText(), nullptr);
  EXPECT_FALSE(header.subtitleText()->isVisible());
  header.setSubtitle(QStringLiteral("١ مورد"));
  EXPECT_TRUE(header.subtitleText()->isVisible());
  EXPECT_EQ(header.subtitleText()->text(), QStringLiteral("١ مورد"));
  header.setSubtitle(QString());
  EXPECT_FALSE(header.subtitleText()->isVisible());
}

// Every multi-line field of an Arabic screen starts on the right: empty, and also when its text
// begins with digits or Latin letters.
TEST(TextEditors, MultiLineFieldsStartOnTheRight) {
  QWidget host;
  host.setLayoutDirection(Qt::RightToLeft);
  auto* column = new QVBoxLayout(&host);
  auto* area = new AppTextArea(QStringLiteral("reason"), QStringLiteral("السبب"), 2, &host);
  auto* plain = new QPlainTextEdit(&host);
  auto* rich = new QTextEdit(&host);
  column->addWidget(area);
  column->addWidget(plain);
  column->addWidget(rich);
  showAndSettle(&host, QSize(400, 300));
  const auto startsOnTheRight = [](auto* edit) {
    QTextCursor start(edit->document());
    start.movePosition(QTextCursor::Start);
    return edit->cursorRect(start).x() > edit->viewport()->width() / 2;
  };
  for (QPlainTextEdit* edit : {area->textEdit(), plain}) {
    SCOPED_TRACE(edit == plain ? "plain" : "area");
    EXPECT_TRUE(startsOnTheRight(edit));
    edit->setPlainText(QStringLiteral("PS5 لا يعمل"));
    EXPECT_TRUE(startsOnTheRight(edit));
  }
  EXPECT_TRUE(startsOnTheRight(rich));
  rich->setPlainText(QStringLiteral("12 كرسي"));
  EXPECT_TRUE(startsOnTheRight(rich));
}

TEST(ComboBox, TheArrowSitsInsideTheFieldAtItsEnd) {
  QWidget host;
  host.setLayoutDirection(Qt::RightToLeft);
  auto* column = new QVBoxLayout(&host);
  auto* combo = new QComboBox(&host);
  combo->addItems({QStringLiteral("مشروبات"), QStringLiteral("وجبات")});
  column->addWidget(combo);
  const QString path = saveScreenshot(&host, QStringLiteral("combo_box_rtl"), QSize(300, 60));
  const QImage shot(path);
  const QRect box = combo->geometry();
  // The chevron is drawn in the left end of the field; the field has one border and no inner box.
  int darkAtEnd = 0;
  for (int x = box.left() + 4; x < box.left() + 30; ++x) {
    for (int y = box.top() + 4; y < box.bottom() - 4; ++y) darkAtEnd += qGray(shot.pixel(x, y)) < 140 ? 1 : 0;
  }
  EXPECT_GT(darkAtEnd, 6);
  int innerBorder = 0;
  for (int x = box.left() + 4; x < box.left() + 40; ++x) {
    bool columnDark = true;
    for (int y = box.top() + 6; y < box.bottom() - 6; ++y) columnDark = columnDark && qGray(shot.pixel(x, y)) < 200;
    innerBorder += columnDark ? 1 : 0;
  }
  EXPECT_EQ(innerBorder, 0);
}

TEST(AppTheme, CheckedIndicatorsShowATickAndARoundDot) {
  QWidget host;
  host.setLayoutDirection(Qt::RightToLeft);
  auto* column = new QVBoxLayout(&host);
  auto* check = new QCheckBox(QStringLiteral("طباعة الإيصال"), &host);
  check->setChecked(true);
  auto* radio = new QRadioButton(QStringLiteral("نقدي"), &host);
  radio->setChecked(true);
  column->addWidget(check);
  column->addWidget(radio);
  const QString path = saveScreenshot(&host, QStringLiteral("checked_indicators_rtl"), QSize(200, 70));
  const QImage shot(path);
  auto indicatorRect = [](QAbstractButton* button) {
    QStyleOptionButton option;
    option.initFrom(button);
    const QStyle::SubElement element =
        qobject_cast<QRadioButton*>(button) ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator;
    return button->style()->subElementRect(element, &option, button).translated(button->pos());
  };
  // The checked box is filled and carries a light tick inside it.
  const QRect box = indicatorRect(check);
  int light = 0;
  for (int x = box.left() + 3; x <= box.right() - 3; ++x) {
    for (int y = box.top() + 3; y <= box.bottom() - 3; ++y) light += qGray(shot.pixel(x, y)) > 200 ? 1 : 0;
  }
  EXPECT_GT(light, 4);
  // The radio is a circle: dark in the middle, its corners left to the background.
  const QRect dot = indicatorRect(radio);
  EXPECT_LT(qGray(shot.pixel(dot.center())), 100);
  EXPECT_GT(qGray(shot.pixel(dot.topLeft())), 200);
  EXPECT_GT(qGray(shot.pixel(dot.bottomRight())), 200);
  // Between the dot and the ring there is a light band.
  EXPECT_GT(qGray(shot.pixel(dot.center().x(), dot.top() + 3)), 150);
}

// The colour nearest to black inside `rect` of `image`: the text's own colour on a light entry.
QColor darkestIn(const QImage& image, const QRect& rect) {
  QColor darkest = Qt::white;
  for (int y = rect.top(); y <= rect.bottom(); ++y) {
    for (int x = rect.left(); x <= rect.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.red() + c.green() + c.blue() < darkest.red() + darkest.green() + darkest.blue()) darkest = c;
    }
  }
  return darkest;
}

TEST(AppMenu, DisabledEntriesAreGreyAndADangerEntryIsRedOnlyWhileEnabled) {
  AppMenu menu;
  QAction* plain = menu.addAction(QStringLiteral("تعديل"));
  QAction* off = menu.addAction(QStringLiteral("تعطيل"));
  off->setEnabled(false);
  menu.addSeparator();
  QAction* remove = menu.addDangerAction(QStringLiteral("حذف"));
  QAction* removeOff = menu.addDangerAction(QStringLiteral("حذف الكل"));
  removeOff->setEnabled(false);
  EXPECT_TRUE(AppMenu::isDanger(remove));
  EXPECT_FALSE(AppMenu::isDanger(plain));
  EXPECT_EQ(menu.layoutDirection(), Qt::RightToLeft);
  menu.popup(QPoint(0, 0));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
  const QImage shot(saveScreenshot(&menu, QStringLiteral("app_menu_entries")));
  ASSERT_FALSE(shot.isNull());
  const qreal ratio = shot.devicePixelRatio();
  auto colourOf = [&](QAction* action) {
    const QRect r = menu.actionGeometry(action);
    return darkestIn(shot, QRect((r.topLeft() * ratio), r.size() * ratio));
  };
  // Glyph edges blend into the background: a channel may be a step off the pen.
  auto near = [](const QColor& drawn, const QColor& pen) {
    return std::abs(drawn.red() - pen.red()) <= 3 && std::abs(drawn.green() - pen.green()) <= 3 &&
           std::abs(drawn.blue() - pen.blue()) <= 3;
  };
  EXPECT_TRUE(near(colourOf(plain), AppColors::textPrimary)) << colourOf(plain).name().toStdString();
  EXPECT_TRUE(near(colourOf(off), AppColors::textMuted)) << colourOf(off).name().toStdString();
  EXPECT_TRUE(near(colourOf(remove), AppColors::danger)) << colourOf(remove).name().toStdString();
  EXPECT_TRUE(near(colourOf(removeOff), AppColors::textMuted)) << colourOf(removeOff).name().toStdString();
  menu.close();
}

TEST(Brand, MarkAndLogoShowTheirAssets) {
  QWidget host;
  auto* row = new QHBoxLayout(&host);
  auto* mark = new OrvantaMark(36, &host);
  auto* logo = new OrvantaLogo(160, &host);
  row->addWidget(mark);
  row->addWidget(logo);
  auto* card = new CompactCard(new AppText(QStringLiteral("محتوى البطاقة"), AppTextStyles::body()),
                               QStringLiteral("بطاقة مختصرة"));
  row->addWidget(card);
  const QString path = saveScreenshot(&host, QStringLiteral("brand_and_card"), QSize(520, 200));
  EXPECT_EQ(mark->size(), QSize(36, 36));
  EXPECT_EQ(logo->size(), QSize(160, 166));
  EXPECT_EQ(logo->accessibleName(), QStringLiteral("Orvanta"));
  const QImage shot(path);
  // The mark's dark tile is painted (the image asset was found).
  const QPoint centre = mark->geometry().center();
  EXPECT_LT(qGray(shot.pixel(mark->geometry().left() + 2, centre.y())), 60);
}

}  // namespace
}  // namespace orvanta
