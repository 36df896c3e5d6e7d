#include "features/purchasing/presentation/screens/purchasing_screen.h"

#include "core/di/service_registry.h"
#include "core/navigation/app_route.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/arabic_format.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_segmented_control.h"
#include "core/widgets/app_switch.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/dense_list.h"
#include "core/widgets/feedback.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/page_header.h"
#include "core/widgets/retail_shell.h"
#include "core/widgets/stat_strip.h"
#include "features/purchasing/presentation/cubit/purchase_invoices_cubit.h"
#include "features/purchasing/presentation/cubit/purchases_summary_cubit.h"
#include "features/purchasing/presentation/cubit/supplier_statement_cubit.h"
#include "features/purchasing/presentation/cubit/suppliers_cubit.h"
#include "features/purchasing/presentation/purchasing_presentation_registration.h"
#include "features/purchasing/presentation/screens/purchase_invoice_detail_screen.h"
#include "features/purchasing/presentation/screens/purchase_invoice_form_screen.h"
#include "features/purchasing/presentation/screens/supplier_statement_screen.h"
#include "features/purchasing/presentation/widgets/purchasing_parts.h"
#include "features/purchasing/presentation/widgets/supplier_form_dialog.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace orvanta {

namespace {

constexpr PurchasingHubTab kHubTabs[] = {PurchasingHubTab::suppliers, PurchasingHubTab::invoices,
                                         PurchasingHubTab::summary};
constexpr PurchasesSummaryPeriod kSummaryPeriods[] = {PurchasesSummaryPeriod::today, PurchasesSummaryPeriod::last7Days,
                                                      PurchasesSummaryPeriod::thisMonth, PurchasesSummaryPeriod::all};

QString hubMoneyFigure(std::optional<int64_t> piastres) {
  return piastres ? formatMoney(Money::fromPiastres(*piastres)) : QStringLiteral("—");
}

QColor hubOwedFigureColor(std::optional<int64_t> piastres) {
  return piastres ? purchasingOwedColor(*piastres) : QColor();
}

QString queryEncoded(const QString& id) { return QString::fromUtf8(QUrl::toPercentEncoding(id)); }

// A panel that fills its room beside another, in a given share of the width.
void addSideBySide(QBoxLayout* into, QWidget* first, int firstShare, QWidget* second, int secondShare) {
  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  row->addWidget(first, firstShare);
  row->addWidget(second, secondShare);
  into->addLayout(row, 1);
}

}  // namespace

QString purchasingHubTabQueryValue(PurchasingHubTab tab) {
  switch (tab) {
    case PurchasingHubTab::suppliers:
      return QStringLiteral("suppliers");
    case PurchasingHubTab::invoices:
      return QStringLiteral("invoices");
    case PurchasingHubTab::summary:
      return QStringLiteral("summary");
  }
  return {};
}

QString purchasingHubTabLabel(PurchasingHubTab tab) {
  switch (tab) {
    case PurchasingHubTab::suppliers:
      return QStringLiteral("الموردون");
    case PurchasingHubTab::invoices:
      return QStringLiteral("فواتير الشراء");
    case PurchasingHubTab::summary:
      return QStringLiteral("ملخص المشتريات");
  }
  return {};
}

PurchasingHubTab purchasingHubTabFromQuery(const std::optional<QString>& text) {
  if (!text) return PurchasingHubTab::suppliers;
  for (PurchasingHubTab tab : kHubTabs) {
    if (purchasingHubTabQueryValue(tab) == *text) return tab;
  }
  return PurchasingHubTab::suppliers;
}

template <class Holder>
void PurchasingScreen::watchHolder(const std::shared_ptr<Holder>& holder, bool owned) {
  if (owned) {
    follow(holder);
  } else {
    connect(holder.get(), &CubitSignals::stateChanged, this, [this] { render(); });
  }
}

