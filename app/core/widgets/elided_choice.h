#pragma once

#include <QCheckBox>
#include <QComboBox>

namespace orvanta {

// Choices whose texts come from stored names (an activity, a pricing option) of up to a hundred
// characters. Neither widens its form for a long text: each takes the width its layout gives and
// draws the text cut with an ellipsis there, the whole text in its tooltip.

// A drop-down sized for a few characters, its current text elided to the edit field.
class ElidedComboBox : public QComboBox {
  Q_OBJECT

 public:
  explicit ElidedComboBox(QWidget* parent = nullptr);

  // The current text as drawn now (the placeholder while nothing is chosen): whole when it fits,
  // else cut with an ellipsis.
  [[nodiscard]] QString shownText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  [[nodiscard]] int textWidth() const;
  [[nodiscard]] bool showsPlaceholder() const;
};

// A check box whose label is elided to the check box's width.
class ElidedCheckBox : public QCheckBox {
  Q_OBJECT

 public:
  explicit ElidedCheckBox(const QString& text, QWidget* parent = nullptr);

  [[nodiscard]] const QString& fullText() const { return fullText_; }
  [[nodiscard]] QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void elide();

  QString fullText_;
};

}  // namespace orvanta
