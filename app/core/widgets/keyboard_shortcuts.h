#pragma once

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>

class QKeyEvent;

namespace orvanta {

// The search field of the screen on display, handed down by KeyboardShortcuts so F5 can reach
// it. A screen attaches its field when it is built; the handle forgets a field that is destroyed.
class SearchFocusHandle : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  void attach(QWidget* field) { field_ = field; }
  void detach(QWidget* field) {
    if (field_ == field) field_ = nullptr;
  }
  [[nodiscard]] QWidget* field() const { return field_; }
  // Whether a field is attached and on screen.
  [[nodiscard]] bool isAttached() const { return field_ && field_->isVisible(); }
  // Focuses the attached field; false when there is none on screen.
  bool requestFocus();

 private:
  QPointer<QWidget> field_;
};

// Wraps a shell's content: F2, F3 and F4 go to "/sessions", "/pos" and "/cafeteria" when those
// routes are enabled for the user; F5 focuses the search field of the screen on display. Each
// key counts only pressed alone and not on auto-repeat. Keys reach it from any focused control
// inside that does not use them itself; the wrapper takes the focus when first shown so no
// click is needed first.
class KeyboardShortcuts : public QWidget {
  Q_OBJECT

 public:
  KeyboardShortcuts(QWidget* child, std::function<void(const QString&)> onNavigate, QSet<QString> enabledRoutes,
                    QWidget* parent = nullptr);

  void setEnabledRoutes(QSet<QString> routes);
  // Takes the focus when no visible control inside holds it (the focused one went with the page
  // it stood on), so the keys keep reaching the shell after a navigation.
  void keepFocusInside();
  [[nodiscard]] const QSet<QString>& enabledRoutes() const { return enabledRoutes_; }
  [[nodiscard]] SearchFocusHandle* searchFocus() const { return searchFocus_; }
  [[nodiscard]] QWidget* child() const { return child_; }
  void setChild(QWidget* child);

  // The handle of the nearest KeyboardShortcuts above `context`, or nullptr.
  [[nodiscard]] static SearchFocusHandle* searchFocusOf(const QWidget* context);
  // "<label> (F2)" for "/sessions", F3 for "/pos", F4 for "/cafeteria"; the label otherwise.
  [[nodiscard]] static QString navigationTooltip(const QString& route, const QString& label);
  // The key bound to a route, or 0.
  [[nodiscard]] static int keyForRoute(const QString& route);
  // The system's back request from the keyboard: the Back key or Alt+Left.
  [[nodiscard]] static bool isBackKey(const QKeyEvent& event);
  // Escape pressed alone while `focused` is no text entry: closes a page pushed over another. In
  // a field it only ends the typing, so a slip of the key never throws a half-typed page away.
  [[nodiscard]] static bool isCloseKey(const QKeyEvent& event, const QWidget* focused);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* child_;
  std::function<void(const QString&)> onNavigate_;
  QSet<QString> enabledRoutes_;
  SearchFocusHandle* searchFocus_;
  bool focusedOnce_ = false;
};

}  // namespace orvanta
