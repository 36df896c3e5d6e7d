#pragma once

#include <QList>
#include <QString>

#include <functional>

class QWidget;

namespace orvanta {

class DenseListPanel;

// The rows every section of the settings page is made of.

// A white panel with a thin border and rounded corners around `rows`, a hairline between two
// rows (none beside a settingsDivider, which is a line of its own).
[[nodiscard]] QWidget* settingsPanel(const QList<QWidget*>& rows);
[[nodiscard]] QWidget* settingsDivider();

// A row keyed `key`: a bold title, an optional subtitle below it keyed "<key>-subtitle", and
// `trailing` at most 360 wide; the whole row reacts to taps when it has `onTap`.
[[nodiscard]] QWidget* settingRow(const QString& key, const QString& title, const QString& subtitle, QWidget* trailing,
                                  std::function<void()> onTap = {});
// The value of an editable row, keyed "<key>-value", followed by the edit icon.
[[nodiscard]] QWidget* editableValue(const QString& key, const QString& value, bool leftToRight);
// A row whose switch is keyed "<key>-switch"; a tap anywhere on the row flips it.
[[nodiscard]] QWidget* switchRow(const QString& key, const QString& title, const QString& subtitle, bool on,
                                 std::function<void(bool)> onChanged);

// A shrink-wrapped list panel, and one of its rows: a title 160 wide and its value.
[[nodiscard]] DenseListPanel* settingsListPanel(const QString& title, const QList<QWidget*>& rows, QWidget* parent);
[[nodiscard]] QWidget* settingsValueRow(const QString& title, QWidget* value, std::function<void()> onTap = {});

}  // namespace orvanta
