/*
 * Builds the light theme and applies it to the application: a palette, a default font and a style
 * sheet for stock widgets, plus two application-wide event filters that adjust text editors and
 * wheel handling. install() loads the fonts first, because both the default font and the style
 * sheet name families according to what is loaded. Separately, buttonColors and inputColors turn a
 * control's state into a set of colours, which paintFrame can draw as a rounded box.
 */
#include "core/theme/app_theme.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_text_styles.h"
#include "core/theme/field_editor_style.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextOption>

namespace orvanta {

namespace {

// Gives #rrggbb and drops the alpha, so a translucent colour has to go through rgba() instead.
QString hex(const QColor& c) { return c.name(QColor::HexRgb); }

// All four parts are written as 0..255. The accent at opacity 0.25 becomes rgba(36,86,194,64).
QString rgba(const QColor& c) {
  return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

QPalette makePalette() {
  using namespace AppColors;
  QPalette p;
  p.setColor(QPalette::Window, canvas);
  p.setColor(QPalette::WindowText, textPrimary);
  p.setColor(QPalette::Base, surface);
  p.setColor(QPalette::AlternateBase, surfaceMuted);
  p.setColor(QPalette::Text, textPrimary);
  p.setColor(QPalette::PlaceholderText, textMuted);
  p.setColor(QPalette::Button, surface);
  p.setColor(QPalette::ButtonText, textPrimary);
  p.setColor(QPalette::BrightText, white);
  p.setColor(QPalette::Highlight, ink);
  p.setColor(QPalette::HighlightedText, white);
  p.setColor(QPalette::ToolTipBase, textPrimary);
  p.setColor(QPalette::ToolTipText, white);
  p.setColor(QPalette::Link, accent);
  p.setColor(QPalette::Light, surface);
  p.setColor(QPalette::Midlight, surfaceMuted);
  p.setColor(QPalette::Mid, outline);
  p.setColor(QPalette::Dark, textMuted);
  p.setColor(QPalette::Shadow, textPrimary);
  // The calls above set a role for all colour groups at once, so these disabled overrides must
  // follow them; placed earlier they would be overwritten.
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    p.setColor(QPalette::Disabled, role, textMuted);
  }
  p.setColor(QPalette::Disabled, QPalette::Button, surfaceHover);
  return p;
}

// Stock widgets that the kit does not paint itself. Sizes are logical pixels.
QString makeStyleSheet() {
  using namespace AppColors;
  // The first family is Cairo when it is loaded and the fallback otherwise. The sheet is plain
  // text fixed at this moment, so fonts have to be loaded before it is built.
  const QString family = AppFonts::families().first();
  QString css;
  // A type selector also matches subclasses, so this colour reaches practically all widgets and
  // takes precedence over the palette's text roles. Rules with a more specific selector, such as
  // those for menus or tabs, override it.
  css += QStringLiteral("QWidget { font-family: '%1'; color: %2; }\n").arg(family, hex(textPrimary));
  css += QStringLiteral("QMainWindow, QDialog { background: %1; }\n").arg(hex(canvas));
  // Only line edits whose dynamic property is "true" match. Qt evaluates such selectors when it
  // styles a widget, so the property should be set before the widget is first shown, or the widget
  // restyled afterwards.
  css += QStringLiteral("QLineEdit[%1=\"true\"] { %2 }\n")
             .arg(QLatin1String(kFieldEditorProperty), fieldEditorDeclarations());
  css += QStringLiteral("QToolTip { background: %1; color: white; border: none; padding: 4px 8px; }\n")
             .arg(hex(textPrimary));
  // Zero-sized line buttons and clear page areas leave just the handle visible. Its radius is half
  // the 8 pixel bar, which rounds the ends fully, and the 24 pixel minimum keeps it large enough
  // to grab in long content.
  css += QStringLiteral(
             "QScrollArea { background: transparent; border: none; }\n"
             "QScrollArea > QWidget > QWidget { background: transparent; }\n"
             "QScrollBar:vertical { width: 8px; background: transparent; margin: 0; }\n"
             "QScrollBar:horizontal { height: 8px; background: transparent; margin: 0; }\n"
             "QScrollBar::handle { background: %1; border-radius: 4px; min-height: 24px; min-width: 24px; }\n"
             "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }\n"
             "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }\n")
             .arg(hex(outline));
  // The default and disabled rules are equally specific, so the later one wins. Swapping them
  // would show a disabled danger entry in red.
  css += QStringLiteral(
             "QMenu { background: white; border: 1px solid %1; padding: 4px; }\n"
             "QMenu::item { padding: 6px 12px; border-radius: 4px; }\n"
             "QMenu::item:selected { background: %2; }\n"
             // AppMenu marks its danger entries as the default item; a disabled entry is grey,
             // the danger one included.
             "QMenu::item:default { color: %3; }\n"
             "QMenu::item:disabled { color: %4; }\n")
             .arg(hex(hairline), hex(surfaceHover), hex(danger), hex(textMuted));
  css += QStringLiteral(
             "QHeaderView::section { background: %1; color: %2; border: none; border-bottom: 1px solid %3;"
             " padding: 6px 8px; font-weight: 700; }\n"
             "QTableView { background: white; border: 1px solid %3; gridline-color: %3;"
             " selection-background-color: %1; selection-color: %4; }\n")
             .arg(hex(surfaceMuted), hex(textSecondary), hex(hairline), hex(textPrimary));
  css += QStringLiteral(
             "QProgressBar { background: %1; border: none; border-radius: 2px; height: 4px; }\n"
             "QProgressBar::chunk { background: %2; border-radius: 2px; }\n")
             .arg(hex(surfaceMuted), hex(ink));
  css += QStringLiteral(
             "QTabBar::tab { padding: 6px 12px; color: %1; border-bottom: 2px solid transparent; }\n"
             "QTabBar::tab:selected { color: %2; border-bottom: 2px solid %3; font-weight: 700; }\n"
             "QTabBar::tab:hover { background: %4; }\n")
             .arg(hex(textSecondary), hex(textPrimary), hex(ink), hex(surfaceHover));
  // The arguments are substituted together in one call, so a marker can be repeated: %2 fills both
  // the checked box and the radio dot. The disabled variants carry one more state than the checked
  // rules and therefore override them.
  css += QStringLiteral(
             "QCheckBox::indicator, QRadioButton::indicator { width: 14px; height: 14px; }\n"
             "QCheckBox::indicator { border: 1px solid %1; border-radius: 3px; background: white; }\n"
             "QCheckBox::indicator:checked { background: %2; border-color: %2;"
             " image: url(:/assets/widgets/check_mark.png); }\n"
             "QCheckBox::indicator:checked:disabled { background: %4; border-color: %4; }\n"
             // The box is 16 px with its border, so a radius of 8 makes it a circle; the checked dot is
             // a radial fill, since style sheets cannot draw a ring inside a ring.
             "QRadioButton::indicator { border: 1px solid %1; border-radius: 8px; background: white; }\n"
             "QRadioButton::indicator:checked { border-color: %2; background: qradialgradient(cx: 0.5, cy: 0.5,"
             " radius: 0.5, fx: 0.5, fy: 0.5, stop: 0 %2, stop: 0.52 %2, stop: 0.6 white, stop: 1 white); }\n"
             "QRadioButton::indicator:checked:disabled { border-color: %4; background: qradialgradient(cx: 0.5,"
             " cy: 0.5, radius: 0.5, fx: 0.5, fy: 0.5, stop: 0 %4, stop: 0.52 %4, stop: 0.6 white, stop: 1 white); }\n"
             "QCheckBox:focus, QRadioButton:focus { color: %3; }\n")
             .arg(hex(outline), hex(ink), hex(accent), hex(textMuted));
  // Once a combo box has a border and background from a style sheet, Qt stops drawing its native
  // frame, so the drop-down area and the arrow images are styled here too.
  css += QStringLiteral(
             "QComboBox, QPlainTextEdit, QTextEdit, QSpinBox, QDateEdit, QTimeEdit {"
             " background: white; border: 1px solid %1; border-radius: 6px; padding: 4px 8px;"
             " selection-background-color: %3; }\n"
             "QComboBox:focus, QPlainTextEdit:focus, QTextEdit:focus, QSpinBox:focus, QDateEdit:focus,"
             " QTimeEdit:focus { border: 2px solid %2; }\n"
             "QComboBox:disabled, QPlainTextEdit:disabled, QSpinBox:disabled { color: %4; }\n"
             "QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: center right;"
             " width: 24px; border: none; background: transparent; }\n"
             "QComboBox::down-arrow { image: url(:/assets/widgets/combo_arrow.png); width: 14px; height: 14px; }\n"
             "QComboBox::down-arrow:disabled { image: url(:/assets/widgets/combo_arrow_disabled.png); }\n")
             .arg(hex(hairline), hex(accent), rgba(withOpacity(accent, 0.25)), hex(textMuted));
  // Month calendars. Qt fills the navigation bar with the highlight colour (ink) and draws the
  // month and year in the button text colour, which the QWidget rule above makes dark: the bar
  // is light here and its buttons use the text colour.
  css += QStringLiteral(
             "QCalendarWidget QWidget#qt_calendar_navigationbar { background: %1; border-bottom: 1px solid %2;"
             " min-height: 40px; }\n"
             "QCalendarWidget QToolButton { color: %3; background: transparent; border: none; border-radius: 6px;"
             " padding: 4px 10px; margin: 2px; font-weight: 700; }\n"
             "QCalendarWidget QToolButton:hover, QCalendarWidget QToolButton:pressed { background: %4; }\n"
             "QCalendarWidget QToolButton::menu-indicator { image: none; width: 0; }\n"
             "QCalendarWidget QSpinBox { min-width: 72px; padding: 2px 6px; }\n"
             "QCalendarWidget QAbstractItemView { background: white; outline: none;"
             " selection-background-color: %5; selection-color: white; }\n")
             .arg(hex(surfaceMuted), hex(hairline), hex(textPrimary), hex(surfaceHover), hex(ink));
  return css;
}

// A text editor lays its paragraphs out in the direction of its widget: an Arabic screen starts
// every multi-line field on the right, also while it is empty or begins with digits or Latin.
// One rule for every QPlainTextEdit and QTextEdit the program makes, set as each is polished.
class EditorDirectionRule : public QObject {
 public:
  using QObject::QObject;

