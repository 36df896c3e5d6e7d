/*
 * Turns purchasing data into display pieces: labels, colours and badge tones from statuses and
 * amounts, and small rows from strings that are already formatted. A missing amount becomes a dash
 * with an invalid colour, and the row builders read an invalid colour as the normal text colour,
 * so the results can be chained without a check. The trailing figures exist twice, as widgets and
 * as painted list parts. The focus memo is captured before a screen is rebuilt and restored into
 * the new one, and the last helpers decide where a wrapped line may break.
 */
#include "features/purchasing/presentation/widgets/purchasing_parts.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/arabic_format.h"
#include "core/utils/bidi_text.h"
#include "core/utils/money.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace orvanta {

QColor purchasingOwedColor(int64_t piastres) { return piastres > 0 ? AppColors::warning : AppColors::success; }

QString purchasingMoneyFigure(std::optional<int64_t> piastres) {
  return piastres ? formatMoney(Money::fromPiastres(*piastres)) : QStringLiteral("—");
}

QColor purchasingOwedFigureColor(std::optional<int64_t> piastres) {
  return piastres ? purchasingOwedColor(*piastres) : QColor();
}

QString purchaseInvoiceStatusLabel(PurchaseInvoiceStatus status) {
  switch (status) {
    case PurchaseInvoiceStatus::open:
      return QStringLiteral("مفتوحة");
    case PurchaseInvoiceStatus::partiallyReceived:
      return QStringLiteral("مستلمة جزئياً");
    case PurchaseInvoiceStatus::received:
      return QStringLiteral("مستلمة بالكامل");
    case PurchaseInvoiceStatus::cancelled:
      return QStringLiteral("ملغاة");
  }
  // Reached by a value outside the four enumerators. The switch has no default, so a compiler that
  // warns about switches can point out a newly added status here and in the tone below.
  return {};
}

StatusTone purchaseInvoiceStatusTone(PurchaseInvoiceStatus status) {
  switch (status) {
    case PurchaseInvoiceStatus::open:
      return StatusTone::info;
    case PurchaseInvoiceStatus::partiallyReceived:
      return StatusTone::warning;
    case PurchaseInvoiceStatus::received:
      return StatusTone::success;
    case PurchaseInvoiceStatus::cancelled:
      return StatusTone::neutral;
  }
  return StatusTone::neutral;
}

StatusBadge* purchaseInvoiceStatusBadge(PurchaseInvoiceStatus status, QWidget* parent) {
  return new StatusBadge(purchaseInvoiceStatusLabel(status), purchaseInvoiceStatusTone(status), true, parent);
}

// The button is made without a parent, so the caller must place it in a layout or give it one.
AppButton* purchasingBackButton(const QString& key, std::function<void()> onPressed) {
  auto* back = new AppButton(QStringLiteral("رجوع"), ButtonKind::text);
  back->setObjectName(key);
  back->setToolTip(QStringLiteral("رجوع"));
  back->setAppIcon(AppIcons::chevronRight);
  back->setOnPressed(std::move(onPressed));
  return back;
}

QWidget* purchasingLabelValueRow(const QString& label, const QString& value, PurchasingValue kind,
                                 const QColor& valueColor, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 2, 0, 2);
  layout->setSpacing(8);
  auto* labelText = new AppText(label, AppTextStyles::captionMuted(), row);
  labelText->setKeepsWordsWhole(true);
  auto* valueText = new AppText(value,
                                AppTextStyles::bodyStrong().withColor(valueColor.isValid() ? valueColor
                                                                                           : AppColors::textPrimary),
                                row);
  // A figure must not be cut, since half a phone number or amount misleads; a free text may give
  // way when the line is short.
  valueText->setKeepsWordsWhole(kind == PurchasingValue::figure);
  valueText->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
  layout->addWidget(labelText, 0);
  // The stretch takes the spare width, which pushes the value to the far end of the row.
  layout->addStretch(1);
  layout->addWidget(valueText, 0);
  return row;
}

QWidget* purchasingTrailingFigures(const QString& first, const QColor& firstColor, const QString& second,
                                   QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* top = new AppText(first, AppTextStyles::bodyStrong().withColor(firstColor.isValid() ? firstColor
                                                                                             : AppColors::textPrimary)
                                     .withTabularFigures(),
                          box);
  top->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
  top->setKeepsWordsWhole(true);
  column->addWidget(top);
  // With no second text no widget is made, so the box is one line high instead of keeping an empty
  // line.
  if (!second.isEmpty()) {
    auto* bottom = new AppText(second, AppTextStyles::captionMuted().withTabularFigures(), box);
    bottom->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    bottom->setKeepsWordsWhole(true);
    column->addWidget(bottom);
  }
  return box;
}

