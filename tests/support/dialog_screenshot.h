#pragma once

#include <QString>

namespace orvanta {
class AppDialog;
}

namespace orvanta::testing {

// Places `dialog` over a 1366×768 window, the size a cashier sees, and writes its screenshot at
// the size it takes there (over a small host it would be squashed). The dialog stays open.
QString saveDialogScreenshot(AppDialog* dialog, const QString& name);

}  // namespace orvanta::testing
