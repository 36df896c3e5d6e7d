#pragma once

#include <QFrame>

#include <functional>

namespace orvanta {

class AppText;
struct TextStyle;

// A table row that runs `onTap` when clicked anywhere outside its own buttons. Without `onTap`
// it is inert (no pointing hand). It takes hover events, so a screen's style sheet can give it a
// `:hover` background; its frame and background come from that style sheet.
class TappableRow : public QFrame {
 public:
  explicit TappableRow(std::function<void()> onTap, QWidget* parent = nullptr);

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  std::function<void()> onTap_;
};

// A one-line cell of such a row: `width` fixes its width (0: takes what the layout gives),
// `leftToRight` for Latin or numeric content that must not follow the row's direction.
[[nodiscard]] AppText* tableCell(const QString& text, const TextStyle& style, int width, QWidget* parent,
                                 bool leftToRight = false);

}  // namespace orvanta
