/*
 * Lets tests drive the purchasing holders over a real repository while controlling when answers
 * arrive. Each use case built here, except the product one, goes through one shared
 * WatchedPurchasingRepository, so its logs of reads and request keys cover every holder a test
 * creates. Products come from ListedProducts, whose answer the test sets directly. For ordering
 * tests, set holdReads before the holder asks, then release answers by index. PublishedStates
 * counts what a holder publishes after the counter was attached.
 */
#pragma once

#include "core/error/future_result.h"
#include "features/inventory/domain/repositories/inventory_repository.h"
#include "features/inventory/domain/usecases/inventory_usecases.h"
#include "features/purchasing/domain/usecases/purchasing_usecases.h"
#include "features/purchasing/presentation/cubit/purchase_invoices_cubit.h"
#include "features/purchasing/presentation/cubit/purchases_summary_cubit.h"
#include "features/purchasing/presentation/cubit/supplier_statement_cubit.h"
#include "features/purchasing/presentation/cubit/suppliers_cubit.h"
#include "features/purchasing/purchasing_fixture.h"

#include "support/await_future.h"

#include <QPromise>

#include <functional>
#include <set>

namespace orvanta::testing {

// The real repository seen through a window: it records the request keys and the reads it is
// asked for, can hold the answers of reads until the test releases them (in any order), and can
// fail the statement of one supplier.
class WatchedPurchasingRepository final : public PurchasingRepository {
 public:
  explicit WatchedPurchasingRepository(std::shared_ptr<PurchasingRepository> real) : real_(std::move(real)) {}

  // The read is logged and the real call made at once; holding delays only the delivery of the
  // answer. The logged word mirrors includeInactive, so a test can tell which variant a holder
  // asked for.
  Future<std::vector<SupplierWithBalance>> listSuppliers(const QString& actorId, bool includeInactive) override {
    reads.push_back(QStringLiteral("suppliers:%1").arg(includeInactive ? "all" : "active"));
    return held(real_->listSuppliers(actorId, includeInactive));
  }
  Future<Supplier> createSupplier(const QString& actorId, const QString& name, const std::optional<QString>& notes,
                                  const std::optional<QString>& phone) override {
    return real_->createSupplier(actorId, name, notes, phone);
  }
  Future<Supplier> updateSupplier(const QString& actorId, const QString& supplierId, const QString& name,
                                  const std::optional<QString>& notes, const std::optional<QString>& phone) override {
    return real_->updateSupplier(actorId, supplierId, name, notes, phone);
  }
  Future<Supplier> deactivateSupplier(const QString& actorId, const QString& supplierId) override {
    return real_->deactivateSupplier(actorId, supplierId);
  }
  Future<std::vector<PurchaseInvoice>> listPurchaseInvoices(const QString& actorId,
                                                            const std::optional<PurchaseInvoiceStatus>& status) override {
    // A missing status is logged as "all", otherwise the status token is used, for example
    // "invoices:cancelled".
    reads.push_back(QStringLiteral("invoices:%1").arg(status ? purchaseInvoiceStatusToken(*status) : QStringLiteral("all")));
    return held(real_->listPurchaseInvoices(actorId, status));
  }
  Future<PurchaseInvoice> createPurchaseInvoice(const QString& actorId, const QString& requestKey,
                                                const QString& supplierId,
                                                const std::vector<PurchaseInvoiceLineInput>& lines,
                                                const std::optional<QString>& reference,
                                                const std::optional<QString>& notes) override {
    // Logged before forwarding, so the key of a command the repository then refuses is in the list
    // as well. Tests that compare the key of a failed attempt with its resend depend on this.
    requestKeys.push_back(requestKey);
    return real_->createPurchaseInvoice(actorId, requestKey, supplierId, lines, reference, notes);
  }
  Future<PurchaseInvoice> cancelPurchaseInvoice(const QString& actorId, const QString& invoiceId) override {
    return real_->cancelPurchaseInvoice(actorId, invoiceId);
  }
  Future<PurchaseReceipt> receiveGoods(const QString& actorId, const QString& requestKey, const QString& invoiceId,
                                       const std::vector<ReceiptLineInput>& lines) override {
    requestKeys.push_back(requestKey);
    return real_->receiveGoods(actorId, requestKey, invoiceId, lines);
  }
  Future<SupplierPayment> recordSupplierPayment(const QString& actorId, const QString& supplierId, int64_t amountPiastres,
                                                SupplierPaymentMethod method, const QString& requestKey,
                                                const std::optional<QString>& notes) override {
    requestKeys.push_back(requestKey);
    return real_->recordSupplierPayment(actorId, supplierId, amountPiastres, method, requestKey, notes);
  }
  Future<SupplierStatement> getSupplierStatement(const QString& actorId, const QString& supplierId) override {
    reads.push_back(QStringLiteral("statement:") + supplierId);
    // The read is already logged at this point, so a failed statement still counts in reads. The
    // failure bypasses held() and is delivered at once even while holdReads is set, without taking
    // an index.
    if (failStatementOf && *failStatementOf == supplierId) {
      return readyResult<SupplierStatement>(DatabaseFailure(QStringLiteral("تعذر قراءة الكشف")));
    }
    return held(real_->getSupplierStatement(actorId, supplierId));
  }

  // Delivers held answer `i` (in the order the reads were asked); each once.
  void release(size_t i) { std::exchange(held_.at(i), nullptr)(); }
  // Counts released answers too, because release() empties a slot without removing it. The value
  // is therefore also the index the next held read will get.
  [[nodiscard]] size_t heldCount() const { return held_.size(); }

