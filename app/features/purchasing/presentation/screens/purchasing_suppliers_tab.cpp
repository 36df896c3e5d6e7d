/*
 * Draws the suppliers tab: totals, a search field with a switch for inactive suppliers, the list,
 * and in the expanded layout the selected supplier's statement. Typing and switching change the
 * suppliers holder, whose next state redraws the tab; the typed text and the selection are kept in
 * the hub because the widgets here are rebuilt each time. fillContent settles the selection first,
 * so that the list's marker and the side pane, built later, agree on it. Editing, paying and
 * deactivating go through the hub or its holders.
 */
#include "features/purchasing/presentation/screens/purchasing_suppliers_tab.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/arabic_format.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_switch.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/dense_list.h"
#include "core/widgets/dense_list_view.h"
#include "core/widgets/feedback.h"
#include "core/widgets/stat_strip.h"
#include "features/purchasing/presentation/cubit/suppliers_cubit.h"
#include "features/purchasing/presentation/screens/purchasing_screen.h"
#include "features/purchasing/presentation/screens/supplier_statement_screen.h"
#include "features/purchasing/presentation/widgets/purchasing_parts.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace orvanta {

PurchasingSuppliersTab::PurchasingSuppliersTab(PurchasingScreen& hub, QWidget* parent)
    : PurchasingTabBody(hub, &hub.suppliers(), parent), suppliers_(hub.suppliers()) {
  // Needs suppliers_ bound and the virtual methods of this class in place, so it cannot move to
  // the base constructor.
  redraw();
}

void PurchasingSuppliersTab::fillContent(QWidget* tab, QVBoxLayout* column) {
  const SuppliersState& s = suppliers_.state();
  // What the search leaves over. The list and the selection use it, while the totals below count
  // all suppliers in the state.
  const std::vector<SupplierWithBalance> filtered = s.filteredSuppliers();
  const bool expanded = hub().layoutSize() == PurchasingLayoutSize::expanded;
  // The side pane needs a selection that is visible in the list. With A and B shown and C
  // selected, A is selected instead; with B selected nothing changes. When the search matches
  // nobody, the old selection stays, and narrower layouts select nothing here.
  if (expanded && !filtered.empty()) {
    const std::optional<QString>& selected = hub().selectedSupplierId();
    const bool shown = std::any_of(filtered.begin(), filtered.end(), [&](const SupplierWithBalance& row) {
      return selected && row.supplier.id == *selected;
    });
    if (!shown) hub().selectSupplier(filtered.front().supplier.id);
  }
  const std::optional<int64_t> outstanding = s.totalOutstandingPiastres();
  auto* stats = new StatStrip({{QStringLiteral("إجمالي الموردين"), toArabicDigits(QString::number(s.suppliers.size()))},
                               {QStringLiteral("إجمالي مستحقات الموردين"), purchasingMoneyFigure(outstanding),
                                QStringLiteral("ج.م"), purchasingOwedFigureColor(outstanding)}},
                              std::nullopt, tab);
  stats->setObjectName(QStringLiteral("suppliers-stats"));
  column->addWidget(stats);

  auto* filters = new QHBoxLayout;
  filters->setSpacing(12);
  auto* search = new AppTextField(QStringLiteral("suppliers-search-field"), QString(), tab);
  search->lineEdit()->setPlaceholderText(QStringLiteral("ابحث باسم المورد أو الهاتف..."));
  search->lineEdit()->setFixedHeight(purchasingControlHeight(hub().layoutSize()));
  // Filled from the hub's text as typed, not from the holder's query. The edit handler is
  // connected only further down, so filling the field cannot reach it.
  search->setText(hub().searchText());
  auto* searchIcon = new AppIconButton(AppIcons::search, QString());
  // The icon is decoration only: mouse events pass through it as if it were not there.
  searchIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
  search->addLeading(searchIcon);
  // Depends on the query the holder filters by, not on the text in the field.
  if (!s.searchQuery.isEmpty()) {
    auto* clear = new AppIconButton(AppIcons::close, QStringLiteral("مسح البحث"));
    clear->setObjectName(QStringLiteral("suppliers-search-clear"));
    connect(clear, &QAbstractButton::clicked, this, [this] {
      // The hub's text is emptied first, because the new query changes the holder's state and the
      // redraw that follows fills the field from the hub.
      hub().setSearchText(QString());
      suppliers_.setSearchQuery(QString());
    });
    search->addTrailing(clear);
  }
  connect(search, &AppTextField::textEdited, this, [this](const QString& text) {
    // The same order as for clearing: if the query were set first, a redraw could put the previous
    // text back into the field and lose the last key typed.
    hub().setSearchText(text);
    suppliers_.setSearchQuery(text);
  });
  filters->addWidget(search, 1);
  auto* inactive = new AppSwitch(tab);
  inactive->setObjectName(QStringLiteral("suppliers-include-inactive-switch"));
  // Set before the handler is connected. The other way round, each redraw with the switch on would
  // emit toggled and call the holder again.
  inactive->setChecked(s.includeInactive);
  connect(inactive, &QAbstractButton::toggled, this, [this](bool on) { (void)suppliers_.setIncludeInactive(on); });
  filters->addWidget(inactive, 0, Qt::AlignVCenter);
  filters->addWidget(new AppText(QStringLiteral("إظهار غير النشطين"), AppTextStyles::label(), tab), 0, Qt::AlignVCenter);
  column->addLayout(filters);

  // Emptiness is judged by all suppliers, not the filtered ones, so a search without matches still
  // counts as a loaded list and gets the list's own empty message.
  ListArea area = listAreaOf(suppliers_, s.suppliers.empty(), QStringLiteral("suppliers"),
                             QStringLiteral("جاري تحميل قائمة الموردين..."));
  // Lets the list area clear the error held in the suppliers' state.
  area.clearError = [this] { suppliers_.clearError(); };
  addListArea(column, tab, area, expanded ? 6 : 0);
}

