#pragma once

#include "features/purchasing/presentation/widgets/purchasing_permissions.h"

#include <QSizeF>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace orvanta {

class AppDialog;
class AppRouter;
class AuthCubit;
class PurchaseInvoicesCubit;
class PurchasesSummaryCubit;
class SupplierStatementCubit;
class SuppliersCubit;

// The three layouts of the purchasing screens by the width they measure: compact below 600,
// medium from 600 up to 1024, expanded from 1024.
enum class PurchasingLayoutSize { compact, medium, expanded };

[[nodiscard]] PurchasingLayoutSize purchasingLayoutSizeFor(int width);
// The height of buttons and single-line inputs in the purchasing forms: 48 compact, 38 otherwise.
[[nodiscard]] int purchasingControlHeight(PurchasingLayoutSize size);

// Design sizes (against the kit's 390 × 844 design screen) scaled to the window and clamped, so a
// desktop window neither swells nor shrinks them far from their design:
//   cw  width × width factor, within 0.85..1.25 of the design size
//   ch  height × height factor, within 0.85..1.25
//   csp font size × width factor, within 0.9 × n .. n × (text factor within 0.9..1.15)
//   cr  corner radius × text factor, within 0.85..1.25
// The text factor is the smaller of the width and height factors.
class PurchasingScreenUtilClamp {
 public:
  PurchasingScreenUtilClamp(qreal widthFactor, qreal heightFactor) : sw_(widthFactor), sh_(heightFactor) {}
  // The factors of the ScreenScale above `widget`, else of its window's size; 1 without either.
  [[nodiscard]] static PurchasingScreenUtilClamp of(const QWidget* widget);

  [[nodiscard]] qreal cw(qreal n) const;
  [[nodiscard]] qreal ch(qreal n) const;
  [[nodiscard]] qreal csp(qreal n) const;
  [[nodiscard]] qreal cr(qreal n) const;
  [[nodiscard]] int cwi(qreal n) const { return qRound(cw(n)); }
  [[nodiscard]] int chi(qreal n) const { return qRound(ch(n)); }

 private:
  qreal sw_;
  qreal sh_;
};

// Makes a modal's content; the content closes the modal with modal->closeWith(value).
using PurchasingModalBuilder = std::function<QWidget*(AppDialog* modal)>;

// Shows a form over the window of `context` without blocking: from a window width of 600 a
// centred dialog ("md", a click outside closes it without a value), below 600 a bottom sheet with
// a grab handle, its content scrolling. `done` gets the value the content closed it with, or none
// when it was closed otherwise (close button "إغلاق", Escape, a click outside).
AppDialog* showPurchasingAdaptiveModal(QWidget* context, const QString& title, const std::optional<QString>& subtitle,
                                       const PurchasingModalBuilder& builder,
                                       std::function<void(std::optional<QVariant>)> done = {});

// How a purchasing page opens another and leaves: through the router when there is one; without
// one the page is laid over the window of the page that opens it, and going back closes it.
class PurchasingNavigation {
 public:
  explicit PurchasingNavigation(AppRouter* router = nullptr) : router_(router) {}

  [[nodiscard]] AppRouter* router() const { return router_; }
  // Pushes `location`, or lays `direct()` over the window of `from`; `closed` runs once that
  // page has gone, whatever its result.
  void open(QWidget* from, const QString& location, const std::function<QWidget*()>& direct,
            std::function<void()> closed = {}) const;
  // Closes `page` when there is one to return to (a laid-over page, or a router that can pop),
  // otherwise goes to `fallback` (a refused navigation is ignored).
  void back(QWidget* page, const QString& fallback) const;

 private:
  AppRouter* router_;
};

// Where the purchasing pages get their state holders: each call makes a new holder that acts for
// the user signed in at that moment and loads nothing yet; the page that asked owns it.
struct PurchasingHolderSources {
  std::function<std::shared_ptr<SuppliersCubit>()> suppliers;
  std::function<std::shared_ptr<PurchaseInvoicesCubit>()> invoices;
  std::function<std::shared_ptr<PurchasesSummaryCubit>()> summary;
  std::function<std::shared_ptr<SupplierStatementCubit>(const QString& supplierId)> statement;
};

// What every purchasing page is given, and hands on to the pages it opens: how it navigates, the
// AuthCubit it reads the signed-in user's rights from (none: no user), and its holders' sources.
struct PurchasingPageContext {
  PurchasingNavigation navigation;
  std::shared_ptr<AuthCubit> auth;
  PurchasingHolderSources holders;

  // Asked afresh at every call, so a change of user or overrides shows at the next redraw.
  [[nodiscard]] PurchasingPermissions permissions() const;
};

// Money in piastres as shown on the purchasing screens: formatMoney and " ج.م"; "—" for a sum
// that left the 64-bit range.
[[nodiscard]] QString purchasingMoney(std::optional<int64_t> piastres);

}  // namespace orvanta
