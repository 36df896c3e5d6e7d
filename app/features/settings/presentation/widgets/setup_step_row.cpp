/*
 * Builds one row of the setup steps and picks one of three looks from the optional snapshot: still
 * checking, waiting, or done.
 */
#include "features/settings/presentation/widgets/setup_step_row.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_text_styles.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text.h"
#include "core/widgets/dense_list.h"

namespace orvanta {

QWidget* setupStepRow(const QString& prefix, std::function<void()> onOpen,
                      const std::optional<SetupProgressSnapshot>& snapshot, bool showOpen, SetupStep step,
                      const QString& title) {
  // Every object name below grows from this key: the prefix "setup" gives "setup-<step key>", then
  // "-status" and "-open" after it.
  const QString key = prefix + QLatin1Char('-') + setupStepKey(step);
  QString status = QStringLiteral("جارٍ التحقق");
  // A default QColor is invalid and stays so without a snapshot, which is how the row is told to
  // show no dot.
  QColor dot;
  if (snapshot) {
    const bool done = snapshot->isDone(step);
    status = done ? QStringLiteral("مكتمل") : QStringLiteral("بانتظار الإعداد");
    dot = done ? AppColors::success : AppColors::warning;
  }
  auto* statusText = new AppText(status, AppTextStyles::captionMuted());
  statusText->setObjectName(key + QStringLiteral("-status"));

  DenseRowOptions options;
  options.title = title.isEmpty() ? setupStepTitle(step) : title;
  options.statusColor = dot;
  options.trailing = statusText;
  options.titleWidth = 120;
  options.subtitleMaxLines = 1;
  // Copied rather than moved, because the button below needs the same callback.
  options.onTap = onOpen;
  if (showOpen) {
    auto* open = new AppButton(QStringLiteral("فتح"), ButtonKind::text);
    open->setObjectName(key + QStringLiteral("-open"));
    open->setOnPressed(onOpen);
    options.action = open;
  }
  auto* row = new DenseRow(options);
  row->setObjectName(key);
  return row;
}

}  // namespace orvanta