 protected:
  // Polish covers an editor's first showing, and the direction event covers later switches, when
  // layoutDirection() already returns the new value. The event is only observed and continues to
  // the editor.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Polish || event->type() == QEvent::LayoutDirectionChange) {
      if (auto* plain = qobject_cast<QPlainTextEdit*>(watched)) apply(plain->document(), plain->layoutDirection());
      else if (auto* rich = qobject_cast<QTextEdit*>(watched)) apply(rich->document(), rich->layoutDirection());
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  static void apply(QTextDocument* document, Qt::LayoutDirection direction) {
    if (!document) return;
    // Starting from the current option keeps its other settings, such as wrapping and tab stops.
    QTextOption option = document->defaultTextOption();
    // The plain editor's layout takes the alignment as it stands, so the right edge is named as such.
    const Qt::Alignment alignment = direction == Qt::RightToLeft ? Qt::AlignRight | Qt::AlignAbsolute : Qt::AlignLeft;
    // Setting the option lays the whole document out again, so an unchanged one is left alone.
    if (option.textDirection() == direction && option.alignment() == alignment) return;
    option.setTextDirection(direction);
    option.setAlignment(alignment);
    document->setDefaultTextOption(option);
  }
};

// A choice or a spin box changes only when it is clicked or typed at: a wheel turned over one
// while the dialog or page around it is scrolled scrolls that instead. Otherwise scrolling a form
// past a chosen device or time silently changes it.
class ChoiceWheelRule : public QObject {
 public:
  using QObject::QObject;

