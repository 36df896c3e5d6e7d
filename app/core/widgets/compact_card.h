#pragma once

#include <QMargins>
#include <QWidget>

namespace orvanta {

class AppText;

// A white card with a hairline border and 8-unit corners for narrow layouts; the optional title
// (sectionTitle, one line) sits 8 units above the child, which is stretched to the card's width.
class CompactCard : public QWidget {
  Q_OBJECT

 public:
  explicit CompactCard(QWidget* child, const QString& title = {}, QMargins padding = {12, 12, 12, 12},
                       QWidget* parent = nullptr);
  [[nodiscard]] AppText* titleText() const { return title_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  AppText* title_ = nullptr;
};

// A bordered white panel (the frame shared by cards, list panels and strips).
void paintPanel(QWidget* widget, qreal radius = 8, const QColor& fill = QColor(0xFF, 0xFF, 0xFF));

}  // namespace orvanta
