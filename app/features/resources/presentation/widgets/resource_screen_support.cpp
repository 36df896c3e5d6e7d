/*
 * Supplies the shared pieces of the resource screens: a lookup of the signed-in user through the
 * router, two helpers that set up form fields, and a reporter that turns a finished change into a
 * message bar. The reporter takes an optional text in which a value means failure, the same
 * convention that failureMessageOf and the reload helpers in the header follow.
 */
#include "features/resources/presentation/widgets/resource_screen_support.h"

#include "core/database/table.h"
#include "core/navigation/app_router.h"
#include "core/utils/continuation_context.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/elided_choice.h"
#include "core/widgets/message_bar.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace orvanta {

std::optional<QString> signedInUserId(AppRouter* router) {
  if (!router) return std::nullopt;
  const std::optional<User> user = router->signIn().signInState().user;
  if (!user) return std::nullopt;
  return user->id;
}

QComboBox* labelledCombo(const QString& key, const QString& label, QWidget* parent, QLayout* into) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  column->addWidget(new AppText(label, AppTextStyles::label(), box));
  auto* combo = new ElidedComboBox(box);
  combo->setObjectName(key);
  combo->setMinimumHeight(38);
  column->addWidget(combo);
  into->addWidget(box);
  return combo;
}

void limitToStoredLength(AppTextField* field, const TableDef& table, QStringView column) {
  // When maxTextLength answers none for the column, the field keeps whatever limit it already had.
  if (const std::optional<int> limit = table.maxTextLength(column)) field->lineEdit()->setMaxLength(*limit);
}

void reportRowActionOutcome(QWidget* screen, QFuture<std::optional<QString>> outcome, const QString& success) {
  QPointer<QWidget> self(screen);
  outcome.then(continuationContext(screen), [self, success](const std::optional<QString>& message) {
    // The screen may be destroyed before the future finishes, so the guarded pointer is tested
    // first and the outcome is dropped if it is null.
    if (!self) return;
    if (message) {
      showFailureMessage(self, *message);
    } else {
      showSuccessMessage(self, success);
    }
  });
}

}  // namespace orvanta