 protected:
  // Looks only at events aimed at the box itself. A wheel over the line edit inside a spin box
  // arrives here when Qt passes the unhandled event on to the parent. An open combo box list is a
  // different widget, so it scrolls as usual.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Wheel) return QObject::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !(qobject_cast<QComboBox*>(widget) || qobject_cast<QAbstractSpinBox*>(widget))) {
      return QObject::eventFilter(watched, event);
    }
    // Only the nearest enclosing scroll area gets the event. It goes to the viewport, where scroll
    // areas take their wheel input; the viewport is not a choice itself, so this filter lets the
    // resent event through.
    for (QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) {
      if (auto* area = qobject_cast<QAbstractScrollArea*>(up)) {
        QCoreApplication::sendEvent(area->viewport(), event);
        break;
      }
    }
    // Reported as handled even when no scroll area was found, so the box never sees the wheel and
    // its value stays put.
    return true;
  }
};

}  // namespace

AppThemeData AppTheme::lightTheme() {
  AppThemeData theme;
  theme.palette = makePalette();
  theme.font = AppTextStyles::body().font();
  theme.styleSheet = makeStyleSheet();
  theme.hover = AppColors::surfaceHover;
  theme.highlight = Qt::transparent;
  theme.splash = AppColors::withOpacity(AppColors::textPrimary, 0.06);
  theme.focus = AppColors::withOpacity(AppColors::accent, 0.12);
  return theme;
}