PurchasingScreen::PurchasingScreen(PurchasingPageContext context, std::optional<QString> tabQuery,
                                   PurchasingHubHolders provided, QWidget* parent)
    : AppScreen(QStringLiteral("purchasing-screen"), parent),
      context_(std::move(context)),
      activeTab_(purchasingHubTabFromQuery(tabQuery)) {
  fillWithCanvas();
  ServiceRegistry& registry = ServiceRegistry::instance();
  const bool ownSuppliers = !provided.suppliers;
  const bool ownInvoices = !provided.invoices;
  const bool ownSummary = !provided.summary;
  suppliers_ = ownSuppliers ? registry.get<SuppliersCubit>() : std::move(provided.suppliers);
  invoices_ = ownInvoices ? registry.get<PurchaseInvoicesCubit>() : std::move(provided.invoices);
  summary_ = ownSummary ? registry.get<PurchasesSummaryCubit>() : std::move(provided.summary);
  if (ownSuppliers) (void)suppliers_->load();
  if (ownInvoices) (void)invoices_->load();
  if (ownSummary) (void)summary_->load();
  watchHolder(suppliers_, ownSuppliers);
  watchHolder(invoices_, ownInvoices);
  watchHolder(summary_, ownSummary);
  back_ = purchasingBackButton(QStringLiteral("purchasing-back"),
                               [this] { context_.navigation.back(this, AppRoutes::inventory); });
  back_->setParent(this);
  back_->hide();
  switchByWidth({600, 1024});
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
  if (statementCubit_) statementCubit_->close();
}

PurchasingLayoutSize PurchasingScreen::layoutSize() const { return purchasingLayoutSizeFor(width()); }

int PurchasingScreen::rowTitleWidth() const { return std::clamp(width() / 5, 170, 260); }

void PurchasingScreen::setActiveTab(PurchasingHubTab tab) {
  if (tab == activeTab_) return;
  activeTab_ = tab;
  render();
}

void PurchasingScreen::refreshAll() {
  (void)suppliers_->load();
  (void)invoices_->load();
  (void)summary_->load();
  if (statementCubit_) (void)statementCubit_->load();
}

void PurchasingScreen::render() {
  const PurchasingFocusMemo focus = PurchasingFocusMemo::capture(this);
  auto* page = new QWidget(this);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  header_ = buildHeader(page);
  column->addWidget(header_);
  auto* area = new QWidget(page);
  auto* areaLayout = new QVBoxLayout(area);
  const int pad = PurchasingScreenUtilClamp::of(this).cwi(16);
  areaLayout->setContentsMargins(pad, pad, pad, pad);
  areaLayout->setSpacing(12);
  switch (activeTab_) {
    case PurchasingHubTab::suppliers:
      areaLayout->addWidget(buildSuppliersTab(area), 1);
      break;
    case PurchasingHubTab::invoices:
      areaLayout->addWidget(buildInvoicesTab(area), 1);
      break;
    case PurchasingHubTab::summary:
      areaLayout->addWidget(buildSummaryTab(area), 1);
      break;
  }
  column->addWidget(area, 1);
  if (layoutSize() == PurchasingLayoutSize::compact) {
    if (QWidget* bar = buildBottomBar(page)) column->addWidget(bar);
  }
  setBody(page);
  focus.restore(page);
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
                                    AppIcons::receiptLong,
                                    activeTab_ == PurchasingHubTab::invoices ? ActionPillVariant::primary
                                                                             : ActionPillVariant::secondary);
      create->setObjectName(QStringLiteral("new-invoice-button"));
      options.actions.append(create);
    }
  }
  QList<AppSegment> segments;
  for (PurchasingHubTab tab : kHubTabs) segments.append(AppSegment::of(static_cast<int>(tab), purchasingHubTabLabel(tab)));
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
  tabsScroll->setFixedHeight(tabsBox->sizeHint().height());
  tabsScroll->setWidgetResizable(true);
  options.bottom = tabsScroll;
  auto* header = new PageHeader(options, parent);
  if (leading) leading->setVisible(true);
  return header;
}

