#pragma once

#include "core/theme/app_icons.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class QBoxLayout;
class QVBoxLayout;

namespace orvanta {

class AppButton;
class CubitSignals;
class PurchasingScreen;

// The body of one tab of the purchasing hub, under the hub's header: the tab's content in the
// padded area and, in the compact layout, the bottom bar with the tab's main action. It draws
// itself anew on each state of the one holder it follows, and the field that had the focus gets
// it back; the hub draws a new body when the tab or the layout changes.
class PurchasingTabBody : public QWidget {
  Q_OBJECT

 public:
  // Stops following the holder: the hub has drawn another page, and this one waits to be deleted.
  void retire();

 protected:
  PurchasingTabBody(PurchasingScreen& hub, CubitSignals* holder, QWidget* parent);

  // Draws the body from the holder's state. Each tab calls it once at the end of its constructor.
  void redraw();
  // Fills the tab's content, a column inside the padded area.
  virtual void fillContent(QWidget* tab, QVBoxLayout* column) = 0;
  // The tab's list, and the pane beside it in the expanded layout (asked only of a tab that has one).
  [[nodiscard]] virtual QWidget* buildList(QWidget* parent) = 0;
  [[nodiscard]] virtual QWidget* buildSide(QWidget*) { return nullptr; }
  // The button of the compact layout's bottom bar; none: no bar.
  [[nodiscard]] virtual AppButton* bottomBarButton() { return nullptr; }
  // What a tap on a list row does: in the expanded layout it selects the row's item and redraws
  // the tab, otherwise it opens the item's page.
  [[nodiscard]] std::function<void()> rowTap(bool expanded, std::function<void()> select, std::function<void()> open);
  // A bottom bar button keyed `key`, shown to a user who `may` use it, running `onPressed`.
  [[nodiscard]] static AppButton* barButton(bool may, const QString& text, const QString& key, AppIcon icon,
                                            std::function<void()> onPressed);

  // A list drawn from a holder's answer.
  struct ListArea {
    QString key;  // "<key>-banner", "<key>-loading", "<key>-error"
    QString loadingText;
    bool isLoading = false;
    std::optional<QString> error;
    bool isEmpty = true;
    std::function<void()> load;
    std::function<void()> clearError;  // none: no banner
  };
  template <class Holder>
  [[nodiscard]] static ListArea listAreaOf(Holder& holder, bool isEmpty, QString key, QString loadingText) {
    return {std::move(key), std::move(loadingText), holder.state().isLoading, holder.state().error, isEmpty,
            [&holder] { (void)holder.load(); }, {}};
  }
  // How the list stands in the tab: a retry banner over a list whose reload failed (where the tab
  // offers one), the loading or the error display in place of an empty list, else the list, beside
  // its side pane (5 to `sideShare` of the width) when `sideShare` is above 0.
  void addListArea(QVBoxLayout* column, QWidget* tab, const ListArea& area, int sideShare = 0);

  [[nodiscard]] PurchasingScreen& hub() const { return hub_; }

 private:
  PurchasingScreen& hub_;
  QPointer<CubitSignals> holder_;
  QVBoxLayout* layout_;
  QWidget* content_ = nullptr;
};

}  // namespace orvanta
