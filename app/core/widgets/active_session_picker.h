#pragma once

#include "core/services/running_sessions_source.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace orvanta {

// The choice value of the walk-in row; it is reported as none.
inline const QString kWalkInSessionValue = QStringLiteral("__walk_in_customer__");

// Puts a sale or a cafeteria order on a running session's tab: the walk-in row "بدون جلسة"
// first, then one row per session (the resource's name over the customer's), the selected one
// checked. The picker keeps no selection of its own: the caller hands the selected id back in
// (setSelectedSessionId) after each change it is told of. While disabled, nothing can be chosen.
class ActiveSessionPicker : public QWidget {
  Q_OBJECT

 public:
  using OnChanged = std::function<void(std::optional<QString>)>;

  ActiveSessionPicker(std::vector<RunningSession> sessions, std::vector<ResourceName> resources,
                      std::optional<QString> selectedSessionId, OnChanged onChanged, bool enabled = true,
                      QWidget* parent = nullptr);

  void setSessions(std::vector<RunningSession> sessions, std::vector<ResourceName> resources);
  void setSelectedSessionId(std::optional<QString> sessionId);
  void setPickerEnabled(bool enabled);

  [[nodiscard]] const std::optional<QString>& selectedSessionId() const { return selected_; }
  [[nodiscard]] bool isPickerEnabled() const { return enabled_; }
  // The list's value: the selected session's id, or kWalkInSessionValue.
  [[nodiscard]] QString value() const { return selected_.value_or(kWalkInSessionValue); }

  // Chooses a row by its value, as a tap does: reports the session id, or none for the walk-in
  // value. Ignored while disabled and for a value that is no row's.
  void choose(const QString& value);

 private:
  void rebuild();

  std::vector<RunningSession> sessions_;
  std::vector<ResourceName> resources_;
  std::optional<QString> selected_;
  OnChanged onChanged_;
  bool enabled_;
  QVBoxLayout* rows_ = nullptr;
};

}  // namespace orvanta