// Turns the filtered suppliers into rows. What a row offers depends on the user's rights, the
// supplier's active flag and the layout, all read anew at each redraw.
QWidget* PurchasingSuppliersTab::buildList(QWidget* parent) {
  const SuppliersState& s = suppliers_.state();
  const PurchasingPermissions rights = hub().permissions();
  const PurchasingLayoutSize size = hub().layoutSize();
  const bool expanded = size == PurchasingLayoutSize::expanded;
  const std::optional<QString>& selected = hub().selectedSupplierId();
  const std::vector<SupplierWithBalance> filtered = s.filteredSuppliers();
  // Counts the rows shown: with 40 suppliers and a search that matches 3, the title says 3 while
  // the totals above say 40.
  auto* panel = new DenseListPanel(QStringLiteral("قائمة الموردين (") + toArabicDigits(QString::number(filtered.size())) +
                                       QStringLiteral(")"),
                                   nullptr, DenseListPanel::Sizing::fill, parent);
  panel->setObjectName(QStringLiteral("suppliers-list"));
  ActionPill* addPill = nullptr;
  // Offered only when there are no suppliers at all, not when a search hides them. The compact
  // layout is left out because its bottom bar holds the same action.
  if (size != PurchasingLayoutSize::compact && rights.canManageSuppliers && s.suppliers.empty()) {
    addPill = new ActionPill(QStringLiteral("إضافة مورد"), [this] { hub().openSupplierModal(std::nullopt); },
                             AppIcons::personAdd, ActionPillVariant::primary);
    addPill->setObjectName(QStringLiteral("suppliers-empty-add"));
  }
  auto* empty = new EmptyState(AppIcons::localShipping,
                               s.searchQuery.isEmpty() ? QStringLiteral("لا يوجد موردون مسجلون حالياً")
                                                       : QStringLiteral("لا يوجد موردون مطابقون للبحث"),
                               {}, addPill);
  empty->setObjectName(QStringLiteral("suppliers-empty"));
  panel->setEmptyState(empty);
  std::vector<DenseListRow> rows;
  rows.reserve(filtered.size());
  for (const SupplierWithBalance& entry : filtered) {
    const Supplier& supplier = entry.supplier;
    const int64_t balance = entry.balancePiastres();
    // Collects only the facts that exist, the inactive mark first: an inactive supplier with a
    // phone and no notes gets two entries.
    QStringList subtitle;
    if (!supplier.isActive) subtitle << QStringLiteral("غير نشط");
    if (supplier.phone && !supplier.phone->isEmpty()) subtitle << purchasingIsolated(*supplier.phone);
    if (supplier.notes && !supplier.notes->isEmpty()) subtitle << *supplier.notes;
    DenseListRow row;
    row.id = supplier.id;
    row.key = QStringLiteral("supplier-row-");
    if (rights.canManageSuppliers) {
      ListPart edit = ListPart::button(QStringLiteral("edit-supplier-"), AppIcons::edit, QStringLiteral("تعديل المورد"));
      // Captures the whole entry by value, since `filtered` is gone by the time the button is
      // pressed.
      edit.onActivate = [this, entry] { hub().openSupplierModal(entry); };
      row.actions.push_back(std::move(edit));
      // A supplier already inactive can still be edited but has no stop button.
      if (supplier.isActive) {
        ListPart stop = ListPart::button(QStringLiteral("deactivate-supplier-"), kPurchasingBlock, QStringLiteral("إيقاف المورد"));
        stop.color = AppColors::danger;
        stop.onActivate = [this, id = supplier.id, name = supplier.name] { confirmDeactivate(id, name); };
        row.actions.push_back(std::move(stop));
      }
    }
    // An empty selection equals no id, so no row is marked until a supplier is selected.
    if (expanded && selected == supplier.id) {
      ListPart marker = ListPart::button(QStringLiteral("supplier-selected-"), AppIcons::chevronRight, QString());
      // The marker is built as a button part but only shows which row the side pane belongs to.
      marker.inert = true;
      row.actions.push_back(std::move(marker));
    }
    const QString id = supplier.id;
    row.title = supplier.name;
    row.titleKey = QStringLiteral("supplier-name-");
    row.subtitle = purchasingFacts(subtitle);
    row.subtitleKey = QStringLiteral("supplier-facts-");
    // Inactive wins over the balance for the status colour only. An inactive supplier with 500
    // owed has an outline status, yet its figure on the next line still gets the warning colour.
    row.statusColor = supplier.isActive ? purchasingOwedColor(balance) : AppColors::outline;
    row.trailing = purchasingTrailingFigureParts(QStringLiteral("supplier-balance-"), purchasingMoney(balance),
                                                 balance > 0 ? AppColors::warning : AppColors::textPrimary);
    row.titleWidth = hub().rowTitleWidth();
    // A long contact line wraps, under the name where the row is narrow, never cutting the phone.
    row.subtitleMaxLines = 2;
    row.subtitlePlacement = DenseListRow::Subtitle::keepWhole;
    row.tappable = true;
    // Passes both outcomes: with the expanded layout the tap selects the supplier for the side
    // pane, otherwise it opens the statement page.
    row.onTap = rowTap(
        expanded, [this, id] { hub().selectSupplier(id); }, [this, id] { hub().openSupplierFullScreen(id); });
    rows.push_back(std::move(row));
  }
  auto* model = new DenseListModel(panel);
  model->setRows(std::move(rows));
  panel->setModel(model)->setObjectName(QStringLiteral("supplier-rows"));
  return panel;
}