  // Looked at when a read is asked. Switching it off lets later reads through but does not deliver
  // the ones already held.
  bool holdReads = false;
  std::optional<QString> failStatementOf;
  // Keys of invoice creation, goods receipts and supplier payments share this one list, in call
  // order.
  std::vector<QString> requestKeys;
  // Grows over the whole test; clear it before the step whose reads are to be checked.
  std::vector<QString> reads;

 private:
  template <class T>
  Future<T> held(Future<T> real) {
    if (!holdReads) return real;
    // QPromise can only be moved, while std::function needs a copyable callable, so the promise is
    // shared with the stored closure.
    auto promise = std::make_shared<QPromise<Result<T>>>();
    // Started before the future is handed out, so the holder sees a running operation until the
    // test releases it.
    promise->start();
    // The closure keeps both the promise and the real answer alive until release. If the real
    // future has not finished by then, result() blocks until it has.
    held_.push_back([promise, real]() mutable {
      promise->addResult(real.result());
      // Must follow addResult, since a finished promise takes no more results.
      promise->finish();
    });
    return promise->future();
  }

  std::shared_ptr<PurchasingRepository> real_;
  // Slots are never erased, so indexes stay valid when answers are released out of order. A
  // released slot holds an empty function, and calling it again throws.
  std::vector<std::function<void()>> held_;
};

// The product list the invoice holder reads, answered by the test (a stand-in for inventory).
class ListedProducts final : public InventoryRepository {
 public:
  // Answers immediately with the current value of answer. It is neither logged nor held, so
  // product reads never appear in the watched repository's reads or shift its indexes.
  Future<std::vector<Product>> getProducts() override { return readyResult(answer); }
  Future<std::vector<Product>> getLowStockProducts() override { return unused<std::vector<Product>>(); }
  Future<std::vector<Product>> searchProducts(const QString&) override { return unused<std::vector<Product>>(); }
  Future<Product> addProduct(const AddProductParams&) override { return unused<Product>(); }
  Future<Product> updateProduct(const UpdateProductParams&) override { return unused<Product>(); }
  Future<void> deleteProduct(const QString&, const QString&) override { return unused<void>(); }
  Future<InventoryMovement> performStockCount(const PerformStockCountParams&) override { return unused<InventoryMovement>(); }
  Future<std::vector<Category>> getCategories() override { return unused<std::vector<Category>>(); }
  Future<Category> addCategory(const AddCategoryParams&) override { return unused<Category>(); }
  Future<Category> updateCategory(const UpdateCategoryParams&) override { return unused<Category>(); }
  Future<void> deleteCategory(const QString&) override { return unused<void>(); }

  // Starts as a successful empty list; assign a failure to make the next product read fail.
  Result<std::vector<Product>> answer = std::vector<Product>{};

 private:
  template <class T>
  static Future<T> unused() {
    // A call that purchasing should not make gets a finished failure, so the holder receives an
    // error instead of waiting forever.
    return readyResult<T>(UnexpectedFailure(QStringLiteral("not used by purchasing")));
  }
};

// Counts the states a holder publishes.
struct PublishedStates {
  // Counting starts here, so create it after the steps whose states should be ignored. The holder
  // must offer the CubitSignals signal.
  template <class Holder>
  explicit PublishedStates(Holder& holder) {
    // The context object ties the connection to this counter's lifetime: once it is destroyed, the
    // holder no longer calls into the captured this.
    QObject::connect(&holder, &CubitSignals::stateChanged, &context, [this] { ++count; });
  }
  QObject context;
  int count = 0;
};

// The purchasing fixture with the four holders' use cases over the watched repository.
class PurchasingCubitsTest : public PurchasingTest {
 protected:
  // Initialised during construction, before SetUp() runs, so the base fixture must already have
  // set repository in its own construction.
  std::shared_ptr<WatchedPurchasingRepository> watched = std::make_shared<WatchedPurchasingRepository>(repository);
  std::shared_ptr<ListedProducts> products = std::make_shared<ListedProducts>();

  // The use cases are given by position and must keep the order of the UseCases members.
  // GetProducts is the one that reads from products instead of watched.
  PurchaseInvoicesCubit::UseCases invoiceUseCases() {
    return {std::make_shared<ListPurchaseInvoices>(watched), std::make_shared<ListSuppliers>(watched),
            std::make_shared<GetProducts>(products), std::make_shared<CreatePurchaseInvoice>(watched),
            std::make_shared<ReceivePurchaseGoods>(watched), std::make_shared<CancelPurchaseInvoice>(watched)};
  }
  SuppliersCubit::UseCases supplierUseCases() {
    return {std::make_shared<ListSuppliers>(watched), std::make_shared<CreateSupplier>(watched),
            std::make_shared<UpdateSupplier>(watched), std::make_shared<DeactivateSupplier>(watched)};
  }
  // The holder acts as admin and is returned without load() having been called; tests call it
  // themselves.
  std::unique_ptr<SupplierStatementCubit> statementOf(const QString& supplierId) {
    return std::make_unique<SupplierStatementCubit>(admin, supplierId, std::make_shared<GetSupplierStatement>(watched),
                                                    std::make_shared<RecordSupplierPayment>(watched));
  }
  // Takes the fixture's clock, so a test that moves the time with setNow() also moves the periods
  // the summary computes.
  std::unique_ptr<PurchasesSummaryCubit> summary() {
    return std::make_unique<PurchasesSummaryCubit>(admin, std::make_shared<ListSuppliers>(watched),
                                                   std::make_shared<GetSupplierStatement>(watched), clock);
  }
};

}  // namespace orvanta::testing
