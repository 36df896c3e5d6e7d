#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

class QApplication;
class QPainter;
class QRectF;

namespace orvanta {

// What a control paints in one state: fill, text/icon colour and border (width 0: none).
struct ControlColors {
  QColor background;
  QColor foreground;
  QColor border;
  qreal borderWidth = 0;

  friend bool operator==(const ControlColors&, const ControlColors&) = default;
};

// The state a painted control is in when it asks the theme for its colours.
struct ControlState {
  bool enabled = true;
  bool hovered = false;
  bool pressed = false;
  bool focused = false;  // keyboard focus: the accent ring
};

enum class ButtonKind { filled, outlined, text };

// The single light theme. There is no dark variant. `lightTheme()` makes a new value each call;
// `install` puts it on the application (palette, font, style sheet for stock widgets). Painted
// controls of the kit take their colours from the functions below, so the rules live once.
struct AppThemeData {
  QPalette palette;
  QFont font;
  QString styleSheet;
  // State colours.
  QColor hover;
  QColor highlight;
  QColor splash;
  QColor focus;
};

class AppTheme {
 public:
  AppTheme() = delete;

  static constexpr qreal kFocusBorderWidth = 1.5;

  [[nodiscard]] static AppThemeData lightTheme();
  static void install(QApplication& app);

  [[nodiscard]] static ControlColors buttonColors(ButtonKind kind, const ControlState& state,
                                                  bool destructive = false);
  [[nodiscard]] static ControlColors inputColors(const ControlState& state, bool hasError);

  // Fills a rounded `rect` with the background and strokes the border inside it.
  static void paintFrame(QPainter& painter, const QRectF& rect, qreal radius, const ControlColors& colors);
};

}  // namespace orvanta
