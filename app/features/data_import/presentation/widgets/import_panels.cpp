/*
 * Builds the two views of an import: the checked preview before a commit, and the result with its
 * action buttons after it. Both show their counts through importFigures and hand pointers to their
 * rows to an ImportRowsPanel, which makes the list. Everything is read during construction, so a
 * changed preview, result or saving flag needs a new view. User actions leave the result view
 * through the functions it was given.
 */
#include "features/data_import/presentation/widgets/import_panels.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/stat_strip.h"
#include "features/data_import/domain/services/import_entity_info.h"
#include "features/data_import/presentation/widgets/import_rows_panel.h"

#include <QVBoxLayout>

namespace orvanta {

namespace {

// A figure in `color` once it is at least 1, in the ordinary text colour at 0.
QColor colourWhenAny(int count, const QColor& color) { return count >= 1 ? color : QColor(); }

StatStrip* importFigures(const QString& key, QList<StatStripItem> items, QWidget* parent) {
  auto* strip = new StatStrip(std::move(items), std::nullopt, parent);
  strip->setObjectName(key);
  return strip;
}

}  // namespace

// The figures come from the preview's counters while the list is chosen by each row's status, so a
// change to what counts as valid has to keep the two in agreement.
ImportPreviewPanel::ImportPreviewPanel(const ImportPreview& preview, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("import-preview-panel"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  // Read once because it feeds both the number and its colour: 0 keeps the ordinary text colour, 1
  // or more turns it to the warning colour.
  const int duplicates = preview.skippedCount();
  column->addWidget(importFigures(
      QStringLiteral("import-preview-stats"),
      {{QStringLiteral("إجمالي الصفوف"), QString::number(preview.rows().size())},
       {QStringLiteral("صالح"), QString::number(preview.validCount()), {}, AppColors::success},
       {QStringLiteral("مكرر"), QString::number(duplicates), {}, colourWhenAny(duplicates, AppColors::warning)},
       {QStringLiteral("غير صالح"), QString::number(preview.invalidCount()), {},
        colourWhenAny(preview.invalidCount(), AppColors::danger)}},
      this));
  // Pointers, not copies, and all of them even in a large file: the rows panel needs the full
  // count for its title although it lists only the first 200.
  std::vector<const ImportRow*> notStored;
  for (const ImportRow& row : preview.rows()) {
    if (row.status != ImportRowStatus::valid) notStored.push_back(&row);
  }
  rows_ = new ImportRowsPanel(QStringLiteral("الصفوف التي لن تُستورد"), notStored, QStringLiteral("كل الصفوف صالحة"), this);
  column->addWidget(rows_);
}

// The replay is tested first and its title leaves out the kind. The figures under it still show
// the counts held in the result, so the title is what tells the user that nothing was written this
// time.
QString ImportResultView::titleOf(const ImportResult& result) {
  if (result.isReplay) return QStringLiteral("تم استيراد هذا الملف سابقاً، ولم تُكتب أي بيانات جديدة.");
  return QStringLiteral("اكتمل استيراد ") + ImportEntityInfo::label(result.entity);
}

// The actions are taken by value so that each function can be moved into its button below; after
// the buttons are built, `actions` must not be used again.
ImportResultView::ImportResultView(const ImportResult& result, Actions actions, bool saving, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("import-result-view"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  auto* title = new AppText(titleOf(result), AppTextStyles::sectionTitle(), this);
  title->setObjectName(QStringLiteral("import-result-title"));
  title->setMaxLines(2);
  title->setHeading(true);
  column->addWidget(title);
  // The stored count keeps the success colour even at 0, while the skipped and invalid counts take
  // theirs only from 1 up.
  column->addWidget(importFigures(
      QStringLiteral("import-result-stats"),
      {{QStringLiteral("تم استيراده"), QString::number(result.insertedCount), {}, AppColors::success},
       {QStringLiteral("تم تخطيه (مكرر)"), QString::number(result.skippedCount), {},
        colourWhenAny(result.skippedCount, AppColors::warning)},
       {QStringLiteral("غير صالح"), QString::number(result.invalidCount), {},
        colourWhenAny(result.invalidCount, AppColors::danger)}},
      this));
  // Without rows there is no panel at all, unlike the preview, which keeps its panel and shows the
  // empty text there.
  if (!result.rows.empty()) {
    std::vector<const ImportRow*> rows;
    rows.reserve(result.rows.size());
    for (const ImportRow& row : result.rows) rows.push_back(&row);
    column->addWidget(new ImportRowsPanel(QStringLiteral("الصفوف التي لم تُستورد"), rows, QStringLiteral("لا توجد صفوف"), this));
  }

  auto* buttons = new QWidget(this);
  auto* flow = new FlowLayout(buttons);
  flow->setContentsMargins(0, 4, 0, 0);
  // Creates a button inside `buttons`, names it with its key and appends it to the flow, so the
  // order of the calls below is the order of the buttons.
  const auto button = [buttons, flow](const QString& key, const QString& label, AppIcon icon, ActionPillVariant variant,
                                      std::function<void()> onPressed) {
    auto* pill = new ActionPill(label, std::move(onPressed), icon, variant, buttons);
    pill->setObjectName(key);
    flow->addWidget(pill);
    return pill;
  };
  button(QStringLiteral("import-copy-report"), QStringLiteral("نسخ التقرير"), AppIcons::contentCopy,
         ActionPillVariant::secondary, std::move(actions.copyReport));
  button(QStringLiteral("import-show-report"), QStringLiteral("عرض التقرير"), AppIcons::description,
         ActionPillVariant::secondary, std::move(actions.showReport));
  // While a save runs the button changes its text and gets an empty function in place of
  // saveReport, so it has no second save to start. The view is built again with `saving` false to
  // bring the action back.
  button(QStringLiteral("import-save-report"), saving ? QStringLiteral("جارٍ الحفظ...") : QStringLiteral("حفظ التقرير"),
         AppIcons::save, ActionPillVariant::secondary, saving ? std::function<void()>() : std::move(actions.saveReport));
  button(QStringLiteral("import-another"), QStringLiteral("استيراد ملف آخر"), AppIcons::fileUpload,
         ActionPillVariant::primary, std::move(actions.importAnother));
  column->addWidget(buttons);
}

}  // namespace orvanta
