#include "core/theme/app_colors.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text_styles.h"
#include "core/theme/app_theme.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPixmap>

namespace orvanta {
namespace {

TEST(AppTheme, CairoIsLoadedFromTheBuildAndUsedByEveryStyle) {
  ASSERT_TRUE(AppFonts::cairoLoaded()) << "fonts folder: " << AppFonts::defaultDirectory().toStdString();
  const QFont font = AppTextStyles::pageTitle().font();
  EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("Cairo"));
  EXPECT_EQ(QFontInfo(QApplication::font()).family(), QStringLiteral("Cairo"));
  EXPECT_EQ(font.weight(), 800);
}

TEST(AppTheme, EveryWeightDrawsWithItsOwnFaceThoughOnlyTheFirstScreensAreRegisteredUpFront) {
  // The weights past the first screens' are registered later; a style asking for one before that
  // must still get its own face, not the nearest registered one.
  const struct {
    int weight;
    const char* face;
  } cases[] = {{200, "ExtraLight"}, {300, "Light"}, {400, "Regular"}, {500, "Medium"},
               {600, "SemiBold"},   {700, "Bold"},  {800, "ExtraBold"}, {900, "Black"}};
  for (const auto& c : cases) {
    const QFontInfo info(AppTextStyles::body().withWeight(c.weight).font());
    EXPECT_EQ(info.family(), QStringLiteral("Cairo")) << c.weight;
    EXPECT_EQ(info.styleName(), QLatin1String(c.face)) << c.weight;
  }
}

TEST(AppTheme, LatinDigitsHaveEqualAdvances) {
  // Qt 6.4 cannot switch the "tnum" feature on, so amounts typed with Latin digits line up only
  // because Cairo's Latin digits are tabular by default. Its Arabic-Indic digits are not.
  const QFontMetricsF fm(AppTextStyles::figureLarge().font());
  for (char d = '1'; d <= '9'; ++d) EXPECT_DOUBLE_EQ(fm.horizontalAdvance(QLatin1Char(d)), fm.horizontalAdvance(QLatin1Char('0')));
}

TEST(AppTheme, ABlankIconKeepsItsPlaceAndDrawsNothing) {
  // A button that shows a spinner in its icon's place keeps the width with a blank; the icon font
  // has no glyph for it and must not draw its missing-glyph box.
  const QImage blank = AppIcons::pixmap(AppIcon{0x2003}, 18, Qt::black).toImage();
  for (int y = 0; y < blank.height(); ++y) {
    for (int x = 0; x < blank.width(); ++x) ASSERT_EQ(qAlpha(blank.pixel(x, y)), 0) << x << "," << y;
  }
  const QImage save = AppIcons::pixmap(AppIcons::add, 18, Qt::black).toImage();
  EXPECT_NE(save, blank);
}

TEST(AppTheme, ButtonColoursFollowTheStateRules) {
  const ControlColors disabledFilled = AppTheme::buttonColors(ButtonKind::filled, {.enabled = false});
  EXPECT_EQ(disabledFilled.background, AppColors::surfaceHover);
  EXPECT_EQ(disabledFilled.foreground, AppColors::textMuted);
  const ControlColors focusedOutlined = AppTheme::buttonColors(ButtonKind::outlined, {.focused = true});
  EXPECT_EQ(focusedOutlined.border, AppColors::accent);
  EXPECT_DOUBLE_EQ(focusedOutlined.borderWidth, 1.5);
  EXPECT_EQ(AppTheme::buttonColors(ButtonKind::filled, {}, true).background, AppColors::danger);
  EXPECT_EQ(AppTheme::inputColors({.focused = true}, false).border, AppColors::accent);
  EXPECT_EQ(AppTheme::inputColors({}, true).border, AppColors::danger);
}

TEST(AppTheme, LightThemeStateColours) {
  const AppThemeData theme = AppTheme::lightTheme();
  EXPECT_EQ(theme.palette.color(QPalette::Window), AppColors::canvas);
  EXPECT_EQ(theme.splash, AppColors::withOpacity(AppColors::textPrimary, 0.06));
  EXPECT_EQ(theme.focus, AppColors::withOpacity(AppColors::accent, 0.12));
  EXPECT_EQ(theme.highlight.alpha(), 0);
  EXPECT_EQ(QApplication::layoutDirection(), Qt::RightToLeft);
}

// A wheel turned over a choice or a time field in a scrolled form scrolls the form and leaves the
// value as it was chosen, also while the field has the focus.
TEST(AppTheme, AWheelOverAChoiceScrollsTheFormAndKeepsTheChoice) {
  QScrollArea area;
  auto* form = new QWidget;
  auto* column = new QVBoxLayout(form);
  auto* choice = new QComboBox;
  for (int i = 1; i <= 20; ++i) choice->addItem(QStringLiteral("جهاز %1").arg(i));
  auto* time = new QTimeEdit(QTime(10, 0));
  column->addWidget(choice);
  column->addWidget(time);
  column->addSpacing(2000);
  area.setWidget(form);
  area.resize(300, 200);
  area.show();
  choice->setFocus();
  for (QWidget* field : {static_cast<QWidget*>(choice), static_cast<QWidget*>(time)}) {
    const int before = area.verticalScrollBar()->value();
    const QPointF at(field->width() / 2.0, field->height() / 2.0);
    QWheelEvent wheel(at, field->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(field, &wheel);
    EXPECT_GT(area.verticalScrollBar()->value(), before) << field->metaObject()->className();
  }
  EXPECT_EQ(choice->currentIndex(), 0);
  EXPECT_EQ(time->time(), QTime(10, 0));
}

}  // namespace
}  // namespace orvanta
