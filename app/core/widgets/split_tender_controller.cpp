/*
 * Holds the rows of a payment split over several methods and turns them into a draft on request.
 * Edits store the raw text and emit changed(); amounts are parsed again at each read, so no
 * derived total can go stale. Sums run in 128 bits and are narrowed to 64 only after a range
 * check.
 */
#include "core/widgets/split_tender_controller.h"

#include "core/utils/money.h"
#include "core/utils/money_entry_limit.h"
#include "core/widgets/money_entry.h"

#include <limits>

namespace orvanta {

namespace {
const QString kCash = QStringLiteral("cash");
const QString kInvalidAmount = QStringLiteral("مبلغ غير صالح في أحد الأجزاء");
const QString kZeroAmount = QStringLiteral("أدخل مبلغاً أكبر من صفر لكل جزء");
const QString kShortCash = QStringLiteral("المبلغ المستلم أقل من الجزء النقدي");
const QString kOneCash = QStringLiteral("يُسمح بجزء نقدي واحد فقط");

bool fitsInt64(__int128 value) {
  return value >= std::numeric_limits<int64_t>::min() && value <= std::numeric_limits<int64_t>::max();
}
}  // namespace

void PrintTo(const SplitTenderDraft& draft, std::ostream* os) {
  *os << "{parts=[";
  for (size_t i = 0; i < draft.parts.size(); ++i) {
    if (i) *os << ", ";
    PrintTo(draft.parts[i], os);
  }
  *os << "], remaining=" << draft.remaining << ", message="
      << (draft.message ? draft.message->toStdString() : std::string("none")) << '}';
}

SplitTenderController::SplitTenderController(QObject* parent) : QObject(parent) {
  rows_.push_back({kCash, {}, {}});
  rows_.push_back({QStringLiteral("card"), {}, {}});
}

const QStringList& SplitTenderController::methods() {
  static const QStringList tokens{kCash, QStringLiteral("card"), QStringLiteral("eWallet")};
  return tokens;
}

QString SplitTenderController::methodLabel(const QString& method) {
  if (method == kCash) return QStringLiteral("نقدي");
  if (method == QLatin1String("card")) return QStringLiteral("بطاقة");
  if (method == QLatin1String("eWallet")) return QStringLiteral("محفظة");
  return method;
}

// Blank text counts as 0 and nullopt means the text could not be parsed, which lets evaluate()
// give the two cases different messages. The index is not checked here, so callers must pass a
// valid one.
std::optional<int64_t> SplitTenderController::amountOf(int index) const {
  const QString text = rows_[index].amountText.trimmed();
  if (text.isEmpty()) return 0;
  const Result<Money> parsed = parseMoneyEntry(text);
  if (parsed.isFailure()) return std::nullopt;
  return parsed.value().piastres();
}

// `except` leaves one row out, so a row that is already cash does not block itself in canBeCash().
bool SplitTenderController::hasCash(std::optional<int> except) const {
  for (int i = 0; i < rowCount(); ++i) {
    if (except && *except == i) continue;
    if (rows_[i].method == kCash) return true;
  }
  return false;
}

bool SplitTenderController::canBeCash(int index) const { return !hasCash(index); }

__int128 SplitTenderController::sumExcept(int index) const {
  __int128 sum = 0;
  for (int i = 0; i < rowCount(); ++i) {
    if (i == index) continue;
    // A row that cannot be parsed adds 0, so it does not stop another row from being filled.
    sum += amountOf(i).value_or(0);
  }
  return sum;
}

void SplitTenderController::addRow() {
  if (rowCount() >= kMaxRows) return;
  QString method;
  // The first unused method in this order wins: from the initial cash and card rows, the next row
  // is eWallet. Cash comes last and is picked only when no row has it, so adding never creates a
  // second cash row.
  for (const QString& candidate : {QStringLiteral("card"), QStringLiteral("eWallet"), kCash}) {
    const bool used = std::any_of(rows_.begin(), rows_.end(), [&](const SplitTenderRow& r) { return r.method == candidate; });
    if (!used) {
      method = candidate;
      break;
    }
  }
  if (method.isEmpty()) method = QStringLiteral("card");  // every method taken: a second card row
  rows_.push_back({method, {}, {}});
  emit changed();
}

void SplitTenderController::removeRow(int index) {
  if (rowCount() <= kMinRows || !valid(index)) return;
  rows_.erase(rows_.begin() + index);
  emit changed();
}

void SplitTenderController::setMethod(int index, const QString& method) {
  if (!valid(index)) return;
  if (method == kCash && !canBeCash(index)) return;
  rows_[index].method = method;
  // Received text belongs to cash only; without the clearing, an old value would reappear if the
  // row went back to cash.
  if (method != kCash) rows_[index].receivedText.clear();
  emit changed();
}

void SplitTenderController::fillRemaining(int index, int64_t total) {
  if (!valid(index)) return;
  // The row's own amount is left out, so repeating the fill gives the same result. With a total of
  // 10000 piastres and 6000 in the other rows, this row gets 4000; if the others already reach
  // 10000, its text is cleared.
  const __int128 rest = static_cast<__int128>(total) - sumExcept(index);
  rows_[index].amountText = rest <= 0 || !fitsInt64(rest) ? QString()
                                                          : Money::fromPiastres(static_cast<int64_t>(rest)).format();
  emit changed();
}

void SplitTenderController::setAmountText(int index, const QString& text) {
  if (!valid(index)) return;
  rows_[index].amountText = text;
  emit changed();
}

void SplitTenderController::setReceivedText(int index, const QString& text) {
  if (!valid(index)) return;
  rows_[index].receivedText = text;
  emit changed();
}

void SplitTenderController::touch() { emit changed(); }

std::optional<CashChange> SplitTenderController::cashChangeOf(int index) const {
  if (!valid(index) || rows_[index].method != kCash) return std::nullopt;
  const auto amount = amountOf(index);
  // Change needs a readable, positive amount to be measured against.
  if (!amount || *amount <= 0) return std::nullopt;
  return CashChange::of(Money::fromPiastres(*amount), rows_[index].receivedText);
}

SplitTenderDraft SplitTenderController::evaluate(int64_t total) const {
  SplitTenderDraft draft;
  __int128 sum = 0;
  // Only the first problem is kept, so the order of the checks below decides which message is
  // shown.
  auto note = [&draft](const QString& message) {
    if (!draft.message) draft.message = message;
  };
  for (int i = 0; i < rowCount(); ++i) {
    const auto amount = amountOf(i);
    // An amount whose addition would leave the 64-bit range reads as unreadable, like any
    // other amount no till could hold.
    if (!amount || *amount < 0 || !fitsInt64(sum + *amount)) {
      note(exceedsEntryLimit(rows_[i].amountText) ? moneyEntryLimitMessage() : kInvalidAmount);
      // A rejected row joins neither the sum nor the parts, so its share stays in `remaining`. For
      // a total of 10000 with one row of 6000 and one unreadable, the draft has one part, 4000
      // remaining and a message.
      continue;
    }
    if (*amount == 0) {
      note(kZeroAmount);
      continue;
    }
    sum += *amount;
    std::optional<int64_t> received;
    if (const auto change = cashChangeOf(i)) {
      if (change->status == CashReceivedStatus::exact || change->status == CashReceivedStatus::change) {
        // A blank received field leaves `received` unset, even when the status is accepted.
        if (!rows_[i].receivedText.trimmed().isEmpty()) received = change->received.piastres();
      } else {
        note(exceedsEntryLimit(rows_[i].receivedText) ? moneyEntryLimitMessage() : kShortCash);
      }
    }
    // A cash part with too little received is still added and counted; only the message marks the
    // problem. Callers must therefore look at `message` as well as `remaining`.
    draft.parts.push_back({rows_[i].method, *amount, received});
  }
  const auto cashRows = std::count_if(rows_.begin(), rows_.end(), [](const SplitTenderRow& r) { return r.method == kCash; });
  if (cashRows > 1) note(kOneCash);
  const __int128 remaining = static_cast<__int128>(total) - sum;
  if (fitsInt64(remaining)) {
    draft.remaining = static_cast<int64_t>(remaining);
  } else {
    // Saturates towards the sign of the true difference: the lowest 64-bit total minus a sum of 1
    // stays at the minimum instead of wrapping to a positive value.
    draft.remaining = remaining < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    note(kInvalidAmount);
  }
  return draft;
}

}  // namespace orvanta