QWidget* PurchasingScreen::buildBottomBar(QWidget* parent) {
  const PurchasingPermissions rights = context_.permissions();
  AppButton* button = nullptr;
  if (activeTab_ == PurchasingHubTab::suppliers && rights.canManageSuppliers) {
    button = new AppButton(QStringLiteral("إضافة مورد"), ButtonKind::filled);
    button->setObjectName(QStringLiteral("add-supplier-button"));
    button->setAppIcon(AppIcons::personAdd);
    button->setOnPressed([this] { openSupplierModal(std::nullopt); });
  } else if (activeTab_ == PurchasingHubTab::invoices && rights.canManageInvoices) {
    button = new AppButton(QStringLiteral("فاتورة شراء جديدة"), ButtonKind::filled);
    button->setObjectName(QStringLiteral("new-invoice-button"));
    button->setAppIcon(AppIcons::receiptLong);
    button->setOnPressed([this] { openCreateInvoice(); });
  }
  if (!button) return nullptr;
  auto* bar = new QWidget(parent);
  bar->setObjectName(QStringLiteral("purchasing-bottom-bar"));
  auto* layout = new QHBoxLayout(bar);
  layout->setContentsMargins(16, 8, 16, 8);
  button->setFixedHeight(purchasingControlHeight(PurchasingLayoutSize::compact));
  layout->addWidget(button, 1);
  return bar;
}

// ---- suppliers

QWidget* PurchasingScreen::buildSuppliersTab(QWidget* parent) {
  const SuppliersState& s = suppliers_->state();
  const std::vector<SupplierWithBalance> filtered = s.filteredSuppliers();
  const bool expanded = layoutSize() == PurchasingLayoutSize::expanded;
  if (expanded && !filtered.empty()) {
    const bool shown = std::any_of(filtered.begin(), filtered.end(), [&](const SupplierWithBalance& row) {
      return selectedSupplierId_ && row.supplier.id == *selectedSupplierId_;
    });
    if (!shown) selectSupplierForMasterDetail(filtered.front().supplier.id);
  }
  auto* tab = new QWidget(parent);
  auto* column = new QVBoxLayout(tab);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);

  const std::optional<int64_t> outstanding = s.totalOutstandingPiastres();
  auto* stats = new StatStrip({{QStringLiteral("إجمالي الموردين"), toArabicDigits(QString::number(s.suppliers.size()))},
                               {QStringLiteral("إجمالي مستحقات الموردين"), hubMoneyFigure(outstanding),
                                QStringLiteral("ج.م"), hubOwedFigureColor(outstanding)}},
                              std::nullopt, tab);
  stats->setObjectName(QStringLiteral("suppliers-stats"));
  column->addWidget(stats);

  auto* filters = new QHBoxLayout;
  filters->setSpacing(12);
  auto* search = new AppTextField(QStringLiteral("suppliers-search-field"), QString(), tab);
  search->lineEdit()->setPlaceholderText(QStringLiteral("ابحث باسم المورد أو الهاتف..."));
  search->lineEdit()->setFixedHeight(purchasingControlHeight(layoutSize()));
  search->setText(searchText_);
  auto* searchIcon = new AppIconButton(AppIcons::search, QString());
  searchIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
  search->addLeading(searchIcon);
  if (!s.searchQuery.isEmpty()) {
    auto* clear = new AppIconButton(AppIcons::close, QStringLiteral("مسح البحث"));
    clear->setObjectName(QStringLiteral("suppliers-search-clear"));
    connect(clear, &QAbstractButton::clicked, this, [this] {
      searchText_.clear();
      suppliers_->setSearchQuery(QString());
    });
    search->addTrailing(clear);
  }
  connect(search, &AppTextField::textEdited, this, [this](const QString& text) {
    searchText_ = text;
    suppliers_->setSearchQuery(text);
  });
  filters->addWidget(search, 1);
  auto* inactive = new AppSwitch(tab);
  inactive->setObjectName(QStringLiteral("suppliers-include-inactive-switch"));
  inactive->setChecked(s.includeInactive);
  connect(inactive, &QAbstractButton::toggled, this, [this](bool on) { (void)suppliers_->setIncludeInactive(on); });
  filters->addWidget(inactive, 0, Qt::AlignVCenter);
  filters->addWidget(new AppText(QStringLiteral("إظهار غير النشطين"), AppTextStyles::label(), tab), 0, Qt::AlignVCenter);
  column->addLayout(filters);

  if (s.error && !s.suppliers.empty()) {
    auto* banner = new CompactErrorMessage(*s.error, [this] {
      suppliers_->clearError();
      (void)suppliers_->load();
    }, tab);
    banner->setObjectName(QStringLiteral("suppliers-banner"));
    column->addWidget(banner);
  }
  if (s.isLoading && s.suppliers.empty()) {
    auto* loading = new LoadingIndicator(QStringLiteral("جاري تحميل قائمة الموردين..."), 28, tab);
    loading->setObjectName(QStringLiteral("suppliers-loading"));
    column->addWidget(loading, 1);
  } else if (s.error && s.suppliers.empty()) {
    auto* error = new ErrorMessage(*s.error, [this] { (void)suppliers_->load(); }, AppIcons::errorOutline, tab);
    error->setObjectName(QStringLiteral("suppliers-error"));
    column->addWidget(error, 1);
  } else if (expanded) {
    addSideBySide(column, buildSuppliersListPanel(tab), 5, buildStatementSidePane(tab), 6);
  } else {
    column->addWidget(buildSuppliersListPanel(tab), 1);
  }
  return tab;
}