// Styles and the colour fallback repeat those of purchasingTrailingFigures, so a change to one
// belongs in the other too.
std::vector<ListPart> purchasingTrailingFigureParts(const QString& key, const QString& first, const QColor& firstColor,
                                                   const QString& second) {
  std::vector<ListPart> parts;
  ListPart top = ListPart::label(
      key, first,
      AppTextStyles::bodyStrong().withColor(firstColor.isValid() ? firstColor : AppColors::textPrimary).withTabularFigures());
  top.alignment = Qt::AlignTrailing;
  parts.push_back(std::move(top));
  if (!second.isEmpty()) {
    // The suffix is appended as it stands, so `key` should bring its own separator: "owed-" gives
    // "owed-second-".
    ListPart bottom = ListPart::label(key + QStringLiteral("second-"), second, AppTextStyles::captionMuted().withTabularFigures());
    bottom.alignment = Qt::AlignTrailing;
    parts.push_back(std::move(bottom));
  }
  return parts;
}

PurchasingFocusMemo PurchasingFocusMemo::capture(const QWidget* screen) {
  PurchasingFocusMemo memo;
  QWidget* focused = QApplication::focusWidget();
  // With the focus elsewhere the memo stays empty, and restore then leaves the focus alone.
  if (!focused || !screen || !screen->isAncestorOf(focused)) return memo;
  // The focused widget is often an unnamed line edit inside a keyed field, so the walk goes up to
  // the nearest named ancestor below `screen`. Names starting with "qt_" are skipped because Qt
  // gives them to its own inner widgets, and they do not identify a field.
  for (QWidget* w = focused; w && w != screen; w = w->parentWidget()) {
    if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_"))) {
      memo.key_ = w->objectName();
      break;
    }
  }
  // The cursor comes from the focused widget itself, not from the named ancestor; for anything but
  // a line edit it stays -1.
  if (auto* edit = qobject_cast<QLineEdit*>(focused)) memo.cursor_ = edit->cursorPosition();
  return memo;
}

void PurchasingFocusMemo::restore(QWidget* page) const {
  if (key_.isEmpty() || !page) return;
  // Looked up by name among the descendants of the new page, since the widget that had the focus
  // may be deleted by now. Keys must be unique within a page for this to find the right field.
  QWidget* target = page->findChild<QWidget*>(key_);
  if (!target) return;
  auto* edit = qobject_cast<QLineEdit*>(target);
  // Undoes the upward walk of capture: when the key belongs to a wrapper, the line edit inside it
  // gets the focus.
  if (!edit) edit = target->findChild<QLineEdit*>();
  QWidget* focus = edit ? static_cast<QWidget*>(edit) : target;
  if (!focus->isEnabled()) return;
  // Unlike the Tab reasons, this one does not make a line edit select its whole text, so typing
  // goes on at the cursor.
  focus->setFocus(Qt::OtherFocusReason);
  if (edit && cursor_ >= 0) edit->setCursorPosition(cursor_);
}

QString purchasingIsolated(const QString& text) {
  QString whole;
  // At most one joiner follows each character, so twice the length holds the text before the
  // isolate is added.
  whole.reserve(text.size() * 2);
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == QLatin1Char(' ')) {
      whole += QChar(QChar::Nbsp);
      continue;
    }
    whole += c;
    // A line may otherwise break after a hyphen or a slash ("PO-A", "ALEX/12").
    const bool joinsNext = i + 1 < text.size() && text[i + 1] != QLatin1Char(' ');
    if (joinsNext && (c == QLatin1Char('-') || c == QLatin1Char('/'))) whole += QChar(0x2060);  // word joiner
  }
  return leftToRightIsolate(whole);
}

// Differs from purchasingMoney in the no-break space before the unit, which keeps a wrapped line
// from starting with the unit alone.
QString purchasingMoneyInLine(std::optional<int64_t> piastres) {
  if (!piastres) return QStringLiteral("—");
  return formatMoney(Money::fromPiastres(*piastres)) + QChar(QChar::Nbsp) + QStringLiteral("ج.م");
}

QString purchasingFact(const QString& label, const QString& figure) { return label + QChar(QChar::Nbsp) + figure; }

// The no-break space ties the dot to the fact before it, and the plain space after the dot is
// where the line may wrap: "A" and "B" wrap as "A ·" and then "B".
QString purchasingFacts(const QStringList& facts) { return facts.join(QChar(QChar::Nbsp) + QStringLiteral("· ")); }

}  // namespace orvanta
