#pragma once

#include "core/edition/edition_kinds.h"
#include "core/navigation/app_navigation.h"
#include "core/theme/app_icons.h"
#include "core/widgets/app_dialog.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QBoxLayout;

namespace orvanta {

class AppRouter;
class KeyboardShortcuts;

// Marks a subtree as inside the retail shell; screens ask isRetailOf to switch to their retail
// layouts.
class RetailShellScope {
 public:
  RetailShellScope() = delete;
  static void mark(QWidget* root);
  // Inside a retail shell; otherwise whether the registered edition is retail (false when none).
  [[nodiscard]] static bool isRetailOf(const QWidget* context);
  // The kinds the context's edition shows.
  [[nodiscard]] static EditionKinds kindsOf(const QWidget* context) {
    return EditionKinds::of(isRetailOf(context) ? AppEdition::retail : AppEdition::lounge);
  }
};

// One entry of the retail rail or bottom bar.
class RetailNavButton : public QAbstractButton {
  Q_OBJECT
 public:
  enum class Style { rail, railExtended, bar };
  RetailNavButton(const QString& key, AppIcon icon, const QString& label, const QString& tooltip, Style style,
                  bool selected, QWidget* parent = nullptr);
  [[nodiscard]] bool isSelected() const { return selected_; }
  [[nodiscard]] QString label() const { return label_; }
  // Where the last paint put the icon and the label's text.
  [[nodiscard]] QRectF paintedIconRect() const { return iconRect_; }
  [[nodiscard]] QRectF paintedLabelRect() const { return labelRect_; }
  // The label's lines as the last paint drew them (elided where they did not fit).
  [[nodiscard]] const QStringList& paintedLabelLines() const { return labelLines_; }
  void setBarMetrics(qreal labelSize, int padding);
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  AppIcon icon_;
  QString label_;
  Style style_;
  bool selected_;
  QRectF iconRect_;
  QRectF labelRect_;
  QStringList labelLines_;
  qreal labelSize_ = 11;
  int padding_ = 8;
};

// The retail shell around every working page: a side rail from 600 units wide (labels beside the
// icons from 1024), a bottom bar below that, always ending in "المزيد", which opens a sheet with
// the other destinations and the logout. It handles the back request and marks its subtree as
// retail. Signed out, the page is shown alone (still marked).
class RetailShell : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWideFrom = 600;
  static constexpr int kExtendedFrom = 1024;

  RetailShell(QWidget* content, AppRouter& router, QWidget* parent = nullptr);

  // The index into the rail or bar that shows as selected.
  [[nodiscard]] static int resolveSelectedIndex(const QString& path, const std::vector<AppNavigationDestination>& more,
                                                const std::vector<AppNavigationDestination>& primary);
  // The bottom bar's metrics at a window width: height 64, label 11 and padding 8 scaled, clamped.
  struct BarMetrics {
    int height;
    qreal labelSize;
    int padding;
  };
  [[nodiscard]] static BarMetrics barMetricsFor(int windowWidth);

  // The system back request: true when it may go through (nothing to pop on the landing route);
  // otherwise it pops, or goes to the landing route.
  bool handleBackRequest();
  void select(int index);
  [[nodiscard]] const std::vector<AppNavigationDestination>& primary() const { return primary_; }
  [[nodiscard]] const std::vector<AppNavigationDestination>& more() const { return more_; }
  [[nodiscard]] std::vector<RetailNavButton*> navButtons() const;
  [[nodiscard]] QWidget* frame() const { return frame_; }
  [[nodiscard]] AppDialog* moreSheet() const { return sheet_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void rebuild();
  void openMoreSheet();
  [[nodiscard]] QString frameIdentity() const;

  AppRouter& router_;
  QWidget* body_;
  KeyboardShortcuts* shortcuts_;
  QWidget* holder_;
  QPointer<QWidget> frame_;
  QPointer<AppDialog> sheet_;
  QBoxLayout* navLayout_ = nullptr;
  std::vector<AppNavigationDestination> primary_;
  std::vector<AppNavigationDestination> more_;
  QString landing_;
};

// The retail "more" sheet: a row per destination, then "تسجيل الخروج". `onRoute` gets the chosen
// route after the sheet closed; `onLogout` runs after it closed too.
AppDialog* buildRetailMoreSheet(QWidget* parent, const QString& currentPath,
                                const std::vector<AppNavigationDestination>& more,
                                std::function<void(const QString&)> onRoute, std::function<void()> onLogout);

}  // namespace orvanta
