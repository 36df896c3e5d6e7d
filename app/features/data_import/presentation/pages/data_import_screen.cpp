/*
 * Draws the import screen from the cubit's state and turns presses into cubit calls. render()
 * builds the whole page anew, either the steps or the result, so the widgets hold no state worth
 * keeping. Two flags belong to the screen and not to the state: picking_ and saving_, set while a
 * chooser is open or a report is being written; code that changes one has to see that the page is
 * drawn again. Choosers and dialogs answer later, so their handlers hold the screen through a
 * QPointer and check it before use.
 */
#include "features/data_import/presentation/pages/data_import_screen.h"

#include "core/navigation/app_router.h"
#include "core/platform/platform_channels.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/utils/bidi_text.h"
#include "core/utils/continuation_context.h"
#include "core/utils/date_time.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_page_frame.h"
#include "core/widgets/app_segmented_control.h"
#include "core/widgets/app_text.h"
#include "core/widgets/compact_card.h"
#include "core/widgets/feedback.h"
#include "core/widgets/layout_helpers.h"
#include "core/widgets/message_bar.h"
#include "features/data_import/domain/services/import_entity_info.h"
#include "features/data_import/presentation/cubit/data_import_cubit.h"
#include "features/data_import/presentation/widgets/import_mapping_panel.h"
#include "features/data_import/presentation/widgets/import_panels.h"
#include "features/data_import/presentation/widgets/import_rows_panel.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTextDocument>
#include <QTextOption>
#include <QTimer>
#include <QVBoxLayout>

