/*
 * Runs the purchasing hub: it maps tabs to query values and labels, owns the state holders its
 * tabs draw from, and builds the header and the current tab's body. The constructor makes the
 * holders and starts their loads before it starts rendering, because the header and tabs read them
 * without null checks. Each render replaces the whole page, so what must outlast a redraw (search
 * text, selections, the back button) lives in the screen and not in the tab. Pages opened from
 * here get copies of the context and, for invoices, a share of the same holder.
 */
#include "features/purchasing/presentation/screens/purchasing_screen.h"

#include "core/navigation/app_route.h"
#include "core/theme/app_icons.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_segmented_control.h"
#include "core/widgets/page_header.h"
#include "core/widgets/retail_shell.h"
#include "features/purchasing/presentation/cubit/purchase_invoices_cubit.h"
#include "features/purchasing/presentation/cubit/purchases_summary_cubit.h"
#include "features/purchasing/presentation/cubit/supplier_statement_cubit.h"
#include "features/purchasing/presentation/cubit/suppliers_cubit.h"
#include "features/purchasing/presentation/screens/purchase_invoice_detail_screen.h"
#include "features/purchasing/presentation/screens/purchase_invoice_form_screen.h"
#include "features/purchasing/presentation/screens/purchasing_invoices_tab.h"
#include "features/purchasing/presentation/screens/purchasing_summary_tab.h"
#include "features/purchasing/presentation/screens/purchasing_suppliers_tab.h"
#include "features/purchasing/presentation/screens/supplier_statement_screen.h"
#include "features/purchasing/presentation/widgets/purchasing_parts.h"
#include "features/purchasing/presentation/widgets/supplier_form_dialog.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace orvanta {

namespace {

// The tabs in their order, with their query values and labels.
struct HubTabName {
  PurchasingHubTab tab;
  const char* query;
  const char* label;
};
// The order here is the order of the segments in the header. Each row carries its enum value, so
// lookups do not depend on a row's position.
constexpr HubTabName kHubTabs[] = {{PurchasingHubTab::suppliers, "suppliers", "الموردون"},
                                   {PurchasingHubTab::invoices, "invoices", "فواتير الشراء"},
                                   {PurchasingHubTab::summary, "summary", "ملخص المشتريات"}};

// Points into the constant table, so the result stays valid; null for a value that has no row,
// which both callers below turn into an empty string.
const HubTabName* hubTabName(PurchasingHubTab tab) {
  for (const HubTabName& name : kHubTabs) {
    if (name.tab == tab) return &name;
  }
  return nullptr;
}

// Keeps an id from breaking the route's query: "a&b" becomes "a%26b" and so stays one value after
// "?id=".
QString queryEncoded(const QString& id) { return QString::fromUtf8(QUrl::toPercentEncoding(id)); }

}  // namespace

QString purchasingHubTabQueryValue(PurchasingHubTab tab) {
  const HubTabName* name = hubTabName(tab);
  return name ? QString::fromLatin1(name->query) : QString();
}

QString purchasingHubTabLabel(PurchasingHubTab tab) {
  const HubTabName* name = hubTabName(tab);
  return name ? QString::fromUtf8(name->label) : QString();
}

PurchasingHubTab purchasingHubTabFromQuery(const std::optional<QString>& text) {
  if (!text) return PurchasingHubTab::suppliers;
  for (const HubTabName& name : kHubTabs) {
    // The comparison is case-sensitive, so "invoices" finds its tab while "Invoices" falls through
    // to suppliers.
    if (QLatin1String(name.query) == *text) return name.tab;
  }
  return PurchasingHubTab::suppliers;
}

PurchasingScreen::PurchasingScreen(PurchasingPageContext context, std::optional<QString> tabQuery, QWidget* parent)
    : AppScreen(QStringLiteral("purchasing-screen"), parent),
      context_(std::move(context)),
      activeTab_(purchasingHubTabFromQuery(tabQuery)) {
  fillWithCanvas();
  suppliers_ = context_.holders.suppliers();
  invoices_ = context_.holders.invoices();
  summary_ = context_.holders.summary();
  (void)suppliers_->load();
  (void)invoices_->load();
  (void)summary_->load();
  back_ = purchasingBackButton(QStringLiteral("purchasing-back"),
                               [this] { context_.navigation.back(this, AppRoutes::inventory); });
  back_->setParent(this);
  // Stays hidden until buildHeader picks it as the leading control; otherwise it would lie loose
  // over the page as a direct child of the screen.
  back_->hide();
  switchByWidth({600, 1024});
  // The callback loads a holder again only when it is empty, idle and without an error. A load
  // still running is not doubled, and a failed one is not repeated by itself but waits for a
  // refresh.
  start(
      [this] {
        const SuppliersState& a = suppliers_->state();
        if (a.suppliers.empty() && !a.isLoading && !a.error) (void)suppliers_->load();
        const PurchaseInvoicesState& b = invoices_->state();
        if (b.invoices.empty() && !b.isLoading && !b.error) (void)invoices_->load();
        const PurchasesSummaryState& c = summary_->state();
        if (c.rows.empty() && !c.isLoading && !c.error) (void)summary_->load();
      },
      FirstLoad::afterSetUp);
}

