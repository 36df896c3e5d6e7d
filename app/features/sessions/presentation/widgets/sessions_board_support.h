#pragma once

#include "core/widgets/status_badge.h"
#include "features/resources/domain/entities/resource.h"
#include "features/sessions/domain/entities/session.h"

#include <QColor>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace orvanta {

// The board's reading of resources and running sessions, free of widgets.

// The first running session on the resource, or null.
[[nodiscard]] const Session* sessionOnResource(const std::vector<Session>& sessions, const QString& resourceId);

// What the board shows for a resource: reserved for a paused session, busy for an active one,
// else the stored status.
[[nodiscard]] ResourceStatus effectiveStatus(const Resource& resource, const std::vector<Session>& sessions);

struct ShownStatusLook {
  QString badge;
  StatusTone tone;
  QString longLabel;  // empty for available: the price is shown instead
  QColor dot;
};
[[nodiscard]] ShownStatusLook shownStatusLook(ResourceStatus status);

struct SessionsFilterData {
  QString key;
  QString label;
  int count = 0;

  friend bool operator==(const SessionsFilterData&, const SessionsFilterData&) = default;
};

// The five filter segments with their counts over all resources.
[[nodiscard]] std::vector<SessionsFilterData> sessionsFilters(const std::vector<Resource>& resources,
                                                              const std::vector<Session>& sessions);
// Whether a resource shown as `status` passes the filter `key` ("all" and unknown keys pass all).
[[nodiscard]] bool passesSessionsFilter(const QString& key, ResourceStatus status);

// Grid columns for the width left for the board, or 0 below 760 (the dense list).
[[nodiscard]] int sessionsGridColumns(int boardWidth);

// The time charge of a running session as of `now`: elapsed whole seconds at its locked rate,
// minimum and rounding, or its fixed price. Tab items, discounts, packages and tax are not in it.
[[nodiscard]] int64_t liveSessionCostPiastres(const Session& session, const DateTime& now);

// "٠١:٢٣:٠٥": hours, minutes and seconds of two digits each, Arabic-Indic digits.
[[nodiscard]] QString sessionClockText(std::chrono::seconds elapsed);
// "١س ٢٣د": whole hours and the remaining whole minutes.
[[nodiscard]] QString sessionHoursMinutesText(std::chrono::seconds elapsed);
// An amount with " ج.م".
[[nodiscard]] QString moneyText(int64_t piastres);

}  // namespace orvanta
