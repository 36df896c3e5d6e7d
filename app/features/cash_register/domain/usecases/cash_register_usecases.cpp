/*
 * Guards the cash register's operations: input is checked here, and only what passes goes on to
 * the repository. A refusal is an already finished future, so callers handle it like any other
 * answer. Closing a shift is the one operation with two repository requests, the session count
 * first and the close only after it.
 */
#include "features/cash_register/domain/usecases/cash_register_usecases.h"

#include "core/error/future_result.h"
#include "core/utils/arabic_format.h"
#include "core/utils/money_entry_limit.h"
#include "core/utils/text_validation.h"

namespace orvanta {

// The wording around the number is the same for 1 session as for 12.
QString openSessionsRefusal(int64_t count) {
  return QStringLiteral("لا يمكن إغلاق الوردية: توجد ") + toArabicDigits(QString::number(count)) +
         QStringLiteral(" جلسة قيد التشغيل أو متوقفة مؤقتاً. أنهِ الجلسات أولاً");
}

Future<Shift> OpenShift::call(const OpenShiftParams& params) {
  // 0 is a valid float; -1 is refused here, before the entry limit, and so gets its own message.
  if (params.openingBalance < 0) {
    return readyResult<Shift>(ValidationFailure(QStringLiteral("رصيد الافتتاح يجب أن يكون موجباً أو صفر")));
  }
  if (!withinMoneyEntryLimit(params.openingBalance)) return readyResult<Shift>(moneyEntryLimitFailure());
  return repository_->openShift(params.employeeId, params.openingBalance);
}

Future<Shift> CloseShift::call(const CloseShiftParams& params) {
  if (params.actualBalance < 0) {
    return readyResult<Shift>(ValidationFailure(QStringLiteral("الرصيد الفعلي يجب أن يكون موجباً أو صفر")));
  }
  if (!withinMoneyEntryLimit(params.actualBalance)) return readyResult<Shift>(moneyEntryLimitFailure());
  // The continuation holds this copy and the params by value, so it does not need the use case
  // object to exist when the count arrives.
  auto repository = repository_;
  // The close is sent from inside the continuation, which takes a plain count: if counting fails
  // there is none to run it with, and the shift stays open.
  return thenResult(repository->countOpenSessions(), [repository, params](int64_t count) -> Future<Shift> {
    if (count >= 1) {
      return readyResult<Shift>(ConflictFailure(openSessionsRefusal(count), QStringLiteral("SHIFT_HAS_OPEN_SESSIONS")));
    }
    // The note goes as typed; the close trims it.
    return repository->closeShift(params.actualBalance, params.notes, params.shiftId, params.closingUserId);
  });
}

Future<Expense> RecordExpense::call(const RecordExpenseParams& params) {
  if (params.amount < 1) {
    return readyResult<Expense>(ValidationFailure(QStringLiteral("مبلغ المصروف يجب أن يكون أكبر من صفر")));
  }
  if (!withinMoneyEntryLimit(params.amount)) return readyResult<Expense>(moneyEntryLimitFailure());
  // Trimming comes before the empty check, so a category of spaces is refused, and the trimmed
  // text is what gets recorded.
  const QString category = params.category.trimmed();
  if (category.isEmpty()) return readyResult<Expense>(ValidationFailure(QStringLiteral("يجب تحديد فئة المصروف")));
  const QString description = params.description.trimmed();
  if (description.isEmpty()) {
    return readyResult<Expense>(ValidationFailure(QStringLiteral("يجب إدخال وصف للمصروف")));
  }
  // Category is tested before description and the first problem ends the call, so with both at
  // fault only the category is reported.
  for (const auto& [text, field] : {std::pair{category, QStringLiteral("فئة المصروف")},
                                    std::pair{description, QStringLiteral("وصف المصروف")}}) {
    if (auto problem = controlCharactersProblem(text, field, TextLines::multi)) {
      return readyResult<Expense>(ValidationFailure(*problem));
    }
  }
  return repository_->recordExpense(params.amount, category, description, params.employeeId);
}

Future<Shift> GetCurrentShift::call(const NoParams&) { return repository_->getCurrentShift(); }

Future<ShiftSummary> GetShiftSummary::call(const GetShiftSummaryParams& params) {
  // Trimming serves this test only; the id is passed on exactly as given.
  if (params.shiftId.trimmed().isEmpty()) {
    return readyResult<ShiftSummary>(ValidationFailure(QStringLiteral("معرف الوردية غير صالح")));
  }
  return repository_->getShiftSummary(params.shiftId);
}

Future<int64_t> GetCashRegisterBalance::call(const NoParams&) { return repository_->getCashRegisterBalance(); }

}  // namespace orvanta