PurchasingScreen::~PurchasingScreen() {
  // The statement holder exists only after a supplier was selected, hence the check; the
  // constructor always sets the other three. Closing is explicit because shared pointers are also
  // given to panes and opened pages, so dropping the hub's own pointer need not end a holder.
  if (statementCubit_) statementCubit_->close();
  suppliers_->close();
  invoices_->close();
  summary_->close();
}

PurchasingLayoutSize PurchasingScreen::layoutSize() const { return purchasingLayoutSizeFor(width()); }

// A fifth of the screen's width, held between 170 and 260: a width of 600 gives 120 and so 170,
// 1000 gives 200, and 1400 gives 280 and so 260.
int PurchasingScreen::rowTitleWidth() const { return std::clamp(width() / 5, 170, 260); }

void PurchasingScreen::setActiveTab(PurchasingHubTab tab) {
  if (tab == activeTab_) return;
  activeTab_ = tab;
  render();
}

// Renders nothing itself, which lets the suppliers tab call it in the middle of its own redraw.
void PurchasingScreen::selectSupplier(const QString& supplierId) {
  // The same supplier returns early only while it has a holder. After a failed attempt the id is
  // set but the holder is null, so selecting that supplier again tries once more.
  if (selectedSupplierId_ == supplierId && statementCubit_) return;
  if (statementCubit_) statementCubit_->close();
  statementCubit_.reset();
  // Set before the holder is made, so the supplier stays selected even when making one throws.
  selectedSupplierId_ = supplierId;
  try {
    statementCubit_ = context_.holders.statement(supplierId);
  } catch (const std::exception&) {
    // No statement holder to be had: the side pane shows its empty display.
    statementCubit_.reset();
    return;
  }
  (void)statementCubit_->load();
}

void PurchasingScreen::refreshAll() {
  (void)suppliers_->load();
  (void)invoices_->load();
  (void)summary_->load();
  if (statementCubit_) (void)statementCubit_->load();
}

// Leaves the invoices and the selected statement as they are; the side statement pane gets this as
// its callback.
void PurchasingScreen::refreshBalances() {
  (void)suppliers_->load();
  (void)summary_->load();
}

void PurchasingScreen::render() {
  // Taken before anything is replaced, because the focused widget belongs to the old page; the
  // last line of this method restores it on the new one.
  const PurchasingFocusMemo focus = PurchasingFocusMemo::capture(this);
  // The tab drawn before goes with its page, hidden and deleted later; until then it redraws no more.
  if (tab_) tab_->retire();
  auto* page = new QWidget(this);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // While buildHeader runs, header_ still points to the old header, from which it takes the
  // leading control. The old page must therefore stay alive until this returns.
  header_ = buildHeader(page);
  column->addWidget(header_);
  tab_ = buildTab(page);
  column->addWidget(tab_, 1);
  setBody(page);
  focus.restore(page);
}

PurchasingTabBody* PurchasingScreen::buildTab(QWidget* parent) {
  switch (activeTab_) {
    case PurchasingHubTab::suppliers:
      return new PurchasingSuppliersTab(*this, parent);
    case PurchasingHubTab::invoices:
      return new PurchasingInvoicesTab(*this, parent);
    case PurchasingHubTab::summary:
      return new PurchasingSummaryTab(*this, parent);
  }
  // Reached only by a value outside the three enumerators, which the cast from an integer in the
  // header's tab control would let through.
  return new PurchasingSuppliersTab(*this, parent);
}