QWidget* PurchasingScreen::buildSuppliersListPanel(QWidget* parent) {
  const SuppliersState& s = suppliers_->state();
  const PurchasingPermissions rights = context_.permissions();
  const bool expanded = layoutSize() == PurchasingLayoutSize::expanded;
  const std::vector<SupplierWithBalance> filtered = s.filteredSuppliers();
  auto* panel = new DenseListPanel(QStringLiteral("قائمة الموردين (") + toArabicDigits(QString::number(filtered.size())) +
                                       QStringLiteral(")"),
                                   nullptr, DenseListPanel::Sizing::fill, parent);
  panel->setObjectName(QStringLiteral("suppliers-list"));
  ActionPill* addPill = nullptr;
  if (layoutSize() != PurchasingLayoutSize::compact && rights.canManageSuppliers && s.suppliers.empty()) {
    addPill = new ActionPill(QStringLiteral("إضافة مورد"), [this] { openSupplierModal(std::nullopt); }, AppIcons::personAdd,
                             ActionPillVariant::primary);
    addPill->setObjectName(QStringLiteral("suppliers-empty-add"));
  }
  auto* empty = new EmptyState(AppIcons::localShipping,
                               s.searchQuery.isEmpty() ? QStringLiteral("لا يوجد موردون مسجلون حالياً")
                                                       : QStringLiteral("لا يوجد موردون مطابقون للبحث"),
                               {}, addPill);
  empty->setObjectName(QStringLiteral("suppliers-empty"));
  panel->setEmptyState(empty);
  QList<QWidget*> rows;
  for (const SupplierWithBalance& entry : filtered) {
    const Supplier& supplier = entry.supplier;
    const int64_t balance = entry.balancePiastres();
    QStringList subtitle;
    if (!supplier.isActive) subtitle << QStringLiteral("غير نشط");
    if (supplier.phone && !supplier.phone->isEmpty()) subtitle << purchasingIsolated(*supplier.phone);
    if (supplier.notes && !supplier.notes->isEmpty()) subtitle << *supplier.notes;
    QWidget* actions = nullptr;
    if (rights.canManageSuppliers || (expanded && selectedSupplierId_ == supplier.id)) {
      actions = new QWidget;
      auto* row = new QHBoxLayout(actions);
      row->setContentsMargins(0, 0, 0, 0);
      row->setSpacing(2);
      if (rights.canManageSuppliers) {
        auto* edit = new AppIconButton(AppIcons::edit, QStringLiteral("تعديل المورد"), actions);
        edit->setObjectName(QStringLiteral("edit-supplier-") + supplier.id);
        connect(edit, &QAbstractButton::clicked, this, [this, entry] { openSupplierModal(entry); });
        row->addWidget(edit);
        if (supplier.isActive) {
          auto* stop = new AppIconButton(AppIcons::close, QStringLiteral("إيقاف المورد"), actions);
          stop->setObjectName(QStringLiteral("deactivate-supplier-") + supplier.id);
          stop->setIconColor(AppColors::danger);
          const QString id = supplier.id;
          const QString name = supplier.name;
          connect(stop, &QAbstractButton::clicked, this, [this, id, name] { confirmDeactivateSupplier(id, name); });
          row->addWidget(stop);
        }
      }
      if (expanded && selectedSupplierId_ == supplier.id) {
        auto* marker = new AppIconButton(AppIcons::chevronRight, QString(), actions);
        marker->setObjectName(QStringLiteral("supplier-selected-") + supplier.id);
        marker->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(marker);
      }
    }
    const QString id = supplier.id;
    auto* row = new DenseRow(
        {.title = supplier.name,
         .subtitle = subtitle.join(QStringLiteral(" · ")),
         .statusColor = supplier.isActive ? purchasingOwedColor(balance) : AppColors::outline,
         .trailing = purchasingTrailingFigures(purchasingMoney(balance),
                                               balance > 0 ? AppColors::warning : AppColors::textPrimary),
         .action = actions,
         .titleWidth = rowTitleWidth(),
         // A long contact line wraps rather than cutting the phone number.
         .subtitleMaxLines = 2,
         .onTap = [this, id, expanded] {
           if (expanded) {
             selectSupplierForMasterDetail(id);
             render();
           } else {
             openSupplierFullScreen(id);
           }
         }});
    row->setObjectName(QStringLiteral("supplier-row-") + supplier.id);
    rows.append(row);
  }
  panel->setRows(rows);
  return panel;
}