namespace orvanta {

namespace {

const QString kCannotOpenFile = QStringLiteral("تعذر فتح الملف. حاول مرة أخرى");

// A count inside an Arabic sentence, kept in its own left-to-right run.
QString importFigure(qsizetype count) { return leftToRightIsolate(QString::number(count)); }

AppText* importHeading(const QString& text, QWidget* parent) {
  auto* heading = new AppText(text, AppTextStyles::sectionTitle(), parent);
  heading->setHeading(true);
  return heading;
}

}  // namespace

// The chooser used when Pickers brings no csvFile of its own; it starts in the user's documents
// folder.
QFuture<std::optional<QString>> pickCsvFile() {
  return PlatformChannels::instance().get<FileSelectionChannel>()->pickFile(
      QStringLiteral("اختيار ملف CSV"), QStringLiteral("CSV"), {QStringLiteral("csv")},
      QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

QFuture<std::optional<QString>> pickImportReportFolder() {
  return PlatformChannels::instance().get<FileSelectionChannel>()->pickDirectory(
      QStringLiteral("اختيار مجلد حفظ التقرير"), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

// Pickers left empty are replaced here, so chooseFile and saveReport can call them without a
// check. The scroll area has to exist before follow() and start(), because render() uses scroll_
// without testing it.
DataImportScreen::DataImportScreen(std::shared_ptr<DataImportCubit> cubit, Pickers pickers, QWidget* leading,
                                   QWidget* parent)
    : AppScreen(QStringLiteral("data-import-screen"), parent), cubit_(std::move(cubit)), pickers_(std::move(pickers)) {
  if (!pickers_.csvFile) pickers_.csvFile = pickCsvFile;
  if (!pickers_.reportFolder) pickers_.reportFolder = pickImportReportFolder;
  fillWithCanvas();
  setHeader({.title = QStringLiteral("استيراد البيانات"), .icon = AppIcons::fileUpload, .leading = leading});
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("import-scroll"));
  scroll_->setFrameShape(QFrame::NoFrame);
  // Lets the page follow the viewport's width; otherwise it would keep its own size and the
  // stretches in render() would have no spare width to share out.
  scroll_->setWidgetResizable(true);
  scroll_->viewport()->setAutoFillBackground(false);
  setBody(scroll_);
  follow(cubit_);
  start();
}

// Both dialogs are created with window() as parent, not this screen, so Qt's deletion of children
// would not remove them along with it.
DataImportScreen::~DataImportScreen() {
  // A dialog of this screen goes with it; its answer would reach nothing.
  if (confirm_) confirm_->deleteLater();
  if (report_) report_->deleteLater();
}

// The scroll position is read first, since swapping the page can change it. The result view needs
// both the done phase and a result, because buildResult dereferences the result unchecked;
// otherwise the steps are drawn.
void DataImportScreen::render() {
  const int scrolled = scroll_->verticalScrollBar()->value();
  auto* page = new QWidget;
  page->setAutoFillBackground(false);
  auto* row = new QHBoxLayout(page);
  row->setContentsMargins(16, 16, 16, 24);
  row->setSpacing(0);
  auto* content = new QWidget(page);
  content->setObjectName(QStringLiteral("import-content"));
  content->setMaximumWidth(kMaxContentWidth);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);
  const DataImportState& s = cubit_->state();
  if (s.phase == DataImportPhase::done && s.result) {
    column->addWidget(buildResult(content));
  } else {
    column->addWidget(buildSteps(content));
  }
  column->addStretch(1);
  // At most 1,100 wide, at the start edge: the content takes nearly all the stretch until it
  // reaches its width, the rest goes to the end.
  row->addWidget(content, 1000);
  row->addStretch(1);
  // takeWidget releases the old page before setWidget, which would delete it on the spot. That
  // page may hold the very button whose press led here: the pick button runs chooseFile, which
  // calls render() directly.
  if (QWidget* old = scroll_->takeWidget()) discardLater(old);
  scroll_->setWidget(page);
  // The page is drawn anew on every change; the reader stays where they were.
  QTimer::singleShot(0, scroll_, [bar = QPointer<QScrollBar>(scroll_->verticalScrollBar()), scrolled] {
    if (bar) bar->setValue(scrolled);
  });
}

// Locks the kind and the file button while the cubit is busy and also while the file chooser is
// open, so the kind cannot change under a file that is just being picked.
QWidget* DataImportScreen::buildSourcePanel(QWidget* parent) {
  const DataImportState& s = cubit_->state();
  const bool busy = s.isBusy() || picking_;
  auto* inner = new QWidget;
  auto* column = new QVBoxLayout(inner);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  column->addWidget(importHeading(QStringLiteral("نوع البيانات"), inner));

  QList<AppSegment> segments;
  // Each segment carries its enum value as a number, and the handler casts it back. A choice of
  // the kind already shown is turned away by selectEntity.
  for (ImportEntity entity : kImportEntities) {
    segments.append({static_cast<int>(entity), ImportEntityInfo::label(entity)});
  }
  auto* kinds = new AppSegmentedControl(segments, static_cast<int>(s.entity), [this](const QVariant& value) {
    (void)cubit_->selectEntity(static_cast<ImportEntity>(value.toInt()));
  });
  kinds->setObjectName(QStringLiteral("import-entity"));
  // Relies on the control having one button per segment, in the order they were appended, since i
  // indexes both the buttons and kImportEntities.
  for (int i = 0; i < kinds->buttons().size(); ++i) {
    kinds->buttons()[i]->setObjectName(QStringLiteral("import-entity-") +
                                       importEntityName(kImportEntities[static_cast<size_t>(i)]));
  }
  kinds->setEnabled(!busy);
  auto* kindsRow = new QHBoxLayout;
  kindsRow->setContentsMargins(0, 0, 0, 0);
  kindsRow->addWidget(kinds);
  kindsRow->addStretch(1);
  column->addLayout(kindsRow);

  auto* hint = new AppText(ImportEntityInfo::columnsHint(s.entity), AppTextStyles::body(), inner);
  hint->setObjectName(QStringLiteral("import-columns-hint"));
  hint->setMaxLines(0);
  column->addWidget(hint);
  auto* excel = new AppText(QStringLiteral("من Excel: احفظ الملف بصيغة \"CSV UTF-8\" (الحد الأقصى 10000 صف)."),
                            AppTextStyles::captionMuted(), inner);
  excel->setMaxLines(0);
  column->addWidget(excel);

  auto* fileRow = new QHBoxLayout;
  fileRow->setContentsMargins(0, 4, 0, 0);
  fileRow->setSpacing(12);
  auto* pick = new AppButton(s.fileName ? QStringLiteral("اختيار ملف آخر") : QStringLiteral("اختيار ملف"),
                             ButtonKind::outlined, inner);
  pick->setObjectName(QStringLiteral("import-pick-file"));
  pick->setAppIcon(AppIcons::fileUpload);
  pick->setOnPressed([this] { chooseFile(); });  // before the enabling: it enables the button
  pick->setEnabled(!busy);
  fileRow->addWidget(pick);
  if (s.fileName) {
    auto* name = new LtrText(*s.fileName, AppTextStyles::bodyStrong(), inner);
    name->setObjectName(QStringLiteral("import-file-name"));
    name->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Ignoring the size hint keeps a long file name from widening the row; the label gets just the
    // width the button leaves.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    fileRow->addWidget(name, 1);
  } else {
    fileRow->addStretch(1);
  }
  column->addLayout(fileRow);

  auto* card = new CompactCard(inner, QString(), {16, 16, 16, 16}, parent);
  card->setObjectName(QStringLiteral("import-source-panel"));
  return card;
}

// Draws what the state holds, from top to bottom. An error can stand above a preview, as after a
// failed commit, which returns to ready with the preview kept. While a required column is missing,
// the row preview and the zero-cost box are left out, but the mapping panel stays so the column
// can be chosen, and the commit button is drawn disabled.
QWidget* DataImportScreen::buildSteps(QWidget* parent) {
  const DataImportState& s = cubit_->state();
  const bool busy = s.isBusy();
  auto* steps = new QWidget(parent);
  auto* column = new QVBoxLayout(steps);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);
  column->addWidget(buildSourcePanel(steps));
  if (s.errorMessage) column->addWidget(importErrorLine(QStringLiteral("import-error"), *s.errorMessage, steps));

  if (s.preview) {
    const ImportPreview& preview = *s.preview;
    // A chosen column starts a new preview. The old one stays in the state meanwhile, so this
    // panel remains on screen, locked by `busy`, until the answer comes.
    column->addWidget(new ImportMappingPanel(
        preview, !busy,
        [this](const QString& field, std::optional<int> chosen) { (void)cubit_->setColumn(field, chosen); }, steps));
    if (preview.missingRequired().isEmpty()) {
      column->addWidget(new ImportPreviewPanel(preview, steps));
      if (const int zeroCost = preview.requiresZeroCostConfirmationCount(); zeroCost > 0) {
        auto* confirm = new QCheckBox(
            QStringLiteral("أؤكد أن تكلفة الصفوف المدرجة (") + importFigure(zeroCost) + QStringLiteral(") صفر"), steps);
        confirm->setObjectName(QStringLiteral("import-zero-cost-confirm"));
        // Set before the signal is connected, so drawing the stored choice does not call
        // confirmZeroCost from inside a render. A tick by the user does, and the redraw then
        // raises the button's figure, for example from 8 to 10 with 2 such rows.
        confirm->setChecked(s.zeroCostConfirmed);
        confirm->setEnabled(!busy);
        connect(confirm, &QCheckBox::toggled, this, [this](bool checked) { cubit_->confirmZeroCost(checked); });
        column->addWidget(confirm);
      }
    }
    auto* commitRow = new QHBoxLayout;
    commitRow->setContentsMargins(0, 0, 0, 0);
    const bool committing = s.phase == DataImportPhase::committing;
    auto* commit = new AppButton(committing ? QStringLiteral("جارٍ الاستيراد...")
                                            : QStringLiteral("استيراد ") + importFigure(s.prospectiveInsertCount()) +
                                                  QStringLiteral(" صف"),
                                 ButtonKind::filled, steps);
    commit->setObjectName(QStringLiteral("import-commit"));
    commit->setAppIcon(AppIcons::check);
    commit->setOnPressed([this] { confirmAndCommit(); });
    // Comes after setOnPressed for the same reason as on the pick button. canCommit asks for phase
    // ready, so the button is also disabled while its text says that the import is running.
    commit->setEnabled(s.canCommit());
    commitRow->addWidget(commit);
    commitRow->addStretch(1);
    // Reached only without a preview, as when a new file or kind has cleared it. A column change
    // keeps the old preview, so it shows no indicator.
    column->addLayout(commitRow);
  } else if (s.phase == DataImportPhase::loadingPreview) {
    auto* loading = new LoadingIndicator(QStringLiteral("جارٍ قراءة الملف..."), 28, steps);
    loading->setObjectName(QStringLiteral("import-loading"));
    column->addWidget(loading);
  }
  return steps;
}

// Call it only when the state has a result. `saving_` is passed in as it stands now, which is why
// saveReport renders after each change of it.
QWidget* DataImportScreen::buildResult(QWidget* parent) {
  QPointer<DataImportScreen> self(this);
  ImportResultView::Actions actions;
  actions.copyReport = [self] {
    if (self) self->copyReport();
  };
  actions.showReport = [self] {
    if (self) self->showReport();
  };
  actions.saveReport = [self] {
    if (self) self->saveReport();
  };
  actions.importAnother = [self] {
    if (self) self->cubit_->reset();
  };
  return new ImportResultView(*cubit_->state().result, std::move(actions), saving_, parent);
}

// Opens the chooser and passes the path on to the cubit. A chooser can fail by throwing at once or
// through its future; both end in the same message. picking_ is set after the call has returned,
// so a throw leaves the buttons unlocked.
void DataImportScreen::chooseFile() {
  if (picking_ || cubit_->state().isBusy()) return;
  QFuture<std::optional<QString>> chosen;
  try {
    chosen = pickers_.csvFile();
  } catch (...) {
    showFailureMessage(this, kCannotOpenFile);
    return;
  }
  picking_ = true;
  render();
  QPointer<DataImportScreen> self(this);
  chosen
      .then(continuationContext(this),
            [self](const std::optional<QString>& path) {
              if (!self) return;
              // Cleared before openFile, whose first emitted state then draws the page with the
              // right flag. On a cancelled or blank choice no state changes, so render() is called
              // by hand.
              self->picking_ = false;
              if (!path || path->trimmed().isEmpty()) {
                self->render();
                return;
              }
              (void)self->cubit_->openFile(*path);
            })
      .onFailed(continuationContext(this), [self] {
        if (!self) return;
        self->picking_ = false;
        self->render();
        showFailureMessage(self, kCannotOpenFile);
      });
}

// The skipped figure is all rows less those to be stored. With 12 rows, 8 valid and 2 zero-cost
// ones unconfirmed, it says 8 stored and 4 skipped, and a further sentence explains 2 of those 4.
// Once confirmed it says 10 and 2, without that sentence.
QString DataImportScreen::confirmationMessage(const DataImportState& state) {
  if (!state.preview) return {};
  const ImportPreview& preview = *state.preview;
  const int all = static_cast<int>(preview.rows().size());
  const int stored = state.prospectiveInsertCount();
  const int zeroCost = preview.requiresZeroCostConfirmationCount();
  QString message = QStringLiteral("سيتم استيراد ") + importFigure(stored) + QStringLiteral(" صف وتخطي ") +
                    importFigure(all - stored) + QStringLiteral(" صف.");
  if (zeroCost >= 1 && !state.zeroCostConfirmed) {
    message += QStringLiteral(" صفوف تكلفة الصفر (") + importFigure(zeroCost) +
               QStringLiteral(") سيتم تخطيها لعدم تأكيدها.");
  }
  return message + QStringLiteral(" السجلات الموجودة لن تتغير ولن تُحذف.");
}

// Answers null when no dialog was opened: nothing can be committed, or one is already visible, so
// a double press does not stack two. The message is fixed when the dialog opens. A commit follows
// only an answer that is present and true.
AppConfirmDialog* DataImportScreen::confirmAndCommit() {
  if (!cubit_->state().canCommit() || (confirm_ && confirm_->isVisible())) return nullptr;
  auto* dialog = new AppConfirmDialog(QStringLiteral("تأكيد الاستيراد"), confirmationMessage(cubit_->state()),
                                      QStringLiteral("استيراد"), QStringLiteral("إلغاء"), false, window());
  dialog->setObjectName(QStringLiteral("import-confirm-dialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  confirm_ = dialog;
  QPointer<DataImportScreen> self(this);
  // The holder commits only what it still shows: a change meanwhile makes canCommit false.
  dialog->openModal(true, [self](std::optional<QVariant> value) {
    if (self && value && value->toBool()) (void)self->cubit_->commit();
  });
  return dialog;
}

// Takes the copied form, so the clipboard gets the text without the isolates meant for drawing. An
// empty report means there is no result, and the clipboard is left as it was.
void DataImportScreen::copyReport() {
  const QString report = cubit_->reportText();
  if (report.isEmpty()) return;
  QGuiApplication::clipboard()->setText(report);
  MessageBar::show(this, QStringLiteral("تم نسخ التقرير"), MessageKind::success);
}

// Works with two forms of one report: `report` is what the copy button puts on the clipboard, and
// the drawn form fills the text box. An earlier report dialog is discarded first, so report_
// refers to the one the destructor has to remove.
AppDialog* DataImportScreen::showReport() {
  const QString report = cubit_->reportText();
  if (report.isEmpty()) return nullptr;
  if (report_) report_->deleteLater();
  auto* text = new QPlainTextEdit;
  text->setObjectName(QStringLiteral("import-report-text"));
  text->setReadOnly(true);
  text->setLayoutDirection(Qt::RightToLeft);
  text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  QTextOption lines = text->document()->defaultTextOption();
  // Fixes the direction for the document's paragraphs, so a line that begins with Latin letters or
  // digits is still laid out from the right.
  lines.setTextDirection(Qt::RightToLeft);
  lines.setAlignment(Qt::AlignRight);
  text->document()->setDefaultTextOption(lines);
  text->setPlainText(cubit_->reportText(ImportReportForm::drawn));
  text->setMinimumHeight(360);
  auto* dialog = new AppDialog(QStringLiteral("تقرير الاستيراد"), text, AppDialogSize::lg, window());
  dialog->setObjectName(QStringLiteral("import-report-dialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  auto* copy = new ActionPill(QStringLiteral("نسخ التقرير"), {}, AppIcons::contentCopy, ActionPillVariant::primary);
  copy->setObjectName(QStringLiteral("import-report-copy"));
  // Captures the text by value, so copying works even if the cubit has since dropped the result.
  copy->setOnPressed([report, dialog] {
    QGuiApplication::clipboard()->setText(report);
    MessageBar::show(dialog, QStringLiteral("تم نسخ التقرير"), MessageKind::success);
  });
  dialog->setActions({copy});
  report_ = dialog;
  dialog->openModal(true);
  return dialog;
}

// Runs in two stages, choosing the folder and then writing the file, with saving_ set across both
// to refuse a second start. As in chooseFile, the flag is set only once the chooser call has
// returned.
void DataImportScreen::saveReport() {
  if (saving_ || !cubit_->state().result) return;
  QFuture<std::optional<QString>> chosen;
  try {
    chosen = pickers_.reportFolder();
  } catch (...) {
    showFailureMessage(this, QStringLiteral("تعذر فتح نافذة اختيار المجلد"));
    return;
  }
  saving_ = true;
  render();
  QPointer<DataImportScreen> self(this);
  // Shared by every way out: cancel, success and either failure. A path that skipped it would
  // leave saving_ set, and saveReport would refuse from then on.
  const auto finished = [self] {
    if (!self) return;
    self->saving_ = false;
    self->render();
  };
  chosen
      .then(continuationContext(this),
            [self, finished](const std::optional<QString>& folder) {
              if (!self) return;
              if (!folder || folder->trimmed().isEmpty()) {
                finished();
                return;
              }
              // This inner chain is not returned to the outer one, which ends while the write
              // still runs. It therefore needs its own onFailed: the outer handler covers the
              // chooser and would name the wrong cause. If the screen goes meanwhile, the file is
              // still written and just the message is dropped.
              self->cubit_->saveReport(*folder, DateTime::now())
                  .then(continuationContext(self.data()),
                        [self, finished](const Result<QString>& saved) {
                          finished();
                          if (!self) return;
                          if (saved.isFailure()) {
                            showFailureMessage(self, saved.failure().message());
                          } else {
                            showSuccessMessage(self, QStringLiteral("تم حفظ التقرير: ") +
                                                         leftToRightIsolate(saved.value()));
                          }
                        })
                  .onFailed(continuationContext(self.data()), [self, finished] {
                    finished();
                    if (self) showFailureMessage(self, QStringLiteral("تعذر حفظ ملف التقرير"));
                  });
            })
      .onFailed(continuationContext(this), [self, finished] {
        finished();
        if (self) showFailureMessage(self, QStringLiteral("تعذر فتح نافذة اختيار المجلد"));
      });
}

// ---- The page of the route ----

QWidget* buildDataImportPage(AppRouter& router, std::shared_ptr<DataImportCubit> cubit) {
  QWidget* leading = nullptr;
  // A back button is made only when there is a page to return to; otherwise `leading` stays null.
  // The button holds the router by reference, so the router must outlive the page.
  if (router.canPop()) {
    auto* back = new AppButton(QStringLiteral("رجوع"), ButtonKind::text);
    back->setObjectName(QStringLiteral("data-import-back"));
    back->setAppIcon(AppIcons::chevronRight);
    back->setOnPressed([&router] { router.pop(); });
    leading = back;
  }
  // The empty Pickers make the screen fall back to the platform's own choosers.
  auto* page = AppPageFrame::aroundScreen(router, new DataImportScreen(std::move(cubit), {}, leading));
  page->setObjectName(QStringLiteral("page-dataImport"));
  return page;
}

}  // namespace orvanta
