/*
 * Free functions that build the rows and panels of the settings sections. A section makes its rows
 * with settingRow or switchRow, often with editableValue as the trailing widget, and passes the
 * list to settingsPanel, which stacks them and draws the lines between. The widgets start without
 * a parent and get one when they are placed in a row or panel. The `key` becomes the row's object
 * name, and its parts add a suffix to it, such as "-subtitle" or "-switch".
 */
#include "features/settings/presentation/widgets/settings_rows.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text_styles.h"
#include "core/widgets/app_switch.h"
#include "core/widgets/app_text.h"
#include "core/widgets/dense_list.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/tappable_row.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace orvanta {

namespace {

constexpr int kTrailingMaxWidth = 360;

}  // namespace

QWidget* settingsPanel(const QList<QWidget*>& rows) {
  auto* panel = new QFrame;
  panel->setObjectName(QStringLiteral("settings-panel"));
  // The selector names the panel itself; without it the border would also be drawn around the
  // frames inside.
  panel->setStyleSheet(QStringLiteral("QFrame#settings-panel { background: %1; border: 1px solid %2; border-radius: 10px; }")
                           .arg(AppColors::surface.name(), AppColors::hairline.name()));
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(16, 6, 16, 6);
  column->setSpacing(0);
  for (int i = 0; i < rows.size(); ++i) {
    // Dividers are recognised by the object name that settingsDivider sets, so the two strings
    // must stay the same.
    const bool divider = rows[i]->objectName() == QLatin1String("settings-divider");
    const bool previousDivider = i > 0 && rows[i - 1]->objectName() == QLatin1String("settings-divider");
    // A line goes between two ordinary rows, but not above the first row or next to a divider. For
    // the rows A, B, divider, C, one is added between A and B and none elsewhere.
    if (i > 0 && !divider && !previousDivider) {
      auto* line = new QFrame(panel);
      line->setFixedHeight(1);
      line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(AppColors::hairline.name()));
      column->addWidget(line);
    }
    column->addWidget(rows[i]);
  }
  return panel;
}

QWidget* settingsDivider() {
  auto* line = new QFrame;
  line->setObjectName(QStringLiteral("settings-divider"));
  line->setFixedHeight(1);
  line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(AppColors::hairline.name()));
  return line;
}

QWidget* settingRow(const QString& key, const QString& title, const QString& subtitle, QWidget* trailing,
                    std::function<void()> onTap) {
  auto* row = new TappableRow(std::move(onTap));
  row->setObjectName(key);
  row->setMinimumHeight(48);
  row->setStyleSheet(QStringLiteral("TappableRow { background: transparent; border: none; }"));
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 8, 0, 8);
  line->setSpacing(12);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* titleText = new AppText(title, AppTextStyles::bodyStrong(), row);
  titleText->setMaxLines(2);
  texts->addWidget(titleText);
  if (!subtitle.isEmpty()) {
    auto* sub = new AppText(subtitle, AppTextStyles::captionMuted(), row);
    sub->setObjectName(key + QStringLiteral("-subtitle"));
    sub->setMaxLines(2);
    texts->addWidget(sub);
  }
  // The stretch of 1 gives the texts all the width that the trailing widget does not take.
  line->addLayout(texts, 1);
  // The trailing widget is optional. When given, it passes into the row's ownership and is held to
  // kTrailingMaxWidth, so that a long value cannot crowd out the title.
  if (trailing) {
    trailing->setParent(row);
    trailing->setMaximumWidth(kTrailingMaxWidth);
    line->addWidget(trailing, 0, Qt::AlignVCenter);
  }
  return row;
}

QWidget* editableValue(const QString& key, const QString& value, bool leftToRight) {
  auto* box = new QWidget;
  auto* line = new QHBoxLayout(box);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(6);
  // LtrText is for values such as numbers or addresses, which must not be reordered by the Arabic
  // around them.
  AppText* text = leftToRight ? new LtrText(value, AppTextStyles::body(), box) : new AppText(value, AppTextStyles::body(), box);
  text->setObjectName(key + QStringLiteral("-value"));
  line->addWidget(text);
  line->addWidget(new AppIconView(AppIcons::edit, 18, AppColors::textMuted, box));
  return box;
}

QWidget* switchRow(const QString& key, const QString& title, const QString& subtitle, bool on,
                   std::function<void(bool)> onChanged) {
  auto* toggle = new AppSwitch;
  toggle->setObjectName(key + QStringLiteral("-switch"));
  // Set before the signal is connected, so that showing the stored value does not report it as a
  // change.
  toggle->setChecked(on);
  QObject::connect(toggle, &QAbstractButton::toggled, toggle, [onChanged](bool value) { onChanged(value); });
  // A tap on the row flips the switch instead of calling onChanged itself; the toggled signal then
  // does so, once, as for a tap on the switch. onChanged must not be empty, since it is called
  // unchecked. The raw pointer is fine to capture because the row owns the switch.
  return settingRow(key, title, subtitle, toggle, [toggle] { toggle->toggle(); });
}

// The rows go to a DenseListPanel, so the divider rule of settingsPanel does not apply to them.
DenseListPanel* settingsListPanel(const QString& title, const QList<QWidget*>& rows, QWidget* parent) {
  auto* panel = new DenseListPanel(title, nullptr, DenseListPanel::Sizing::shrinkWrap, parent);
  panel->setRows(rows);
  return panel;
}

QWidget* settingsValueRow(const QString& title, QWidget* value, std::function<void()> onTap) {
  DenseRowOptions options;
  options.title = title;
  options.trailing = value;
  // The same title width for every row made here, however long its title is.
  options.titleWidth = 160;
  options.onTap = std::move(onTap);
  return new DenseRow(options);
}

}  // namespace orvanta
