#include "features/resources/presentation/widgets/resource_screen_support.h"

#include "core/navigation/app_router.h"
#include "core/utils/continuation_context.h"
#include "core/widgets/app_text.h"
#include "core/widgets/message_bar.h"

#include <QComboBox>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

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

TappableRow::TappableRow(std::function<void()> onTap, QWidget* parent) : QWidget(parent), onTap_(std::move(onTap)) {
  if (onTap_) setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_StyledBackground);
}

void TappableRow::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && onTap_) onTap_();
}

QComboBox* labelledCombo(const QString& key, const QString& label, QWidget* parent, QLayout* into) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  column->addWidget(new AppText(label, AppTextStyles::label(), box));
  auto* combo = new QComboBox(box);
  combo->setObjectName(key);
  combo->setMinimumHeight(38);
  column->addWidget(combo);
  into->addWidget(box);
  return combo;
}

void reportRowActionOutcome(QWidget* screen, QFuture<std::optional<QString>> outcome, const QString& success) {
  QPointer<QWidget> self(screen);
  outcome.then(continuationContext(screen), [self, success](const std::optional<QString>& message) {
    if (!self) return;
    if (message) {
      showFailureMessage(self, *message);
    } else {
      showSuccessMessage(self, success);
    }
  });
}

}  // namespace orvanta
