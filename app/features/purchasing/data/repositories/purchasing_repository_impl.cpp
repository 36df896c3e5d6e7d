/*
 * Carries each purchasing operation to the database worker and brings back either its result or a
 * mapped failure. The public methods share one path: they name the required right, pack their
 * arguments into a lambda and hand both to run(), which checks the right and then calls the data
 * source. They hold no business rules and validate nothing themselves, so quantities, states and
 * request keys are judged further down. The repository keeps no state between calls beyond its two
 * shared pointers.
 */
#include "features/purchasing/data/repositories/purchasing_repository_impl.h"

#include "core/database/app_database.h"
#include "core/database/repository_operation.h"
#include "core/error/exceptions.h"
#include "core/error/failure_map.h"
#include "core/security/actor_authorizer.h"
#include "features/purchasing/data/datasources/purchasing_local_data_source.h"

namespace orvanta {

namespace {

// Must stay above kPurchasingFailures: objects at namespace scope in one source file are
// initialized in the order they are defined, and that map reads this text while it is being built.
const QString kPurchasingUnexpected = QStringLiteral("تعذر تنفيذ عملية المشتريات، لم يُحفظ شيء");

// Listed kinds keep what the data source said, so a conflict reaches the caller still as a
// conflict with its own message. A kind left out of both lists falls through to otherwise(), where
// its own text is replaced by the fixed one and only the log records the event. A new kind of
// refusal therefore has to be listed here before users can see its message.
const FailureMap kPurchasingFailures =
    FailureMap()
        .withStandardCode({Thrown::permission})
        .keeping({Thrown::notFound, Thrown::validation, Thrown::conflict, Thrown::database})
        .otherwise(FailureKind::Database, FailureText::fixed(kPurchasingUnexpected), FailureCode::standard(),
                   FailureLog::error(QStringLiteral("Purchasing operation failed")));

}  // namespace

PurchasingRepositoryImpl::PurchasingRepositoryImpl(std::shared_ptr<AppDatabase> db,
                                                   std::shared_ptr<const PurchasingLocalDataSource> source)
    : db_(std::move(db)), source_(std::move(source)) {}

// T appears only in the return type, so it cannot be deduced and every caller spells it out. The
// template body can live in this source file because only the methods below instantiate it.
template <class T, class Action>
Future<T> PurchasingRepositoryImpl::run(const QString& actorId, Permission right, Action action) {
  // The lambda owns everything it needs, because it may run after the caller's arguments are gone:
  // the copied shared pointer keeps the data source alive, and the actor id is stored as a trimmed
  // copy, so " u1 " is checked and passed on as "u1". Only the actor id is trimmed here; other
  // texts go through as given.
  return runRepositoryOperation<T>(
      *db_, kPurchasingFailures,
      [source = source_, actor = actorId.trimmed(), right, action = std::move(action)](AppDatabase& d) {
        // Has to come before the action. Its result is not inspected, so a refusal stops the
        // operation by throwing, and the action is then never reached.
        requireActorPermissionNow(d, actor, right);
        return action(*source, actor);
      });
}

Future<std::vector<SupplierWithBalance>> PurchasingRepositoryImpl::listSuppliers(const QString& actorId,
                                                                                 bool includeInactive) {
  // Reads leave the actor parameter unnamed: the id has done its work once run() has checked the
  // right, and the data source is not told who is asking.
  return run<std::vector<SupplierWithBalance>>(actorId, Permission::viewPurchasing,
                                               [includeInactive](const PurchasingLocalDataSource& s, const QString&) {
                                                 return s.listSuppliers(includeInactive);
                                               });
}

Future<Supplier> PurchasingRepositoryImpl::createSupplier(const QString& actorId, const QString& name,
                                                          const std::optional<QString>& notes,
                                                          const std::optional<QString>& phone) {
  // Capturing by value copies the strings behind the reference parameters, which a deferred call
  // needs; capturing by reference would leave it with dangling ones.
  return run<Supplier>(actorId, Permission::manageSuppliers,
                       [=](const PurchasingLocalDataSource& s, const QString& actor) {
                         // notes comes before phone. Both are optional strings, so the compiler
                         // would accept them swapped.
                         return s.createSupplier(actor, name, notes, phone);
                       });
}

Future<Supplier> PurchasingRepositoryImpl::updateSupplier(const QString& actorId, const QString& supplierId,
                                                          const QString& name, const std::optional<QString>& notes,
                                                          const std::optional<QString>& phone) {
  return run<Supplier>(actorId, Permission::manageSuppliers,
                       [=](const PurchasingLocalDataSource& s, const QString& actor) {
                         return s.updateSupplier(actor, supplierId, name, notes, phone);
                       });
}

Future<Supplier> PurchasingRepositoryImpl::deactivateSupplier(const QString& actorId, const QString& supplierId) {
  // Uses the same right as creating and editing, and returns the supplier rather than nothing, so
  // the caller gets the row as it stands afterwards.
  return run<Supplier>(actorId, Permission::manageSuppliers,
                       [supplierId](const PurchasingLocalDataSource& s, const QString& actor) {
                         return s.deactivateSupplier(actor, supplierId);
                       });
}

Future<std::vector<PurchaseInvoice>> PurchasingRepositoryImpl::listPurchaseInvoices(
    const QString& actorId, const std::optional<PurchaseInvoiceStatus>& status) {
  // An absent status is handed on as absent; what it selects is decided by the data source, not
  // here.
  return run<std::vector<PurchaseInvoice>>(actorId, Permission::viewPurchasing,
                                           [status](const PurchasingLocalDataSource& s, const QString&) {
                                             return s.listPurchaseInvoices(status);
                                           });
}

Future<PurchaseInvoice> PurchasingRepositoryImpl::createPurchaseInvoice(const QString& actorId,
                                                                        const QString& requestKey,
                                                                        const QString& supplierId,
                                                                        const std::vector<PurchaseInvoiceLineInput>& lines,
                                                                        const std::optional<QString>& reference,
                                                                        const std::optional<QString>& notes) {
  // The returned invoice has no replay mark, unlike a receipt or a payment, so the caller cannot
  // tell from it whether requestKey had been used before.
  return run<PurchaseInvoice>(actorId, Permission::managePurchaseInvoices,
                              [=](const PurchasingLocalDataSource& s, const QString& actor) {
                                return s.createPurchaseInvoice(actor, requestKey, supplierId, lines, reference, notes);
                              });
}

Future<PurchaseInvoice> PurchasingRepositoryImpl::cancelPurchaseInvoice(const QString& actorId, const QString& invoiceId) {
  // Takes no request key, unlike creation, and needs the same right as creation.
  return run<PurchaseInvoice>(actorId, Permission::managePurchaseInvoices,
                              [invoiceId](const PurchasingLocalDataSource& s, const QString& actor) {
                                return s.cancelPurchaseInvoice(actor, invoiceId);
                              });
}

Future<PurchaseReceipt> PurchasingRepositoryImpl::receiveGoods(const QString& actorId, const QString& requestKey,
                                                               const QString& invoiceId,
                                                               const std::vector<ReceiptLineInput>& lines) {
  // Receiving has a right of its own, so a user who may write invoices cannot receive goods on
  // them unless that right is held too. For a repeated requestKey the receipt comes back with
  // isReplay set.
  return run<PurchaseReceipt>(actorId, Permission::receivePurchaseGoods,
                              [=](const PurchasingLocalDataSource& s, const QString& actor) {
                                return s.receiveGoods(actor, requestKey, invoiceId, lines);
                              });
}

Future<SupplierPayment> PurchasingRepositoryImpl::recordSupplierPayment(const QString& actorId,
                                                                        const QString& supplierId,
                                                                        int64_t amountPiastres,
                                                                        SupplierPaymentMethod method,
                                                                        const QString& requestKey,
                                                                        const std::optional<QString>& notes) {
  return run<SupplierPayment>(actorId, Permission::paySuppliers,
                              [=](const PurchasingLocalDataSource& s, const QString& actor) {
                                // Here requestKey follows the amount and method, whereas the
                                // invoice and receipt calls take it straight after the actor. It
                                // has the same type as supplierId, so check the order when
                                // editing.
                                return s.recordSupplierPayment(actor, supplierId, amountPiastres, method, requestKey,
                                                               notes);
                              });
}

Future<SupplierStatement> PurchasingRepositoryImpl::getSupplierStatement(const QString& actorId,
                                                                         const QString& supplierId) {
  return run<SupplierStatement>(actorId, Permission::viewPurchasing,
                                [supplierId](const PurchasingLocalDataSource& s, const QString&) {
                                  return s.getSupplierStatement(supplierId);
                                });
}

}  // namespace orvanta
