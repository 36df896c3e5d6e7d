#include "features/resources/presentation/widgets/resource_screen_support.h"

#include "core/navigation/app_router.h"
#include "core/utils/continuation_context.h"
#include "core/widgets/app_text.h"
#include "core/widgets/message_bar.h"

#include <QPointer>

namespace orvanta {

AppText* tableCell(const QString& text, const TextStyle& style, int width, QWidget* parent) {
  auto* label = new AppText(text, style, parent);
  label->setMaxLines(1);
  if (width > 0) label->setFixedWidth(width);
  return label;
}

std::optional<QString> signedInUserId(AppRouter* router) {
  if (!router) return std::nullopt;
  const std::optional<User> user = router->signIn().signInState().user;
  if (!user) return std::nullopt;
  return user->id;
}

void reportRowActionOutcome(QWidget* screen, QFuture<std::optional<QString>> outcome) {
  QPointer<QWidget> self(screen);
  outcome.then(continuationContext(screen), [self](const std::optional<QString>& message) {
    if (!self) return;
    if (message) {
      showFailureMessage(self, *message);
    } else {
      showSuccessMessage(self, QStringLiteral("تم التحديث"));
    }
  });
}

}  // namespace orvanta