PageHeader* PurchasingScreen::buildHeader(QWidget* parent) {
  const PurchasingPermissions rights = context_.permissions();
  const bool compact = layoutSize() == PurchasingLayoutSize::compact;
  PageHeaderOptions options;
  options.title = QStringLiteral("المشتريات والموردون");
  options.subtitle = QStringLiteral("إدارة الموردين وفواتير الشراء واستلام البضاعة والسداد");
  options.icon = AppIcons::localShipping;
  // The leading control of the header drawn before (the page frame's menu, in the retail shell)
  // moves on to the new one.
  QWidget* leading = header_ ? header_->leading() : nullptr;
  // Outside the retail shell the hub's own back button leads. Inside it, the control found in the
  // old header is kept, unless that is the back button left from a header drawn outside the shell,
  // which is then dropped.
  if (!RetailShellScope::isRetailOf(this)) {
    leading = back_;
  } else if (leading == back_) {
    leading = nullptr;
  }
  options.leading = leading;
  options.actions.append(refreshAction(QStringLiteral("purchasing-refresh"), [this] { refreshAll(); }));
  if (!compact) {
    if (rights.canManageSuppliers) {
      auto* add = new ActionPill(QStringLiteral("إضافة مورد"), [this] { openSupplierModal(std::nullopt); },
                                 AppIcons::personAdd,
                                 activeTab_ == PurchasingHubTab::suppliers ? ActionPillVariant::primary
                                                                           : ActionPillVariant::secondary);
      add->setObjectName(QStringLiteral("add-supplier-button"));
      options.actions.append(add);
    }
    if (rights.canManageInvoices) {
      auto* create = new ActionPill(QStringLiteral("فاتورة شراء جديدة"), [this] { openCreateInvoice(); },
                                    kPurchasingNoteAdd,
                                    activeTab_ == PurchasingHubTab::invoices ? ActionPillVariant::primary
                                                                             : ActionPillVariant::secondary);
      create->setObjectName(QStringLiteral("new-invoice-button"));
      options.actions.append(create);
    }
  }
  QList<AppSegment> segments;
  for (const HubTabName& name : kHubTabs) {
    // The segment's value is the enum's integer, which the callback below casts back to a tab.
    segments.append(AppSegment::of(static_cast<int>(name.tab), QString::fromUtf8(name.label)));
  }
  auto* tabs = new AppSegmentedControl(segments, static_cast<int>(activeTab_), [this](const QVariant& value) {
    setActiveTab(static_cast<PurchasingHubTab>(value.toInt()));
  });
  tabs->setObjectName(QStringLiteral("purchasing-tabs"));
  auto* tabsScroll = new QScrollArea;
  tabsScroll->setFrameShape(QFrame::NoFrame);
  tabsScroll->setWidgetResizable(false);
  tabsScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  tabsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  tabsScroll->viewport()->setAutoFillBackground(false);
  tabsScroll->setAutoFillBackground(false);
  auto* tabsBox = new QWidget;
  auto* tabsLayout = new QHBoxLayout(tabsBox);
  tabsLayout->setContentsMargins(16, 4, 16, 4);
  tabsLayout->addWidget(tabs);
  tabsLayout->addStretch(1);
  tabsBox->adjustSize();
  tabsScroll->setWidget(tabsBox);
  // Fixes the strip to its content's height, the margins of 4 above and below included, so that
  // the header does not stretch it and narrow widths scroll sideways only.
  tabsScroll->setFixedHeight(tabsBox->sizeHint().height());
  tabsScroll->setWidgetResizable(true);
  options.bottom = tabsScroll;
  auto* header = new PageHeader(options, parent);
  // Moving to a new parent hides a widget in Qt, and the back button starts hidden as well, so the
  // leading control is shown once the header holds it.
  if (leading) leading->setVisible(true);
  return header;
}

// ---- navigation

void PurchasingScreen::openSupplierFullScreen(const QString& supplierId) {
  // The factory captures copies and not the hub, so building the page does not depend on this
  // screen still being there.
  const PurchasingPageContext context = context_;
  context_.navigation.open(this, AppRoutes::purchasingSupplier + QStringLiteral("?id=") + queryEncoded(supplierId),
                           [supplierId, context] { return new SupplierStatementScreen(supplierId, context); });
}

void PurchasingScreen::openInvoiceFullScreen(const QString& invoiceId) {
  const PurchasingPageContext context = context_;
  // Shared with the detail page, so both work on the same invoices state instead of loading a
  // second one.
  std::shared_ptr<PurchaseInvoicesCubit> holder = invoices_;
  context_.navigation.open(this, AppRoutes::purchasingInvoice + QStringLiteral("?id=") + queryEncoded(invoiceId),
                           [invoiceId, context, holder] { return new PurchaseInvoiceDetailScreen(invoiceId, context, holder); });
}

void PurchasingScreen::openSupplierModal(const std::optional<SupplierWithBalance>& supplier) {
  QPointer<PurchasingScreen> self(this);
  // The form gets the plain supplier without its balance, or nothing when a new one is to be
  // added.
  showSupplierFormModal(this, suppliers_, supplier ? std::optional<Supplier>(supplier->supplier) : std::nullopt,
                        [self](std::optional<bool> saved) {
                          // Nothing happens when the hub is gone, or when the form ended without
                          // an answer or with false. After a save only the invoices and the
                          // summary are reloaded here; the suppliers holder went to the form
                          // itself.
                          if (!self || !saved.value_or(false)) return;
                          (void)self->invoices_->load();
                          (void)self->summary_->load();
                        });
}

void PurchasingScreen::openCreateInvoice() {
  const PurchasingPageContext context = context_;
  std::shared_ptr<PurchaseInvoicesCubit> holder = invoices_;
  // The hub may be gone by the time the callback below runs, so it is reached through a guarded
  // pointer.
  QPointer<PurchasingScreen> self(this);
  context_.navigation.open(
      this, AppRoutes::purchasingInvoiceNew, [context, holder] { return new PurchaseInvoiceFormScreen(context, holder); },
      [self] {
        if (self) self->refreshAll();
      });
}

}  // namespace orvanta
