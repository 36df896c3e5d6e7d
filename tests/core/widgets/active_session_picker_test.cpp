/*
 * Checks the list in which a sale is tied to a running session or to a walk-in customer. The
 * picker gets sessions, resource names, the current selection and a callback, and shows one row
 * per session after the walk-in row. A click or choose() reports an id, or no value for walk-in,
 * but leaves the selection alone until the caller sets it. Rows are found by their object names,
 * which the tests rely on as keys.
 */
#include "core/widgets/active_session_picker.h"

#include "core/widgets/app_text.h"
#include "core/widgets/dense_list.h"
#include "support/screenshot.h"

#include <gtest/gtest.h>

#include <QTest>

namespace orvanta {
namespace {

RunningSession running(const QString& id, const QString& resourceId, const QString& customer) {
  return {id, resourceId, customer};
}

ResourceName resource(const QString& id, const QString& name) { return {id, name}; }

// Gives null when no such row exists, which the tests also use to show that a row is absent.
DenseRow* row(QWidget& picker, const QString& key) { return picker.findChild<DenseRow*>(key); }

TEST(ActiveSessionPicker, WithoutSessionsOffersTheWalkInRowCheckedAndTheEmptyRow) {
  std::vector<std::optional<QString>> reported;
  ActiveSessionPicker picker({}, {}, std::nullopt, [&](std::optional<QString> id) { reported.push_back(id); });
  testing::saveScreenshot(&picker, QStringLiteral("active_session_picker_empty"), QSize(420, 120));

  ASSERT_NE(row(picker, "active-session-picker-walk-in"), nullptr);
  EXPECT_EQ(row(picker, "active-session-picker-walk-in")->titleText()->text(), "بدون جلسة");
  EXPECT_EQ(row(picker, "active-session-picker-walk-in")->subtitleText()->text(), "عميل مباشر");
  // The selected row is recognised by a check mark inside it, here the walk-in row because no
  // session is selected.
  EXPECT_NE(row(picker, "active-session-picker-walk-in")->findChild<QWidget*>("active-session-check"), nullptr);
  DenseRow* empty = row(picker, "active-session-picker-empty");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->titleText()->text(), "لا توجد جلسات نشطة");
  EXPECT_EQ(empty->subtitleText()->text(), "يمكن إتمام العملية لعميل مباشر");
  EXPECT_FALSE(empty->isTappable());
  // With no selection, value() still returns a definite marker instead of being empty.
  EXPECT_EQ(picker.value(), kWalkInSessionValue);
}

TEST(ActiveSessionPicker, ListsSessionsInOrderAndReportsChoicesWithWalkInAsNone) {
  std::vector<std::optional<QString>> reported;
  // Session s2 refers to the resource "gone", which is not in the list of names, so its row must
  // fall back to a substitute title.
  ActiveSessionPicker picker({running("s1", "r1", "أحمد"), running("s2", "gone", "منى")},
                             {resource("r1", "بلايستيشن ١")}, QStringLiteral("s1"),
                             [&](std::optional<QString> id) { reported.push_back(id); });
  testing::saveScreenshot(&picker, QStringLiteral("active_session_picker_sessions"), QSize(420, 160));

  EXPECT_EQ(row(picker, "active-session-picker-empty"), nullptr);
  ASSERT_NE(row(picker, "active-session-s1"), nullptr);
  EXPECT_EQ(row(picker, "active-session-s1")->titleText()->text(), "بلايستيشن ١");
  EXPECT_EQ(row(picker, "active-session-s1")->subtitleText()->text(), "أحمد");
  EXPECT_NE(row(picker, "active-session-s1")->findChild<QWidget*>("active-session-check"), nullptr);
  EXPECT_EQ(row(picker, "active-session-picker-walk-in")->findChild<QWidget*>("active-session-check"), nullptr);
  EXPECT_EQ(row(picker, "active-session-s2")->titleText()->text(), "جهاز غير متاح");

  QTest::mouseClick(row(picker, "active-session-s2"), Qt::LeftButton);
  QTest::mouseClick(row(picker, "active-session-picker-walk-in"), Qt::LeftButton);
  // An id that belongs to no listed session is ignored, so the three choices lead to two reports.
  picker.choose(QStringLiteral("unknown"));
  ASSERT_EQ(reported.size(), 2u);
  EXPECT_EQ(reported[0], QStringLiteral("s2"));
  EXPECT_EQ(reported[1], std::nullopt);
  // The caller owns the selection.
  EXPECT_EQ(picker.selectedSessionId(), QStringLiteral("s1"));
  picker.setSelectedSessionId(QStringLiteral("s2"));
  // The check mark follows setSelectedSessionId(), not the earlier click on the same row.
  EXPECT_NE(row(picker, "active-session-s2")->findChild<QWidget*>("active-session-check"), nullptr);
}

TEST(ActiveSessionPicker, IgnoresChoicesWhileDisabled) {
  int reports = 0;
  // The final argument creates the picker disabled.
  ActiveSessionPicker picker({running("s1", "r1", "أحمد")}, {resource("r1", "بلياردو")}, std::nullopt,
                             [&](std::optional<QString>) { ++reports; }, false);
  testing::showAndSettle(&picker, QSize(420, 120));
  QTest::mouseClick(row(picker, "active-session-s1"), Qt::LeftButton);
  // Disabling must hold back direct calls as well as clicks.
  picker.choose(QStringLiteral("s1"));
  EXPECT_EQ(reports, 0);
  picker.setPickerEnabled(true);
  picker.choose(QStringLiteral("s1"));
  // Exactly one report shows that the choices made while disabled were dropped and not saved up
  // for later.
  EXPECT_EQ(reports, 1);
}

}  // namespace
}  // namespace orvanta
