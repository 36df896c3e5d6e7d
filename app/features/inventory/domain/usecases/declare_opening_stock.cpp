/*
 * Turns a typed opening balance into one stock write. DeclareOpeningStock::call refuses amounts
 * over the entry limit at once; the remaining checks run on the database side, where the total
 * cost is settled and the request goes to the StockMutationPort inside a transaction. Checks
 * refuse by throwing, and guardResult turns the throw into a failed result through
 * kOpeningFailures. The barcode normalizer defined here shares nothing with that path.
 */
#include "features/inventory/domain/usecases/declare_opening_stock.h"

#include "core/database/app_database.h"
#include "core/error/exceptions.h"
#include "core/error/failure_map.h"
#include "core/error/future_result.h"
#include "core/security/actor_authorizer.h"
#include "core/utils/money.h"
#include "core/utils/text_validation.h"
#include "core/utils/money_entry_limit.h"
#include "features/inventory/domain/usecases/inventory_usecases.h"

namespace orvanta {

namespace {

[[noreturn]] void refuseOpening(const char* code, const char* message) {
  throw ValidationException(QString::fromUtf8(message), QString::fromLatin1(code));
}

// A refusal keeps its kind, message and code; anything else is a database failure that names it.
const FailureMap kOpeningFailures =
    FailureMap()
        .keeping({Thrown::validation, Thrown::permission, Thrown::notFound, Thrown::conflict, Thrown::database})
        .otherwise(FailureKind::Database, FailureText::afterTextForm(QStringLiteral("حدث خطأ غير متوقع: ")));

}  // namespace

// Outer blanks go first, then tabs and line breaks anywhere in the text, so "ab12\r\n" becomes
// "AB12". Blanks inside stay: "ab 12" becomes "AB 12".
QString BarcodeScannerService::normalize(const QString& text) const {
  QString out = text.trimmed();
  out.remove(QLatin1Char('\t')).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
  return out.toUpper();
}

int64_t DeclareOpeningStock::resolveTotalValuePiastres(int64_t quantity, std::optional<int64_t> unitCost,
                                                       std::optional<int64_t> total) {
  // Equal flags mean both costs were given or neither was; both cases are refused, so below
  // exactly one is set. With quantity 12, a unit cost of 250 gives 3000, while a total of 3000 is
  // returned as it is. Zero passes either way.
  if (unitCost.has_value() == total.has_value()) {
    refuseOpening("INVALID_OPENING_COST_MODE", "يلزم تحديد تكلفة الوحدة أو التكلفة الإجمالية فقط");
  }
  if (unitCost) {
    if (*unitCost < 0) refuseOpening("NEGATIVE_COST_INPUT", "تكلفة الوحدة الافتتاحية لا يمكن أن تكون سالبة");
    return checkedCostMultiply(quantity, *unitCost);
  }
  if (*total < 0) refuseOpening("NEGATIVE_COST_INPUT", "التكلفة الإجمالية الافتتاحية لا يمكن أن تكون سالبة");
  return *total;
}

Future<StockMutationResult> DeclareOpeningStock::call(const DeclareOpeningStockParams& params) {
  if (auto refused = entryLimitRefusal({params.unitCostPiastres, params.totalValuePiastres})) {
    return readyResult<StockMutationResult>(*refused);
  }
  // The work may run after this call has returned, so it holds its own copies of the parameters
  // and of the stock pointer.
  return db_->run([stock = stock_, params](AppDatabase& db) {
    return guardResult<StockMutationResult>(kOpeningFailures, [&] {
      const QString productId = params.productId.trimmed();
      const QString performer = params.performedBy.trimmed();
      if (productId.isEmpty()) refuseOpening("EMPTY_PRODUCT_ID", "الرجاء اختيار المنتج");
      if (performer.isEmpty()) refuseOpening("EMPTY_PERFORMED_BY", "معرّف المستخدم مطلوب");
      if (params.quantity < 1) refuseOpening("INVALID_OPENING_QUANTITY", "الكمية الافتتاحية يجب أن تكون أكبر من صفر");
      if (params.status != InventoryValuationStatus::estimatedOpening) {
        refuseOpening("MWA_INVALID_STATUS", "إعلان قيمة المخزون يقبل التقدير الافتتاحي فقط");
      }
      StockDeclareOpeningRequest request;
      request.productId = productId;
      request.quantity = params.quantity;
      request.totalValuePiastres =
          resolveTotalValuePiastres(params.quantity, params.unitCostPiastres, params.totalValuePiastres);
      request.status = params.status;
      // Built from the trimmed id, so "p1" typed with blanks around it still gives "opening:p1"
      // and meets the same earlier request.
      request.requestId = QStringLiteral("opening:") + productId;
      request.referenceId = request.requestId;
      request.performedBy = performer;
      const QString reason = params.reason.value_or(QString()).trimmed();
      refuseControlCharacters(reason, QStringLiteral("ملاحظة الافتتاح"), TextLines::multi);
      request.reason = reason.isEmpty() ? QStringLiteral("إعلان رصيد افتتاحي (تقدير افتتاحي)") : reason;
      // The declaring account is read at the write: an opening balance sets a product's stock and value.
      return db.transaction([&] {
        // Checked in the same transaction as the write and before it, so a refused account never
        // reaches declareOpening.
        requireActorPermissionNow(db, performer, Permission::adjustStock);
        return stock->declareOpening(request);
      });
    });
  });
}

}  // namespace orvanta
