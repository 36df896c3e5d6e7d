#pragma once

#include "core/theme/app_text_styles.h"
#include "core/utils/date_time.h"
#include "core/utils/money.h"
#include "core/widgets/app_text.h"

#include <QWidget>

#include <optional>

namespace orvanta {

struct ListPart;

// An amount in Arabic-Indic digits (formatMoney) kept left to right inside right-to-left text,
// followed by a space and the suffix at 0.85 of the size; one line. Short of room it is drawn
// smaller (down to kSmallestScale) rather than cut; past that the amount ends in an ellipsis and
// the whole reading is its tooltip. Default style: bold 16 with tabular figures.
class AppMoneyText : public QWidget {
  Q_OBJECT

 public:
  explicit AppMoneyText(Money money, std::optional<TextStyle> style = std::nullopt,
                        const QString& suffix = QStringLiteral("ج.م"), QWidget* parent = nullptr);

  void setMoney(Money money);
  [[nodiscard]] Money money() const { return money_; }
  void setSuffix(const QString& suffix);
  // The amount as shown ("١٬٢٣٤٬٥٦٧٫٨٩").
  [[nodiscard]] QString amountText() const;
  // The whole reading: amount, space, suffix.
  [[nodiscard]] QString text() const;
  [[nodiscard]] const TextStyle& style() const { return style_; }
  [[nodiscard]] TextStyle suffixStyle() const;

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;
  // The factor the text is drawn at in the current width (1 when it fits).
  [[nodiscard]] qreal fitScale() const;

  static constexpr qreal kSmallestScale = 0.6;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void updateCutTip();

  Money money_;
  TextStyle style_;
  QString suffix_;
};

// A number already formatted by the caller, as an isolated figure (LTR, tabular, ambient start).
class AppNumberText : public AppText {
  Q_OBJECT
 public:
  explicit AppNumberText(const QString& text, std::optional<TextStyle> style = std::nullopt, QWidget* parent = nullptr);
};

enum class AppDateKind { date, time, dateTime, monthYear };

// A date or time in Arabic-Indic digits. Digit-only forms (date; time and date-time on the
// 24-hour clock) are isolated figures; forms with Arabic words (month names, "ص"/"م") follow the
// surrounding direction.
class AppDateText : public AppText {
  Q_OBJECT
 public:
  AppDateText(const DateTime& value, AppDateKind kind, bool twelveHour = false,
              std::optional<TextStyle> style = std::nullopt, QWidget* parent = nullptr);
  void setValue(const DateTime& value);
  [[nodiscard]] static QString textFor(const DateTime& value, AppDateKind kind, bool twelveHour);
  [[nodiscard]] static bool isFigureForm(AppDateKind kind, bool twelveHour);

 private:
  AppDateKind kind_;
  bool twelveHour_;
};

// The same amount as a piece of a painted list row, keyed `key` (less the row's id): the amount
// in the money text's style and the suffix at 0.85 of its size after it.
[[nodiscard]] ListPart moneyListPart(const QString& key, Money money, std::optional<TextStyle> style = std::nullopt,
                                     const QString& suffix = QStringLiteral("ج.م"));

}  // namespace orvanta
