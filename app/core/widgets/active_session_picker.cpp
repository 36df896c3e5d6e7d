/*
 * Lists the running sessions as tappable rows and reports the tapped one to the owner. The setters
 * store their new data and rebuild all rows from it, so the rows hold no state that has to be kept
 * in step. A tap runs choose, which calls onChanged_ but leaves selected_ alone; the check mark
 * moves once the owner calls setSelectedSessionId.
 */
#include "core/widgets/active_session_picker.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/widgets/dense_list.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/layout_helpers.h"

#include <QFrame>
#include <QVBoxLayout>

namespace orvanta {

namespace {

QWidget* checkMark(bool checked) {
  auto* icon = new AppIconView(AppIcons::check, 20, AppColors::accent);
  icon->setFixedSize(24, 24);
  // Unchecked rows keep the space so the titles line up.
  if (!checked) icon->setColor(Qt::transparent);
  // Only the visible mark carries the name, so a lookup by it finds the checked row's icon and not
  // a transparent one.
  icon->setObjectName(checked ? QStringLiteral("active-session-check") : QString());
  return icon;
}

QWidget* divider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFixedHeight(1);
  line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(AppColors::hairline.name()));
  return line;
}

}  // namespace

ActiveSessionPicker::ActiveSessionPicker(std::vector<RunningSession> sessions, std::vector<ResourceName> resources,
                                         std::optional<QString> selectedSessionId, OnChanged onChanged,
                                         bool enabled, QWidget* parent)
    : QWidget(parent),
      sessions_(std::move(sessions)),
      resources_(std::move(resources)),
      selected_(std::move(selectedSessionId)),
      onChanged_(std::move(onChanged)),
      enabled_(enabled) {
  setObjectName(QStringLiteral("active-session-picker"));
  setLayoutDirection(Qt::RightToLeft);
  rows_ = new QVBoxLayout(this);
  rows_->setContentsMargins(0, 0, 0, 0);
  rows_->setSpacing(0);
  rebuild();
}

void ActiveSessionPicker::setSessions(std::vector<RunningSession> sessions, std::vector<ResourceName> resources) {
  sessions_ = std::move(sessions);
  resources_ = std::move(resources);
  rebuild();
}

void ActiveSessionPicker::setSelectedSessionId(std::optional<QString> sessionId) {
  // Turning the walk-in value into none lets an owner pass value() straight back. It comes before
  // the comparison, so passing it while nothing is selected causes no rebuild.
  if (sessionId && *sessionId == kWalkInSessionValue) sessionId.reset();
  if (selected_ == sessionId) return;
  selected_ = std::move(sessionId);
  rebuild();
}

void ActiveSessionPicker::setPickerEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  rebuild();
}

void ActiveSessionPicker::choose(const QString& value) {
  if (!enabled_) return;
  if (value == kWalkInSessionValue) {
    if (onChanged_) onChanged_(std::nullopt);
    return;
  }
  // The id is checked against the current list, so a value whose session has since been replaced
  // by setSessions is dropped without a report.
  for (const RunningSession& session : sessions_) {
    if (session.id == value) {
      if (onChanged_) onChanged_(value);
      return;
    }
  }
}

void ActiveSessionPicker::rebuild() {
  // A rebuild can start inside a row's own tap, when onChanged_ leads the owner to call
  // setSelectedSessionId, so the old row must outlive this call.
  clearLayoutLater(rows_);
  auto addRow = [this](const QString& key, DenseRowOptions options, bool choosable) {
    if (rows_->count() > 0) rows_->addWidget(divider(this));
    auto* row = new DenseRow(std::move(options), this);
    row->setObjectName(key);
    // A row that cannot be chosen stays enabled even when the picker is disabled; it has no tap to
    // block.
    row->setEnabled(enabled_ || !choosable);
    rows_->addWidget(row);
  };
  // The inner lambda copies the value, because the row keeps it long after the reference passed in
  // here has ended.
  auto tapTo = [this](const QString& value) { return [this, value] { choose(value); }; };

  // The walk-in row is checked only when nothing is selected. A selected id that matches no
  // session therefore leaves every row unchecked.
  addRow(QStringLiteral("active-session-picker-walk-in"),
         {.title = QStringLiteral("بدون جلسة"),
          .subtitle = QStringLiteral("عميل مباشر"),
          .trailing = checkMark(!selected_),
          .onTap = tapTo(kWalkInSessionValue)},
         true);
  if (sessions_.empty()) {
    auto* controller = new AppIconView(AppIcons::sportsEsports, 20, AppColors::textMuted);
    controller->setFixedSize(24, 24);
    addRow(QStringLiteral("active-session-picker-empty"),
           {.title = QStringLiteral("لا توجد جلسات نشطة"),
            .subtitle = QStringLiteral("يمكن إتمام العملية لعميل مباشر"),
            .leading = controller,
            .titleWidth = 140},
           false);
  }
  for (const RunningSession& session : sessions_) {
    // This name stays when no resource matches the session, so the session can still be chosen.
    QString name = QStringLiteral("جهاز غير متاح");
    for (const ResourceName& resource : resources_) {
      if (resource.id == session.resourceId) {
        name = resource.name;
        break;
      }
    }
    addRow(QStringLiteral("active-session-") + session.id,
           {.title = name,
            .subtitle = session.customerName,
            .trailing = checkMark(selected_ == session.id),
            .onTap = tapTo(session.id)},
           true);
  }
}

}  // namespace orvanta