QWidget* PurchasingSuppliersTab::buildSide(QWidget* parent) {
  const std::optional<QString>& selected = hub().selectedSupplierId();
  // Both checks are needed, because the hub keeps the id selected even when no statement holder
  // could be made for it.
  if (!selected || !hub().statementCubit()) {
    auto* empty = new EmptyState(AppIcons::receiptLong, QStringLiteral("اختر مورداً من القائمة لعرض كشف الحساب وتسجيل الدفعات"),
                                 {}, nullptr, parent);
    empty->setObjectName(QStringLiteral("side-statement-empty"));
    return empty;
  }
  const PurchasingPermissions rights = hub().permissions();
  // The callback guards the hub and not this tab, which may be replaced by a redraw while the hub
  // lives on.
  QPointer<PurchasingScreen> self(&hub());
  // The pane shares the hub's holder, so a rebuilt pane goes on with the state already loaded
  // instead of starting over.
  auto* pane = new SupplierStatementPane(hub().statementHolder(), hub().layoutSize(), rights.canPaySuppliers, true,
                                         [self] {
                                           if (self) self->refreshBalances();
                                         },
                                         parent);
  pane->setObjectName(QStringLiteral("side-statement-") + *selected);
  return pane;
}

void PurchasingSuppliersTab::confirmDeactivate(const QString& supplierId, const QString& name) {
  // Its parent is the window and not the tab: a child of the tab would be destroyed with it when
  // the hub draws another page.
  auto* dialog = new AppConfirmDialog(QStringLiteral("إيقاف المورد"),
                                      QStringLiteral("هل تريد إيقاف التعامل مع \"") + name +
                                          QStringLiteral("\"؟ سيبقى كشف الحساب والفواتير السابقة محفوظة."),
                                      QStringLiteral("إيقاف المورد"), QStringLiteral("إلغاء"), true, window());
  dialog->setObjectName(QStringLiteral("deactivate-supplier-dialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // The answer may come after the hub drew another tab: it goes to the hub's holder.
  QPointer<PurchasingScreen> self(&hub());
  dialog->openModal(true, [self, supplierId](std::optional<QVariant> value) {
    // Only an explicit yes deactivates; a dialog closed without an answer gives no value and
    // changes nothing.
    if (!self || !value || !value->toBool()) return;
    (void)self->suppliers().deactivate(supplierId);
  });
}

// Uses the same object name as the header's button, which the hub adds only outside the compact
// layout, so the two do not stand on screen together.
AppButton* PurchasingSuppliersTab::bottomBarButton() {
  return barButton(hub().permissions().canManageSuppliers, QStringLiteral("إضافة مورد"),
                   QStringLiteral("add-supplier-button"), AppIcons::personAdd,
                   [this] { hub().openSupplierModal(std::nullopt); });
}

}  // namespace orvanta
