#pragma once

#include <QString>

class QLayout;
class QWidget;

namespace orvanta {

class AppButton;

// Takes `widget` out of its parent's tree at once (so lookups by key find its successor) and
// deletes it from the event loop, which is safe while one of its children handles an event.
void discardLater(QWidget* widget);

// Empties a layout of its items, discarding their widgets the same way.
void clearLayoutLater(QLayout* layout);

// The busy look of a dialog's confirm button: a small white ring in place of its label.
void setButtonBusy(AppButton* button, bool busy, const QString& label);

}  // namespace orvanta