QWidget* PurchasingScreen::buildStatementSidePane(QWidget* parent) {
  if (!selectedSupplierId_ || !statementCubit_) {
    auto* empty = new EmptyState(AppIcons::receiptLong, QStringLiteral("اختر مورداً من القائمة لعرض كشف الحساب وتسجيل الدفعات"),
                                 {}, nullptr, parent);
    empty->setObjectName(QStringLiteral("side-statement-empty"));
    return empty;
  }
  const PurchasingPermissions rights = context_.permissions();
  QPointer<PurchasingScreen> self(this);
  auto* pane = new SupplierStatementPane(statementCubit_, layoutSize(), rights.canPaySuppliers, true,
                                         [self] {
                                           if (!self) return;
                                           (void)self->suppliers_->load();
                                           (void)self->summary_->load();
                                         },
                                         parent);
  pane->setObjectName(QStringLiteral("side-statement-") + *selectedSupplierId_);
  statementPane_ = pane;
  return pane;
}

void PurchasingScreen::selectSupplierForMasterDetail(const QString& supplierId) {
  if (selectedSupplierId_ == supplierId && statementCubit_) return;
  if (statementCubit_) statementCubit_->close();
  statementCubit_.reset();
  selectedSupplierId_ = supplierId;
  try {
    statementCubit_ = resolveSupplierStatementCubit(supplierId);
  } catch (const std::exception&) {
    // No statement holder to be had: the side pane shows its empty display.
    statementCubit_.reset();
    return;
  }
  (void)statementCubit_->load();
}

