#pragma once

#include <QSize>
#include <QString>

class QWidget;

namespace orvanta::testing {

// Lays `widget` out at `size` on the offscreen platform, renders it and writes
// <build>/screenshots/<name>.png for a person to look at. Returns the file's path.
QString saveScreenshot(QWidget* widget, const QString& name, QSize size = {});

// Shows `widget` at `size` and lets pending layout and paint events run.
void showAndSettle(QWidget* widget, QSize size = {});

}  // namespace orvanta::testing

namespace orvanta::testing {

// Types `text` into `widget` one character at a time as key presses carrying that text, which,
// unlike QTest::keyClicks, also works for Arabic letters and digits.
void typeText(QWidget* widget, const QString& text);

}  // namespace orvanta::testing