void AppTheme::install(QApplication& app) {
  // Must come before lightTheme(), which asks AppFonts for its families; otherwise the fallback
  // would be written into the font and the style sheet.
  AppFonts::load();
  const AppThemeData theme = lightTheme();
  QApplication::setPalette(theme.palette);
  QApplication::setFont(theme.font);
  app.setStyleSheet(theme.styleSheet);
  // A repeated install() refreshes the palette, font and sheet but keeps the filter already there.
  // The application owns the filter, and the QPointer turns null when it is deleted, so a later
  // application object would get a new one. The wheel rule below works the same way.
  static QPointer<EditorDirectionRule> editorDirection;
  if (!editorDirection) {
    editorDirection = new EditorDirectionRule(&app);
    app.installEventFilter(editorDirection);
  }
  static QPointer<ChoiceWheelRule> choiceWheel;
  if (!choiceWheel) {
    choiceWheel = new ChoiceWheelRule(&app);
    app.installEventFilter(choiceWheel);
  }
}

// Picks colours by kind first, then by state. Disabled wins over pressed and hovered, and the
// focus border is applied last, over whatever the kind chose.
ControlColors AppTheme::buttonColors(ButtonKind kind, const ControlState& state, bool destructive) {
  using namespace AppColors;
  ControlColors c;
  switch (kind) {
    case ButtonKind::filled:
      if (!state.enabled) {
        c = {surfaceHover, textMuted, Qt::transparent, 0};
      } else {
        QColor fill = destructive ? danger : ink;
        // Pressed is tested first because a button under the mouse is usually hovered as well. The
        // factor scales the brightness: ink's strongest channel, 22, rises to about 29 when
        // pressed and about 25 when hovered.
        if (state.pressed) fill = fill.lighter(130);
        else if (state.hovered) fill = fill.lighter(115);
        c = {fill, white, Qt::transparent, 0};
      }
      break;
    case ButtonKind::outlined:
      if (!state.enabled) {
        c = {white, textMuted, hairline, 1};
      } else {
        // Being destructive recolours only the label here; the fill and border match those of an
        // ordinary outlined button.
        c = {state.hovered || state.pressed ? surfaceHover : white, destructive ? danger : textPrimary,
             outline, 1};
      }
      break;
    case ButtonKind::text:
      // Without a fill at rest, the button shows what lies behind it, and a disabled one stays
      // clear under the pointer too.
      c = {state.enabled && (state.hovered || state.pressed) ? surfaceHover : QColor(Qt::transparent),
           !state.enabled ? textMuted : (destructive ? danger : textPrimary), Qt::transparent, 0};
      break;
  }
  // Gives filled and text buttons, which otherwise have no border, a visible one while focused.
  if (state.enabled && state.focused) {
    c.border = accent;
    c.borderWidth = kFocusBorderWidth;
  }
  return c;
}

ControlColors AppTheme::inputColors(const ControlState& state, bool hasError) {
  using namespace AppColors;
  ControlColors c{surface, state.enabled ? textPrimary : textMuted, hairline, 1};
  // The error border shows on a disabled field too, at the normal width of 1.
  if (hasError) c.border = danger;
  if (state.enabled && state.focused) {
    // A focused field with an error stays red, so only the thicker border tells that it has the
    // focus.
    c.border = hasError ? danger : accent;
    c.borderWidth = kFocusBorderWidth;
  }
  return c;
}

// Leaves its hint, brush and pen set on the painter; a caller that needs its own back saves and
// restores around the call.
void AppTheme::paintFrame(QPainter& painter, const QRectF& rect, qreal radius, const ControlColors& colors) {
  painter.setRenderHint(QPainter::Antialiasing);
  // A pen is centred on the outline, so half of it would fall outside. With a width of 2, a
  // rectangle from 0 to 40 is drawn from 1 to 39 and the stroke covers 0 to 2 and 38 to 40.
  const qreal inset = colors.borderWidth / 2;
  painter.setBrush(colors.background);
  // Qt draws a pen of width 0 as a one-pixel line, so having no border requires NoPen.
  if (colors.borderWidth > 0) painter.setPen(QPen(colors.border, colors.borderWidth));
  else painter.setPen(Qt::NoPen);
  painter.drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), radius, radius);
}

}  // namespace orvanta