void PurchasingScreen::confirmDeactivateSupplier(const QString& supplierId, const QString& name) {
  auto* dialog = new AppConfirmDialog(QStringLiteral("إيقاف المورد"),
                                      QStringLiteral("هل تريد إيقاف التعامل مع \"") + name +
                                          QStringLiteral("\"؟ سيبقى كشف الحساب والفواتير السابقة محفوظة."),
                                      QStringLiteral("إيقاف المورد"), QStringLiteral("إلغاء"), true, window());
  dialog->setObjectName(QStringLiteral("deactivate-supplier-dialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<PurchasingScreen> self(this);
  dialog->openModal(true, [self, supplierId](std::optional<QVariant> value) {
    if (!self || !value || !value->toBool()) return;
    (void)self->suppliers_->deactivate(supplierId);
  });
}

void PurchasingScreen::openSupplierModal(const std::optional<SupplierWithBalance>& supplier) {
  QPointer<PurchasingScreen> self(this);
  showSupplierFormModal(this, suppliers_, supplier ? std::optional<Supplier>(supplier->supplier) : std::nullopt,
                        [self](std::optional<bool> saved) {
                          if (!self || !saved.value_or(false)) return;
                          (void)self->invoices_->load();
                          (void)self->summary_->load();
                        });
}

// ---- invoices

QWidget* PurchasingScreen::buildInvoicesTab(QWidget* parent) {
  const PurchaseInvoicesState& s = invoices_->state();
  const bool expanded = layoutSize() == PurchasingLayoutSize::expanded;
  if (expanded && !s.invoices.empty() && !s.invoiceById(selectedInvoiceId_.value_or(QString()))) {
    selectedInvoiceId_ = s.invoices.front().id;
  }
  auto* tab = new QWidget(parent);
  auto* column = new QVBoxLayout(tab);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);

  auto* filters = new QWidget(tab);
  auto* flow = new FlowLayout(filters);
  flow->setContentsMargins(0, 0, 0, 0);
  const std::pair<std::optional<PurchaseInvoiceStatus>, QString> pills[] = {
      {std::nullopt, QStringLiteral("الكل")},
      {PurchaseInvoiceStatus::open, QStringLiteral("مفتوحة")},
      {PurchaseInvoiceStatus::partiallyReceived, QStringLiteral("مستلمة جزئياً")},
      {PurchaseInvoiceStatus::received, QStringLiteral("مستلمة بالكامل")},
      {PurchaseInvoiceStatus::cancelled, QStringLiteral("ملغاة")}};
  for (const auto& [status, label] : pills) {
    auto* pill = new ActionPill(label, [this, wanted = status] { (void)invoices_->setStatusFilter(wanted); }, {},
                                s.statusFilter == status ? ActionPillVariant::primary : ActionPillVariant::secondary,
                                filters);
    pill->setObjectName(QStringLiteral("invoice-filter-") +
                        (status ? purchaseInvoiceStatusToken(*status) : QStringLiteral("all")));
    flow->addWidget(pill);
  }
  column->addWidget(filters);

  if (s.error && !s.invoices.empty()) {
    auto* banner = new CompactErrorMessage(*s.error, [this] {
      invoices_->clearError();
      (void)invoices_->load();
    }, tab);
    banner->setObjectName(QStringLiteral("invoices-banner"));
    column->addWidget(banner);
  }
  if (s.isLoading && s.invoices.empty()) {
    auto* loading = new LoadingIndicator(QStringLiteral("جاري تحميل فواتير الشراء..."), 28, tab);
    loading->setObjectName(QStringLiteral("invoices-loading"));
    column->addWidget(loading, 1);
  } else if (s.error && s.invoices.empty()) {
    auto* error = new ErrorMessage(*s.error, [this] { (void)invoices_->load(); }, AppIcons::errorOutline, tab);
    error->setObjectName(QStringLiteral("invoices-error"));
    column->addWidget(error, 1);
  } else if (expanded) {
    addSideBySide(column, buildInvoicesListPanel(tab), 5, buildInvoiceSidePane(tab), 7);
  } else {
    column->addWidget(buildInvoicesListPanel(tab), 1);
  }
  return tab;
}

QWidget* PurchasingScreen::buildInvoicesListPanel(QWidget* parent) {
  const PurchaseInvoicesState& s = invoices_->state();
  const PurchasingPermissions rights = context_.permissions();
  const bool expanded = layoutSize() == PurchasingLayoutSize::expanded;
  auto* panel = new DenseListPanel(QStringLiteral("فواتير الشراء (") + toArabicDigits(QString::number(s.invoices.size())) +
                                       QStringLiteral(")"),
                                   nullptr, DenseListPanel::Sizing::fill, parent);
  panel->setObjectName(QStringLiteral("invoices-list"));
  ActionPill* createPill = nullptr;
  if (rights.canManageInvoices && s.invoices.empty()) {
    createPill = new ActionPill(QStringLiteral("فاتورة شراء جديدة"), [this] { openCreateInvoice(); },
                                AppIcons::receiptLong, ActionPillVariant::primary);
    createPill->setObjectName(QStringLiteral("invoices-empty-create"));
  }
  auto* empty = new EmptyState(AppIcons::receiptLong,
                               s.statusFilter ? QStringLiteral("لا توجد فواتير بهذه الحالة")
                                              : QStringLiteral("لا توجد فواتير شراء مسجلة حالياً"),
                               {}, createPill);
  empty->setObjectName(QStringLiteral("invoices-empty"));
  panel->setEmptyState(empty);
  QList<QWidget*> rows;
  for (const PurchaseInvoice& invoice : s.invoices) {
    QString subtitle;
    if (invoice.reference && !invoice.reference->isEmpty()) {
      // The mark stays in front of the reference, and the reference breaks at no hyphen of its own.
      subtitle = purchasingIsolated(QStringLiteral("#") + unbrokenReference(*invoice.reference)) + QStringLiteral(" · ");
    }
    subtitle += purchasingIsolated(formatDate(invoice.createdAt)) + QStringLiteral(" · المستلم: ") +
                hubMoneyFigure(invoice.receivedCostPiastres()) + QStringLiteral(" / ") +
                hubMoneyFigure(invoice.orderedCostPiastres()) + QStringLiteral(" ج.م");
    const QString id = invoice.id;
    auto* row = new DenseRow({.title = s.supplierName(invoice.supplierId),
                              .subtitle = subtitle,
                              .trailing = purchaseInvoiceStatusBadge(invoice.status),
                              .titleWidth = rowTitleWidth(),
                              .subtitleMaxLines = 2,
                              .onTap = [this, id, expanded] {
                                if (expanded) {
                                  selectedInvoiceId_ = id;
                                  render();
                                } else {
                                  openInvoiceFullScreen(id);
                                }
                              }});
    row->setObjectName(QStringLiteral("invoice-row-") + invoice.id);
    rows.append(row);
  }
  panel->setRows(rows);
  return panel;
}

QWidget* PurchasingScreen::buildInvoiceSidePane(QWidget* parent) {
  if (!selectedInvoiceId_) {
    auto* empty = new EmptyState(AppIcons::receiptLong, QStringLiteral("اختر فاتورة لعرض التفاصيل"), {}, nullptr, parent);
    empty->setObjectName(QStringLiteral("side-invoice-empty"));
    return empty;
  }
  const PurchasingPermissions rights = context_.permissions();
  // The pane of the same invoice stays, so quantities typed into it survive a redraw of the hub.
  if (invoicePane_ && invoicePane_->invoiceId() == *selectedInvoiceId_) {
    invoicePane_->setParent(parent);
    invoicePane_->update(PurchasingLayoutSize::medium, rights.canReceiveGoods, rights.canManageInvoices);
    invoicePane_->show();
    return invoicePane_;
  }
  if (invoicePane_) invoicePane_->deleteLater();
  QPointer<PurchasingScreen> self(this);
  auto* pane = new PurchaseInvoiceDetailPane(invoices_, *selectedInvoiceId_, PurchasingLayoutSize::medium,
                                             rights.canReceiveGoods, rights.canManageInvoices,
                                             [self] {
                                               if (!self) return;
                                               (void)self->suppliers_->load();
                                               (void)self->summary_->load();
                                             },
                                             parent);
  pane->setObjectName(QStringLiteral("side-invoice-") + *selectedInvoiceId_);
  invoicePane_ = pane;
  return pane;
}

// ---- summary

QWidget* PurchasingScreen::buildSummaryTab(QWidget* parent) {
  const PurchasesSummaryState& s = summary_->state();
  auto* tab = new QWidget(parent);
  auto* column = new QVBoxLayout(tab);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  QList<AppSegment> segments;
  for (PurchasesSummaryPeriod period : kSummaryPeriods) {
    segments.append(AppSegment::of(static_cast<int>(period), purchasesSummaryPeriodLabel(period)));
  }
  auto* periods = new AppSegmentedControl(
      segments, static_cast<int>(s.period),
      [this](const QVariant& value) { (void)summary_->setPeriod(static_cast<PurchasesSummaryPeriod>(value.toInt())); },
      AppSegmentedLevel::secondary);
  periods->setObjectName(QStringLiteral("summary-periods"));
  auto* periodsScroll = new QScrollArea(tab);
  periodsScroll->setFrameShape(QFrame::NoFrame);
  periodsScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  periodsScroll->viewport()->setAutoFillBackground(false);
  auto* periodsBox = new QWidget;
  auto* periodsLayout = new QHBoxLayout(periodsBox);
  periodsLayout->setContentsMargins(0, 0, 0, 0);
  periodsLayout->addWidget(periods);
  periodsLayout->addStretch(1);
  periodsScroll->setWidget(periodsBox);
  periodsScroll->setWidgetResizable(true);
  periodsScroll->setFixedHeight(periodsBox->sizeHint().height() + 2);
  column->addWidget(periodsScroll);

  const std::optional<int64_t> outstanding = s.totalOutstandingPiastres();
  auto* stats = new StatStrip(
      {{QStringLiteral("المستلم خلال الفترة (") + purchasesSummaryPeriodLabel(s.period) + QStringLiteral(")"),
        hubMoneyFigure(s.totalReceivedPiastres()), QStringLiteral("ج.م")},
       {QStringLiteral("إجمالي مستحقات الموردين"), hubMoneyFigure(outstanding), QStringLiteral("ج.م"),
        hubOwedFigureColor(outstanding)},
       {QStringLiteral("عدد الموردين"), toArabicDigits(QString::number(s.rows.size()))}},
      layoutSize() == PurchasingLayoutSize::compact ? std::optional<int>(3) : std::nullopt, tab);
  stats->setObjectName(QStringLiteral("summary-stats"));
  column->addWidget(stats);

  if (s.isLoading && s.rows.empty()) {
    auto* loading = new LoadingIndicator(QStringLiteral("جاري تحميل ملخص المشتريات..."), 28, tab);
    loading->setObjectName(QStringLiteral("summary-loading"));
    column->addWidget(loading, 1);
    return tab;
  }
  if (s.error && s.rows.empty()) {
    auto* error = new ErrorMessage(*s.error, [this] { (void)summary_->load(); }, AppIcons::errorOutline, tab);
    error->setObjectName(QStringLiteral("summary-error"));
    column->addWidget(error, 1);
    return tab;
  }
  auto* panel = new DenseListPanel(QStringLiteral("قيمة البضاعة المستلمة والمستحقات حسب المورد"), nullptr,
                                   DenseListPanel::Sizing::fill, tab);
  panel->setObjectName(QStringLiteral("summary-list"));
  panel->setEmptyState(new EmptyState(AppIcons::barChart, QStringLiteral("لا توجد بيانات مشتريات في هذه الفترة")));
  QList<QWidget*> rows;
  for (const SupplierPurchaseSummary& entry : s.rows) {
    const QString id = entry.supplier.id;
    auto* row = new DenseRow(
        {.title = entry.supplier.name,
         .subtitle = QStringLiteral("المستلم في الفترة: ") + purchasingMoney(entry.receivedPiastres),
         .statusColor = purchasingOwedColor(entry.outstandingPiastres),
         .trailing = purchasingTrailingFigures(QStringLiteral("المستحق: ") + purchasingMoney(entry.outstandingPiastres),
                                               entry.outstandingPiastres > 0 ? AppColors::warning : AppColors::textPrimary),
         .titleWidth = rowTitleWidth(),
         .onTap = [this, id] { openSupplierFullScreen(id); }});
    row->setObjectName(QStringLiteral("summary-row-") + id);
    rows.append(row);
  }
  panel->setRows(rows);
  column->addWidget(panel, 1);
  return tab;
}

// ---- navigation

void PurchasingScreen::openSupplierFullScreen(const QString& supplierId) {
  const PurchasingPageContext context = context_;
  context_.navigation.open(this, AppRoutes::purchasingSupplier + QStringLiteral("?id=") + queryEncoded(supplierId),
                           [supplierId, context] { return new SupplierStatementScreen(supplierId, context); });
}

void PurchasingScreen::openInvoiceFullScreen(const QString& invoiceId) {
  const PurchasingPageContext context = context_;
  std::shared_ptr<PurchaseInvoicesCubit> holder = invoices_;
  context_.navigation.open(this, AppRoutes::purchasingInvoice + QStringLiteral("?id=") + queryEncoded(invoiceId),
                           [invoiceId, context, holder] { return new PurchaseInvoiceDetailScreen(invoiceId, context, holder); });
}

void PurchasingScreen::openCreateInvoice() {
  const PurchasingPageContext context = context_;
  std::shared_ptr<PurchaseInvoicesCubit> holder = invoices_;
  QPointer<PurchasingScreen> self(this);
  context_.navigation.open(
      this, AppRoutes::purchasingInvoiceNew, [context, holder] { return new PurchaseInvoiceFormScreen(context, holder); },
      [self] {
        if (self) self->refreshAll();
      });
}

}  // namespace orvanta
