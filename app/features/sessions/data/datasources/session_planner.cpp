/*
 * Holds the arithmetic and the refusals behind a session's life as static functions that share no
 * state. At a start, the request is merged with its reservation, a plan is picked, and its price
 * is copied into a LockedPrice that goes into the new row. While the session runs, elapsed time is
 * added to that row. At the end, the stored row and the tab become a bill, the bill is split over
 * the tab's lines, and both feed the settlement's ledger row. Only observe() and apply() change a
 * row in place; the others return a value or throw.
 */
#include "features/sessions/data/datasources/session_planner.h"

#include "core/error/exceptions.h"
#include "core/utils/invoice_calculator.h"

#include <algorithm>

namespace orvanta {

// Blank text counts as absent, so callers can test for presence alone: "  " gives none and " a "
// gives "a".
std::optional<QString> SessionPlanner::trimmedOrNone(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  const QString t = text->trimmed();
  if (t.isEmpty()) return std::nullopt;
  return t;
}

bool SessionPlanner::isRunning(const QString& status) {
  return status == QLatin1String("active") || status == QLatin1String("paused");
}

bool SessionPlanner::isKitchenOpen(const QString& status) {
  return status == QLatin1String("pending") || status == QLatin1String("preparing") || status == QLatin1String("ready");
}

void SessionPlanner::throwNotFound() {
  throw DatabaseException(QStringLiteral("الجلسة غير موجودة"), QStringLiteral("SESSION_NOT_FOUND"));
}

// ---- Time ------------------------------------------------------------------------------------

SessionPlanner::Observation SessionPlanner::observe(SessionModel& row, SessionStatus status, const DateTime& nowUtc) {
  Observation seen;
  // A row that was never observed is measured from its start time.
  seen.anchor = row.lastObservedAt.value_or(row.startTime);
  seen.deltaMicros = nowUtc.microsecondsSinceEpoch() - seen.anchor.microsecondsSinceEpoch();
  // Nothing is added when the clock reads earlier than the anchor, and the anchor is written back
  // unchanged. With an anchor of 12:00, a reading of 11:00 only flags the row, and a later one at
  // 12:10 adds 10 minutes. Had the anchor moved to 11:00, that hour would be counted twice.
  if (seen.deltaMicros < 0) {
    row.isSuspicious = true;
    row.lastObservedAt = seen.anchor;
    seen.rolledBack = true;
  } else {
    // The status comes from the argument, not from row.status. A paused session gains nothing
    // here, yet its anchor still moves below, so the pause is not counted once it is active again.
    // The division keeps whole seconds: 2,900,000 microseconds add 2.
    if (status == SessionStatus::Active) row.accumulatedSeconds += seen.deltaMicros / 1000000;
    row.lastObservedAt = nowUtc;
  }
  row.updatedAt = nowUtc;
  return seen;
}

// An absent optional leaves the row's value as it was, so an update cannot clear a field. Status
// and updatedAt are written in every case. accumulatedSeconds is replaced by the given total, not
// added to as in observe().
void SessionPlanner::apply(SessionModel& row, const SessionUpdate& u, const DateTime& now) {
  row.status = sessionStatusName(u.status);
  if (u.accumulatedSeconds) row.accumulatedSeconds = *u.accumulatedSeconds;
  if (u.endTime) row.endTime = u.endTime;
  if (u.endTrigger) row.endTrigger = *u.endTrigger;
  if (u.lastObservedAt) row.lastObservedAt = u.lastObservedAt;
  if (u.totalCost) row.totalCost = *u.totalCost;
  if (u.voidReason) row.voidReason = u.voidReason;
  if (u.voidedAt) row.voidedAt = u.voidedAt;
  if (u.voidedBy) row.voidedBy = u.voidedBy;
  row.updatedAt = now;
}

// ---- Start -----------------------------------------------------------------------------------

StartChoice SessionPlanner::choiceOf(const StartSessionParams& p, const std::optional<QString>& reservationId,
                                     const std::optional<ReservationModel>& reservation, const QString& resourceId,
                                     const QString& alreadyStarted) {
  // The request's own values are the whole answer when no reservation id is given; otherwise they
  // are the starting point that the reservation overrides below.
  StartChoice choice{trimmedOrNone(p.customerId), p.customerName, p.customerPhone, trimmedOrNone(p.pricingPlanId)};
  if (!reservationId) return choice;
  if (!reservation || reservation->isDeleted) throw ValidationException(QStringLiteral("الحجز غير موجود"));
  // Tested before the general status check, which would otherwise refuse a completed reservation
  // with the text meant for a cancelled one or a no-show. The caller supplies the wording.
  if (reservation->status == QLatin1String("completed")) throw ConflictException(alreadyStarted);
  if (reservation->status != QLatin1String("pending") && reservation->status != QLatin1String("confirmed")) {
    throw ValidationException(QStringLiteral("لا يمكن بدء جلسة لحجز ملغي أو لم يحضر صاحبه"));
  }
  if (reservation->resourceId != resourceId) throw ValidationException(QStringLiteral("الجهاز يختلف عن جهاز الحجز"));
  // Only a plan named in the request is compared; a request without one takes the reservation's
  // plan.
  if (choice.planId && choice.planId != reservation->pricingPlanId) {
    throw ValidationException(QStringLiteral("خيار التسعير يختلف عن الحجز؛ عدّل الحجز أولاً"));
  }
  // Customer and plan are replaced even when the reservation has none, so a customer id sent with
  // the request is dropped in that case. Name and phone are replaced only by text that is not
  // blank.
  choice.customerId = trimmedOrNone(reservation->customerId);
  choice.planId = trimmedOrNone(reservation->pricingPlanId);
  if (!reservation->customerName.trimmed().isEmpty()) choice.customerName = reservation->customerName;
  if (!reservation->customerPhone.trimmed().isEmpty()) choice.customerPhone = reservation->customerPhone;
  return choice;
}

// Does not test availability: every status but maintenance reads as busy, so the caller must
// already know that the resource cannot be used.
QString SessionPlanner::unavailableText(const ResourceModel& resource) {
  return resource.status == QLatin1String("maintenance")
             ? QStringLiteral("الجهاز ") + resource.name + QStringLiteral(" تحت الصيانة حالياً")
             : QStringLiteral("الجهاز ") + resource.name + QStringLiteral(" مشغول حالياً");
}

// The result refers to an element of `selectable`, so that vector must outlive it and stay
// unchanged while the plan is in use.
const PricingPlanModel& SessionPlanner::choosePlan(const std::vector<PricingPlanModel>& selectable,
                                                   const ResourceModel& resource, const std::optional<QString>& planId) {
  const PricingPlanModel* plan = nullptr;
  auto selectableById = [&](const QString& id) -> const PricingPlanModel* {
    for (const PricingPlanModel& candidate : selectable) {
      if (candidate.id == id) return &candidate;
    }
    return nullptr;
  };
  if (!planId) {
    // The resource's own plan counts only while it is among the selectable ones. If the resource
    // points to C and only A is selectable, A is taken; if A and B are, the caller is asked to
    // choose.
    if (resource.pricingPlanId) plan = selectableById(*resource.pricingPlanId);
    if (!plan && selectable.size() == 1) plan = &selectable.front();
    if (!plan) {
      throw ValidationException(selectable.empty()
                                    ? QStringLiteral("المورد لا يملك خيار تسعير نشطًا وصالحًا؛ اضبط النشاط وخيارات التسعير أولاً")
                                    : QStringLiteral("اختر خيار التسعير"));
    }
  } else {
    // A named plan that is not selectable is refused and never swapped for the resource's default,
    // so nobody is charged by a plan they did not ask for.
    plan = selectableById(*planId);
    if (!plan) throw ValidationException(QStringLiteral("خيار التسعير غير صالح لهذا المورد أو غير نشط"));
  }
  return *plan;
}

// The plan's values are copied, so editing the plan afterwards leaves a price already locked as it
// was.
LockedPrice SessionPlanner::lockPrice(const PricingPlanModel& plan, const std::optional<ActivityModel>& activity) {
  if (!activity || activity->isArchived) throw ValidationException(QStringLiteral("نشاط المورد مؤرشف أو غير موجود"));
  LockedPrice price;
  price.planId = plan.id;
  price.planName = plan.name;
  price.activityName = activity->name;
  price.hourlyRate = plan.hourlyRate;
  price.minimumCharge = plan.minimumCharge;
  price.roundingMinutes = plan.roundingIncrementMinutes;
  const bool fixedMode = plan.billingMode == QLatin1String("fixed");
  // Fixed pricing needs both the mode and an amount above zero. A plan in fixed mode without one
  // is refused below, so it does not slip into hourly billing.
  price.fixed = fixedMode && plan.fixedPrice && *plan.fixedPrice > 0;
  if (price.fixed) price.fixedPrice = plan.fixedPrice;
  if (fixedMode && !price.fixed) {
    throw DatabaseException(QStringLiteral("السعر الثابت لخيار التسعير غير محدد"), QStringLiteral("RESOURCE_RATE_MISSING"));
  }
  // Only an hourly plan must have a rate; a fixed plan may carry a rate of 0.
  if (!price.fixed && price.hourlyRate == 0) {
    throw DatabaseException(QStringLiteral("لا توجد تعرفة محددة لهذا المورد"), QStringLiteral("RESOURCE_RATE_MISSING"));
  }
  return price;
}

SessionsCompanion SessionPlanner::sessionRow(const QString& id, const QString& resourceId, const QString& customerName,
                                             const std::optional<QString>& customerId, const QString& employeeId,
                                             const std::optional<QString>& reservationId, const QString& startTrigger,
                                             const LockedPrice& price, const std::optional<CustomerMembership>& membership,
                                             const DateTime& now) {
  // The same instant fills all three times, and the status starts as active.
  SessionsCompanion row = SessionsCompanion::insert(id, resourceId, customerName, now, QStringLiteral("active"), now, now);
  row.customerId = customerId;
  row.lockedHourlyRate = price.hourlyRate;
  row.lockedMinimumCharge = price.minimumCharge;
  row.lockedRoundingMinutes = price.roundingMinutes;
  row.pricingPlanId = std::optional<QString>(price.planId);
  row.pricingOptionName = std::optional<QString>(price.planName);
  row.billingMode = std::optional<QString>(price.fixed ? QStringLiteral("fixed") : QStringLiteral("hourly"));
  row.fixedPrice = price.fixedPrice;
  row.activityName = std::optional<QString>(price.activityName);
  row.reservationId = reservationId;
  // The percentage is copied at the start, and bill() reads it from the row, so a later change to
  // the membership does not alter this session's discount.
  if (membership) {
    row.memberDiscountPercent = std::optional<int64_t>(membership->discountPercent);
    row.membershipId = std::optional<QString>(membership->id);
  }
  // Sets the first anchor, from which the first observe() measures.
  row.lastObservedAt = std::optional<DateTime>(now);
  row.employeeId = std::optional<QString>(employeeId);
  row.startTrigger = startTrigger;
  return row;
}

// ---- The bill --------------------------------------------------------------------------------

SessionBill SessionPlanner::bill(
    const Session& session, const QString& resourceName,
    const std::vector<std::pair<CafeteriaOrderModel, std::vector<CafeteriaOrderItemModel>>>& orders,
    const std::vector<TransactionModel>& charges, const std::vector<PlannedPackageUsage>& takes,
    const std::optional<SessionModel>& row, int64_t taxRateBps) {
  SessionBill bill;
  // The charges' discounts and taxes are gathered apart from their lines, because the lines show
  // prices before both and the total applies them once at the foot.
  int64_t chargeDiscount = 0;
  int64_t chargeTax = 0;
  int64_t cafeteriaTotal = 0;
  for (const auto& [order, items] : orders) {
    BillLine line = cafeteriaOrderBillLine(order.id, order.total);
    for (const CafeteriaOrderItemModel& item : items) line.items.push_back({item.id, item.productName, item.quantity, item.total});
    cafeteriaTotal += order.total;
    bill.lines.push_back(std::move(line));
  }
  for (const TransactionModel& charge : charges) {
    BillLine line;
    line.label = QStringLiteral("مشتريات على الحساب ") + charge.id;
    // Rebuilds the price before discount and tax from the amount charged. An amount of 1,050 with
    // a discount of 100 and a tax of 150 gives a line of 1,000.
    line.unitPrice = line.total = charge.amount + charge.discount - charge.tax;
    line.source = BillLineSource::posCharge;
    line.sourceId = charge.id;
    chargeDiscount += charge.discount;
    chargeTax += charge.tax;
    bill.lines.push_back(std::move(line));
  }
  for (const BillLine& line : bill.lines) bill.linesTotal += line.total;

  const int64_t minutes = calculateBillableMinutes(session.billableSeconds());
  for (const PlannedPackageUsage& take : takes) {
    bill.packageCoverages.push_back({take.package.id, take.package.nameSnapshot, take.minutes, take.value});
  }
  // Must follow the loop above, since the covered minutes come from the coverages just added.
  const int64_t covered = bill.coveredMinutes();
  // With a package in play, only the uncovered minutes are priced, counted from whole billable
  // minutes instead of raw seconds: 90 minutes with 60 covered leave 1,800 seconds. The minimum
  // charge is dropped as well, so it is not asked for on top of the package.
  const int64_t seconds = covered > 0 ? (minutes - covered) * 60 : session.billableSeconds();
  const int64_t minimum = covered > 0 ? 0 : session.lockedMinimumCharge;
  const int64_t timeCost = calculateTimeCostPiastres(seconds, session.fixedChargePiastres(), session.lockedHourlyRate,
                                                     minimum, session.lockedRoundingMinutes);

  const int64_t percent = row ? row->memberDiscountPercent.value_or(0) : 0;
  // The membership discount is worked out on the time alone, not on the tab.
  const int64_t memberDiscount = CustomerMembership::discountOn(timeCost, percent);
  // Time and cafeteria are taxed together after the membership discount; the charges stay out
  // because they carry their own tax. Time of 6,000, cafeteria of 2,000 and a discount of 600 give
  // a base of 7,400.
  const int64_t timeTax = InvoiceCalculator::taxOnNet(std::max<int64_t>(0, timeCost + cafeteriaTotal - memberDiscount), taxRateBps);

  bill.sessionId = session.id;
  bill.pricingPlanId = session.pricingPlanId;
  bill.pricingOptionName = session.pricingOptionName;
  bill.activityName = session.activityName;
  bill.resourceName = resourceName;
  bill.startTime = session.startTime;
  bill.endTime = session.endTime;
  bill.billableMinutes = minutes;
  bill.hourlyRate = session.lockedHourlyRate;
  bill.isFixedPrice = session.isFixedPrice();
  bill.timeCost = timeCost;
  bill.discount = chargeDiscount;
  bill.memberDiscount = memberDiscount;
  // A discount that comes to nothing leaves the percentage at 0 and the membership unnamed, so the
  // bill does not credit a membership that took nothing off.
  bill.memberDiscountPercent = memberDiscount >= 1 ? percent : 0;
  if (memberDiscount >= 1 && row) bill.membershipId = row->membershipId;
  bill.tax = timeTax + chargeTax;
  // linesTotal holds the cafeteria orders and the charges before their discount and tax. With the
  // figures above, a tax of 740 on the base and the 1,000 charge line, this is 6,000 + 3,000 + 890
  // - 600 - 100 = 9,190.
  bill.total = std::max<int64_t>(0, timeCost + bill.linesTotal + bill.tax - memberDiscount - chargeDiscount);
  bill.taxRateBps = taxRateBps;
  return bill;
}

std::pair<std::vector<SettledPosCharge>, std::vector<SettledCafeteriaOrder>> SessionPlanner::settledTab(
    const StoredBill& tab) {
  std::vector<SettledPosCharge> charges;
  std::vector<SettledCafeteriaOrder> orders;
  for (const auto& [charge, items] : tab.charges) {
    SettledPosCharge settled{charge.amount, charge.tax, {}};
    // Each item goes in net of its own discount, with its tax beside it, while the charge's amount
    // above is passed as stored.
    for (const TransactionItemModel& item : items) settled.lines.push_back({item.id, item.total - item.discount, item.tax});
    charges.push_back(std::move(settled));
  }
  for (const auto& [order, items] : tab.orders) {
    SettledCafeteriaOrder settled{order.total, {}};
    for (const CafeteriaOrderItemModel& item : items) settled.items.emplace_back(item.id, item.total);
    orders.push_back(std::move(settled));
  }
  return {std::move(charges), std::move(orders)};
}

SettlementAllocations SessionPlanner::snapshot(const StoredBill& tab, int64_t billTotal, int64_t loyaltyDiscount,
                                               int64_t billTax, int64_t memberDiscount, int64_t memberDiscountPercent,
                                               const std::optional<QString>& membershipId) {
  std::vector<SettlementLineSnapshot> lines;
  for (const auto& [charge, items] : tab.charges) {
    for (const TransactionItemModel& item : items) {
      lines.push_back({item.id, item.productId, item.productName, item.quantity, item.unitPrice, 0, 0, true, std::nullopt});
    }
  }
  for (const auto& [order, items] : tab.orders) {
    // The status belongs to the order, so all its items share one answer. Items of point-of-sale
    // charges are marked restockable without a test and carry no order id.
    const bool restockable = isKitchenOpen(order.status);
    for (const CafeteriaOrderItemModel& item : items) {
      lines.push_back({item.id, item.productId, item.productName, item.quantity, item.unitPrice, 0, 0, restockable, order.id});
    }
  }
  const auto [charges, orders] = settledTab(tab);
  // `billTotal` must be the total before the loyalty discount, which is taken off in the next
  // step; passing a reduced one would deduct it twice. A bill of 10,000 with 1,000 of loyalty is
  // allocated as 10,000, then scaled to 9,000.
  const SettlementAllocation allocation = allocateSettlement(billTotal, charges, orders, billTax);
  // The loyalty discount comes off every component, tax included, in proportion.
  SettlementAllocations snapshot = paidShares(allocation, billTotal - loyaltyDiscount, std::move(lines));
  snapshot.loyaltyDiscount = loyaltyDiscount;
  // Recorded for reference only: the total from bill() already has the membership discount taken
  // off, so it is not subtracted here.
  snapshot.memberDiscount = memberDiscount;
  snapshot.memberDiscountPercent = memberDiscountPercent;
  snapshot.membershipId = membershipId;
  return snapshot;
}

// ---- The end ---------------------------------------------------------------------------------

void SessionPlanner::requireEndable(const SessionModel& row) {
  // Finished sessions are caught first to get their own error code; any other status that is not
  // running falls to the check below.
  if (row.status == QLatin1String("completed") || row.status == QLatin1String("cancelled")) {
    throw DatabaseException(QStringLiteral("الجلسة منتهية بالفعل"), QStringLiteral("SESSION_ALREADY_ENDED"));
  }
  if (!isRunning(row.status)) {
    throw DatabaseException(QStringLiteral("لا يمكن إنهاء الجلسة في حالتها الحالية"), QStringLiteral("SESSION_INVALID_STATUS"));
  }
}

bool SessionPlanner::takesCash(const QString& method, const std::optional<std::vector<TenderPart>>& tenderParts,
                               int64_t amountDue) {
  if (method == QLatin1String("mixed")) {
    // Also guarantees that the parts read further down exist. For every other method the parts are
    // ignored.
    if (!tenderParts || tenderParts->empty()) {
      throw DatabaseException(QStringLiteral("الدفع المختلط يحتاج تحديد أجزاء الدفع"), QStringLiteral("MIXED_TENDERS_REQUIRED"));
    }
    TenderSplit::validate(*tenderParts, amountDue);
  }
  bool cash = method == QLatin1String("cash");
  if (method == QLatin1String("mixed")) {
    // One cash part is enough, whatever the other parts are.
    for (const TenderPart& part : *tenderParts) cash = cash || part.method == QLatin1String("cash");
  }
  return cash;
}

TransactionRow SessionPlanner::settlementRow(const QString& settlementId, const QString& sessionId,
                                             const EndSessionParams& p, const QString& employeeId, int64_t amountDue,
                                             int64_t loyaltyDiscount, const SessionBill& bill,
                                             const std::optional<SettlementAllocations>& snapshot,
                                             const std::optional<QString>& shiftId,
                                             const std::optional<QString>& customerId,
                                             const std::optional<DateTime>& dueAt, const DateTime& stamp) {
  // The idempotency key is built from the session, not from the settlement id, so a second attempt
  // to settle the same session carries the same key. With a snapshot, the discount joins loyalty
  // and membership (500 and 600 give 1,100) and the tax is the share left after loyalty. Without
  // one, the discount is 0 and the bill's tax stands.
  return {.id = settlementId,
          .type = QStringLiteral("session_settlement"),
          .amount = amountDue,
          .discount = snapshot ? loyaltyDiscount + bill.memberDiscount : 0,
          .tax = snapshot ? snapshot->tax() : bill.tax,
          .paymentMethod = p.paymentMethod,
          .employeeId = employeeId,
          .at = stamp,
          .idempotencyKey = QStringLiteral("session-settlement:") + sessionId,
          .sessionId = sessionId,
          .shiftId = shiftId,
          .customerId = customerId,
          .dueAt = dueAt,
          .notes = snapshot ? snapshot->settlementNotes() : SettlementAllocations::kSettlementNotesPrefix};
}

}  // namespace orvanta
