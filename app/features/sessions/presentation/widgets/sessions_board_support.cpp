/*
 * Turns resources, sessions and raw numbers into what the board shows: statuses, filter counts,
 * column numbers, time charges and texts. The functions keep no state between calls.
 * effectiveStatus() lets a session override a resource's stored status; shownStatusLook() and
 * passesSessionsFilter() take a status as given, so they need that result for badges and counts to
 * agree.
 */
#include "features/sessions/presentation/widgets/sessions_board_support.h"

#include "core/theme/app_colors.h"
#include "core/utils/arabic_format.h"

namespace orvanta {

// The result points into `sessions`, so it is valid only while that vector is neither changed nor
// destroyed.
const Session* sessionOnResource(const std::vector<Session>& sessions, const QString& resourceId) {
  for (const Session& session : sessions) {
    if (session.resourceId == resourceId) return &session;
  }
  return nullptr;
}

ResourceStatus effectiveStatus(const Resource& resource, const std::vector<Session>& sessions) {
  const Session* session = sessionOnResource(sessions, resource.id);
  if (session && session->status == SessionStatus::Paused) return ResourceStatus::Reserved;
  if (session && session->status == SessionStatus::Active) return ResourceStatus::Busy;
  return resource.status;
}

ShownStatusLook shownStatusLook(ResourceStatus status) {
  switch (status) {
    case ResourceStatus::Available:
      return {QStringLiteral("متاح"), StatusTone::success, QString(), AppColors::success};
    case ResourceStatus::Busy:
      return {QStringLiteral("مشغول"), StatusTone::info, QStringLiteral("جلسة نشطة"), AppColors::warning};
    case ResourceStatus::Reserved:
      return {QStringLiteral("متوقف"), StatusTone::warning, QStringLiteral("متوقف مؤقتاً"), AppColors::warning};
    case ResourceStatus::Maintenance:
      return {QStringLiteral("صيانة"), StatusTone::error, QStringLiteral("تحت الصيانة"), AppColors::danger};
    case ResourceStatus::Disabled:
      break;
  }
  return {QStringLiteral("معطّل"), StatusTone::error, QStringLiteral("معطّل"), AppColors::danger};
}

std::vector<SessionsFilterData> sessionsFilters(const std::vector<Resource>& resources,
                                                const std::vector<Session>& sessions) {
  std::vector<SessionsFilterData> filters = {{QStringLiteral("all"), QStringLiteral("الكل"), 0},
                                             {QStringLiteral("available"), QStringLiteral("متاح"), 0},
                                             {QStringLiteral("busy"), QStringLiteral("مشغول"), 0},
                                             {QStringLiteral("reserved"), QStringLiteral("متوقف"), 0},
                                             {QStringLiteral("maintenance"), QStringLiteral("صيانة"), 0}};
  // A disabled resource passes only "all", so the other counts need not add up to it: two
  // available, one with an active session and one disabled give 4, 2, 1, 0, 0.
  for (const Resource& resource : resources) {
    const ResourceStatus status = effectiveStatus(resource, sessions);
    for (SessionsFilterData& filter : filters) {
      if (passesSessionsFilter(filter.key, status)) ++filter.count;
    }
  }
  return filters;
}

bool passesSessionsFilter(const QString& key, ResourceStatus status) {
  if (key == QLatin1String("available")) return status == ResourceStatus::Available;
  if (key == QLatin1String("busy")) return status == ResourceStatus::Busy;
  if (key == QLatin1String("reserved")) return status == ResourceStatus::Reserved;
  if (key == QLatin1String("maintenance")) return status == ResourceStatus::Maintenance;
  return true;
}

int sessionsGridColumns(int boardWidth) {
  if (boardWidth < 760) return 0;
  // n columns need a width of at least 262n - 12: 760 gives 772 / 262 = 2, 774 gives 3, and from
  // 2084 on the limit of 8 holds.
  return std::clamp((boardWidth + 12) / 262, 1, 8);
}

int64_t liveSessionCostPiastres(const Session& session, const DateTime& now) {
  const int64_t seconds = session.elapsedTime(now).count();
  // A price stored on a session that is not fixed-price is left out, so the calculation is given
  // no fixed price.
  const std::optional<int64_t> fixed = session.isFixedPrice() ? session.fixedPrice : std::nullopt;
  return calculateTimeCostPiastres(seconds, fixed, session.lockedHourlyRate, session.lockedMinimumCharge,
                                   session.lockedRoundingMinutes);
}

QString sessionClockText(std::chrono::seconds elapsed) {
  // A negative time, as when the start lies after the clock's reading, shows as zero.
  const int64_t total = std::max<int64_t>(0, elapsed.count());
  auto two = [](int64_t value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
  // 5025 seconds give 5025 / 3600 = 1, 83 % 60 = 23 and 5025 % 60 = 45, so 01:23:45. Two is the
  // least width: 100 hours show three digits.
  return toArabicDigits(two(total / 3600) + QLatin1Char(':') + two(total / 60 % 60) + QLatin1Char(':') +
                        two(total % 60));
}

QString sessionHoursMinutesText(std::chrono::seconds elapsed) {
  const int64_t total = std::max<int64_t>(0, elapsed.count());
  const int64_t hours = total / 3600;
  // For 5025 seconds, 83 whole minutes less 60 leave 23; the remaining seconds are dropped, not
  // rounded.
  const int64_t minutes = total / 60 - 60 * hours;
  return formatNumber(static_cast<double>(hours)) + QStringLiteral("س ") + formatNumber(static_cast<double>(minutes)) +
         QStringLiteral("د");
}

QString moneyText(int64_t piastres) { return formatMoney(Money::fromPiastres(piastres)) + QStringLiteral(" ج.م"); }

}  // namespace orvanta
