#pragma once

#include "features/sessions/domain/entities/session_bill.h"

#include <QString>

#include <functional>

class QWidget;

namespace orvanta {

class TabVoidDialog;

// Opens "إلغاء بند من حساب الجلسة" over `context`'s window for one tab line (a point-of-sale
// charge or a cafeteria order; for an order of several items the operator may choose one item),
// with a fresh SessionTabCubit from the registry that lives and closes with the dialog. `done`
// gets true when the line (or the item) was voided, false otherwise (also when dismissed).
// Keys: "tab-void-dialog", "tab-void-reason", "tab-void-confirm", "tab-void-cancel",
// "tab-void-scope-all", "tab-void-scope-item-<item id>", "tab-void-error".
TabVoidDialog* showTabVoidDialog(QWidget* context, const QString& actorUserId, const BillLine& line,
                                 std::function<void(bool voided)> done = {});

}  // namespace orvanta
