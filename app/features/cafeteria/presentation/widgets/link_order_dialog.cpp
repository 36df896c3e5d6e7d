/*
 * Lets the user pick one running session and hands its id back as the dialog's result. The
 * picker's callback runs choose, which keeps the id, the picker's mark and the confirm button in
 * step; confirm then closes with the kept id, while cancel dismisses without one.
 */
#include "features/cafeteria/presentation/widgets/link_order_dialog.h"

#include "core/widgets/app_button.h"
#include "features/cafeteria/presentation/cubit/cafeteria_cubit.h"
#include "core/widgets/active_session_picker.h"

#include <QPointer>
#include <QVBoxLayout>

namespace orvanta {

LinkOrderToSessionDialog::LinkOrderToSessionDialog(CafeteriaCubit& cubit, QWidget* parent)
    : AppDialog(QStringLiteral("ربط الطلب بجلسة"), new QWidget, AppDialogSize::md, parent), cubit_(cubit) {
  setObjectName(QStringLiteral("link-order-dialog"));
  auto* column = new QVBoxLayout(content());
  column->setContentsMargins(0, 0, 0, 0);
  // The callbacks hold this guarded pointer, which turns null once the dialog is destroyed, so a
  // late call does nothing instead of reaching a dead object.
  QPointer<LinkOrderToSessionDialog> self(this);
  picker_ = new ActiveSessionPicker(cubit_.state().activeSessions, cubit_.state().resources, std::nullopt,
                                    [self](std::optional<QString> id) {
                                      if (self) self->choose(std::move(id));
                                    });
  column->addWidget(picker_);
  confirm_ = new AppButton(QStringLiteral("ربط"), ButtonKind::filled);
  confirm_->setObjectName(QStringLiteral("link-order-confirm"));
  confirm_->setEnabled(false);
  confirm_->setOnPressed([self] {
    if (self && self->chosen_) self->closeWith(*self->chosen_);
  });
  auto* cancel = new AppButton(QStringLiteral("إلغاء"), ButtonKind::outlined);
  cancel->setObjectName(QStringLiteral("link-order-cancel"));
  cancel->setOnPressed([self] {
    if (self) self->dismiss();
  });
  setActions({confirm_, cancel});
  confirm_->setEnabled(chosen_.has_value());
  connect(&cubit_, &CubitSignals::stateChanged, this,
          [self] {
            if (self) self->picker_->setSessions(self->cubit_.state().activeSessions, self->cubit_.state().resources);
          });
}

// Passing nullopt clears the choice and disables confirm again. The argument is moved from on the
// first line, so the later lines must read chosen_.
void LinkOrderToSessionDialog::choose(std::optional<QString> sessionId) {
  chosen_ = std::move(sessionId);
  picker_->setSelectedSessionId(chosen_);
  confirm_->setEnabled(chosen_.has_value());
}

}  // namespace orvanta
