#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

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
  // The tab's content inside the padded area.
  [[nodiscard]] virtual QWidget* buildContent(QWidget* parent) = 0;
  // The button of the compact layout's bottom bar; none: no bar.
  [[nodiscard]] virtual AppButton* bottomBarButton() { return nullptr; }

  // How a list drawn from a holder's answer stands in a tab: a retry banner over a list whose
  // reload failed (where the tab offers one), the loading or the error display in place of an
  // empty list, else the list, beside its side pane (5 to `sideShare` of the width) when there is one.
  struct ListArea {
    QString key;  // "<key>-banner", "<key>-loading", "<key>-error"
    QString loadingText;
    bool isLoading = false;
    std::optional<QString> error;
    bool isEmpty = true;
    std::function<void()> load;
    std::function<void()> clearError;  // none: no banner
    std::function<QWidget*(QWidget* parent)> list;
    std::function<QWidget*(QWidget* parent)> side;  // none: the list alone
    int sideShare = 0;
  };
  void addListArea(QVBoxLayout* column, QWidget* tab, const ListArea& area) const;

  [[nodiscard]] PurchasingScreen& hub() const { return hub_; }

 private:
  PurchasingScreen& hub_;
  QPointer<CubitSignals> holder_;
  QVBoxLayout* layout_;
  QWidget* content_ = nullptr;
};

}  // namespace orvanta
