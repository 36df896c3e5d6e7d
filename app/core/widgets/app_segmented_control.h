#pragma once

#include <QAbstractButton>
#include <QList>
#include <QVariant>
#include <QWidget>

#include <functional>

namespace orvanta {

enum class AppSegmentedLevel { primary, secondary };

// One choice of a segmented control. Values of any kind travel as QVariant; use
// AppSegment::of(value, label) for enums and other registered types.
struct AppSegment {
  QVariant value;
  QString label;

  template <class T>
  static AppSegment of(const T& value, const QString& label) {
    return {QVariant::fromValue(value), label};
  }
};

class AppSegmentButton;

// A row of segments on a muted track, only as wide as its segments. A tap on any segment, the
// selected one included, runs `onChanged` with its value; the caller then passes the new
// selection back with setSelected.
class AppSegmentedControl : public QWidget {
  Q_OBJECT

 public:
  AppSegmentedControl(QList<AppSegment> segments, QVariant selected, std::function<void(const QVariant&)> onChanged,
                      AppSegmentedLevel level = AppSegmentedLevel::primary, QWidget* parent = nullptr);

  void setSelected(const QVariant& selected);
  [[nodiscard]] const QVariant& selected() const { return selected_; }
  [[nodiscard]] QList<AppSegmentButton*> buttons() const { return buttons_; }
  [[nodiscard]] AppSegmentedLevel level() const { return level_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QList<AppSegment> segments_;
  QVariant selected_;
  std::function<void(const QVariant&)> onChanged_;
  AppSegmentedLevel level_;
  QList<AppSegmentButton*> buttons_;
};

// One segment (announced as a button with its selected state).
class AppSegmentButton : public QAbstractButton {
  Q_OBJECT

 public:
  AppSegmentButton(const QString& label, AppSegmentedLevel level, QWidget* parent);
  void setSelected(bool selected);
  [[nodiscard]] bool isSelected() const { return selected_; }
  [[nodiscard]] struct ControlColors appearance() const;
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  AppSegmentedLevel level_;
  bool selected_ = false;
  bool hovered_ = false;
};

}  // namespace orvanta
