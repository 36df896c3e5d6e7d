#pragma once

#include "core/widgets/customer_picker_controller.h"
#include "features/resources/domain/entities/resource.h"
#include "features/sessions/domain/entities/session.h"
#include "core/security/user.h"

#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace orvanta {

class AppDialog;
class Clock;
class GetActiveMembership;
class ReceiptPrintDispatcher;
class SessionPricingCubit;
class SessionsCubit;
class SessionTabCubit;
class SettlementCorrectionCubit;
class SettlementHistoryCubit;

// What the board's dialogs build their own state holders and reads from, a new holder for each
// dialog; the sessions page builder fills it.
struct SessionDialogSources {
  std::function<std::shared_ptr<SessionPricingCubit>()> newPricing;
  std::function<std::shared_ptr<SessionTabCubit>()> newTab;
  std::function<std::shared_ptr<SettlementHistoryCubit>()> newSettlementHistory;
  std::function<std::shared_ptr<SettlementCorrectionCubit>()> newSettlementCorrection;
  // The chosen customer's membership; none: the start dialog shows no member badge.
  std::function<std::shared_ptr<GetActiveMembership>()> activeMembership;
  // Tells the board how the receipt of an end or a correction printed; none says nothing.
  std::shared_ptr<ReceiptPrintDispatcher> receipts;
};

// The board's dialogs, each opened over the window of `context` on the board's own state
// holder, without blocking; `done` runs when it closes. Each answers the open dialog.

// "بدء جلسة جديدة": `done(true)` once a session was started, `done(false)` otherwise.
AppDialog* showStartSessionDialog(QWidget* context, std::shared_ptr<SessionsCubit> cubit,
                                  const SessionDialogSources& sources, std::vector<Resource> resources,
                                  std::optional<User> currentUser, std::optional<QString> initialResourceId,
                                  CustomerSearch search, std::function<void(bool)> done = {});

// "إنهاء الجلسة": `done(true)` once the session was ended and settled.
AppDialog* showEndSessionDialog(QWidget* context, std::shared_ptr<SessionsCubit> cubit,
                                const SessionDialogSources& sources, Session session, std::optional<User> currentUser,
                                std::shared_ptr<const Clock> clock, std::function<void(bool)> done = {});

// "إلغاء الجلسة وتسجيل السبب": `done(true)` once the session was voided.
AppDialog* showVoidSessionDialog(QWidget* context, std::shared_ptr<SessionsCubit> cubit, Session session,
                                 std::optional<User> currentUser, std::function<void(bool)> done = {});

}  // namespace orvanta
