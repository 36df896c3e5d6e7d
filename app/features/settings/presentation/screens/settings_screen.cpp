/*
 * Lays out the settings page and keeps its section widgets in step with the settings state. The
 * constructor picks the visible sections and makes a heading-only block for each one under a
 * hidden keeper widget; fillBlock adds a block's body when it is first placed in the page. State
 * changes, rail clicks and openSection go through render, which shows the loading indicator or
 * refreshes the filled sections, calls placeBlocks when the layout must change, and lets
 * showSelected settle what is visible. The maps and pointers to blocks, rail items and the content
 * column are shared by these steps, so placing must come before selecting.
 */
#include "features/settings/presentation/screens/settings_screen.h"

#include "core/database/app_database.h"
#include "core/edition/app_edition.h"
#include "core/navigation/app_router.h"
#include "core/security/user.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/continuation_context.h"
#include "core/utils/permission_checker.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text.h"
#include "core/widgets/feedback.h"
#include "core/widgets/page_header.h"
#include "features/customers/presentation/widgets/loyalty_widgets.h"
#include "features/settings/presentation/cubit/settings_cubit.h"
#include "features/settings/presentation/widgets/about_section.h"
#include "features/settings/presentation/widgets/general_section.h"
#include "features/settings/presentation/widgets/pricing_section.h"
#include "features/settings/presentation/widgets/printing_section.h"
#include "features/settings/presentation/widgets/resources_section.h"
#include "features/settings/presentation/widgets/settings_rail_item.h"
#include "features/settings/presentation/widgets/settings_rows.h"
#include "features/settings/presentation/widgets/settings_rows_section.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace orvanta {

namespace {

constexpr int kRailWidth = 248;
constexpr int kContentMaxWidth = 960;

constexpr AppIcon kBackupIcon{0xe864};
constexpr AppIcon kInfoIcon{0xe88e};
constexpr AppIcon kLoyaltyIcon{0xe89a};
constexpr AppIcon kHelpIcon{0xe887};
constexpr AppIcon kPercentIcon{0xe263};
constexpr AppIcon kDevicesIcon{0xe1b1};
constexpr AppIcon kReportIcon{0xe85c};

// The switch has no default, so a compiler can warn when a new section is left out; the icon after
// it serves values outside the list.
AppIcon settingsSectionIcon(SettingsScreen::Section section) {
  using S = SettingsScreen::Section;
  switch (section) {
    case S::backup: return kBackupIcon;
    case S::pricing: return kPercentIcon;
    case S::loyalty: return kLoyaltyIcon;
    case S::resources: return kDevicesIcon;
    case S::printing: return PrintingSection::kPrintIcon;
    case S::owner: return kReportIcon;
    case S::general: return AppIcons::tune;
    case S::support: return kHelpIcon;
    case S::about: return kInfoIcon;
  }
  return AppIcons::settings;
}

}  // namespace

QString SettingsScreen::sectionLabel(Section section) {
  switch (section) {
    case Section::backup: return QStringLiteral("النسخ الاحتياطي والاستعادة");
    case Section::pricing: return QStringLiteral("إعدادات التشغيل والأسعار");
    case Section::loyalty: return QStringLiteral("برنامج الولاء");
    case Section::resources: return QStringLiteral("إدارة الأجهزة والمخزون");
    case Section::printing: return QStringLiteral("إعدادات الطباعة والإيصالات");
    case Section::owner: return QStringLiteral("إعدادات تقارير المالك");
    case Section::general: return QStringLiteral("إعدادات عامة");
    case Section::support: return QStringLiteral("الدعم الفني");
    case Section::about: return QStringLiteral("حول Orvanta");
  }
  return {};
}

// The keys become the suffix of the block and rail object names, such as "settings-rail-printing",
// so they must stay distinct and untranslated.
QString SettingsScreen::sectionKey(Section section) {
  switch (section) {
    case Section::backup: return QStringLiteral("backup");
    case Section::pricing: return QStringLiteral("pricing");
    case Section::loyalty: return QStringLiteral("loyalty");
    case Section::resources: return QStringLiteral("resources");
    case Section::printing: return QStringLiteral("printing");
    case Section::owner: return QStringLiteral("owner");
    case Section::general: return QStringLiteral("general");
    case Section::support: return QStringLiteral("support");
    case Section::about: return QStringLiteral("about");
  }
  return {};
}

SettingsScreen::SettingsScreen(AppRouter& router, std::shared_ptr<SettingsCubit> cubit, Inputs inputs,
                               QWidget* parent)
    : AppScreen(QStringLiteral("settings-screen"), parent),
      router_(router),
      cubit_(std::move(cubit)),
      inputs_(std::move(inputs)) {
  fillWithCanvas();
  // The user is read once here, so the set of visible sections is fixed for the life of the page.
  const std::optional<User> user = router_.signIn().signInState().user;
  if (user) userId_ = user->id;
  const bool loyalty =
      user && PermissionChecker().hasPermission(user->role, Permission::manageLoyaltySettings, {.userId = user->id});
  // The order of this list is the order of the rail and of the column. The owner section is not in
  // it, so it gets no block and openSection ignores it.
  for (Section section : {Section::backup, Section::pricing, Section::loyalty, Section::resources, Section::printing,
                          Section::general, Section::support, Section::about}) {
    if (section == Section::loyalty && !loyalty) continue;
    if (section == Section::resources && isRetail()) continue;
    visible_.push_back(section);
  }
  // Choosing the section now lets the first rail layout build the requested body directly. The
  // load continuation below calls openSection again, which also scrolls to it.
  if (inputs_.section == QLatin1String("printing")) {
    selected_ = Section::printing;
  } else if (inputs_.section == QLatin1String("backup")) {
    selected_ = Section::backup;
  } else {
    // The list is never empty, as backup is added without a condition; it is also the first entry.
    selected_ = visible_.front();
  }

  PageHeaderOptions header;
  header.title = QStringLiteral("الإعدادات");
  if (router_.canPop()) {
    auto* back = new AppIconButton(AppIcons::chevronRight, QStringLiteral("رجوع"));
    back->setObjectName(QStringLiteral("settings-back"));
    connect(back, &QAbstractButton::clicked, this, [this] { router_.pop(); });
    header.leading = back;
  }
  setHeader(header);

  // Hidden parent for blocks that are not in the page. It belongs to the screen, and the blocks
  // start out as its children.
  keeper_ = new QWidget(this);
  keeper_->hide();
  buildBlocks();

  follow(cubit_);
  switchByWidth({kRailLayoutWidth});
  QPointer<SettingsScreen> self(this);
  start(
      [this, self] {
        cubit_->loadSettings().then(continuationContext(this), [self] {
          // The section from the query is opened only after the first load; later loads, such as
          // the one asked for by the about section, don't move the user.
          if (!self || self->loaded_) return;
          self->loaded_ = true;
          if (self->inputs_.section == QLatin1String("printing")) self->openSection(Section::printing);
          if (self->inputs_.section == QLatin1String("backup")) self->openSection(Section::backup);
        });
      },
      FirstLoad::afterSetUp);
}

void SettingsScreen::buildBlocks() {
  for (Section section : visible_) {
    auto* block = new QWidget(keeper_);
    block->setObjectName(QStringLiteral("settings-block-") + sectionKey(section));
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* heading = new AppText(sectionLabel(section), AppTextStyles::sectionTitle(), block);
    heading->setHeading(true);
    column->addWidget(heading);
    blocks_[section] = block;
  }
}

// Builds a block's body at most once. Callers put the block into the page before calling this, so
// the body is created where it will be shown.
void SettingsScreen::fillBlock(Section section) {
  if (filled_.contains(section)) return;
  filled_.insert(section);
  QWidget* block = blocks_.at(section);
  // The count before building marks where new rows sections start. With two already kept, adding
  // the pricing section makes three and only index 2 is refreshed; the backup section adds none,
  // so the loop does nothing.
  const size_t rowSections = rowSections_.size();
  // The cast relies on buildBlocks having given each block a vertical box layout.
  static_cast<QVBoxLayout*>(block->layout())->addWidget(sectionWidget(section, block));
  // A rows section draws its rows on refresh, which render() has done for the others already.
  for (size_t i = rowSections; i < rowSections_.size(); ++i) rowSections_[i]->refresh();
}

// The body of a section's block, under its heading.
QWidget* SettingsScreen::sectionWidget(Section section, QWidget* block) {
  // Registers a rows section, so that render refreshes it on later states. Sections not passed
  // through here must be updated in some other way, as render does for backup and about.
  auto keep = [this](SettingsRowsSection* rows) {
    rowSections_.push_back(rows);
    return rows;
  };
  QPointer<SettingsScreen> self(this);
  switch (section) {
    case Section::backup: return backupSection();
    case Section::pricing: return keep(new PricingSection(cubit_, block));
    case Section::loyalty: return settingsPanel({new LoyaltySettingsSection(userId_.value_or(QString()))});
    case Section::resources: return keep(new ResourcesSection(router_, cubit_, block));
    case Section::printing: return keep(new PrintingSection(cubit_, isRetail(), block));
    case Section::general:
      // The checklist's name row follows the stored name.
      return keep(new GeneralSection(
          cubit_, isRetail(),
          [self] {
            if (self && self->about_) self->about_->refreshAfterChange();
          },
          block));
    case Section::support: return new SupportSection(inputs_.collectReport, block);
    case Section::about: return aboutSection(block);
    // The owner section has no body here; the empty widget below keeps the result non-null for
    // addWidget.
    case Section::owner: break;
  }
  return new QWidget(block);
}

QWidget* SettingsScreen::backupSection() {
  BackupSection::Inputs backup;
  // This is only the value at build time; render passes on later changes through
  // setAutoBackupEnabled.
  backup.autoBackupEnabled = cubit_->state().enableAutoBackup;
  QPointer<SettingsScreen> self(this);
  // The callbacks hold a guarded pointer, so a call that arrives after the page is gone does
  // nothing.
  backup.onAutoBackupChanged = [self](bool enabled) {
    if (self) reportSettingsSave(self, self->cubit_, self->cubit_->toggleAutoBackup(enabled));
  };
  backup.pickBackupFile = inputs_.pickBackupFile;
  backup.pickDirectory = inputs_.pickDirectory;
  backup.signedInUserId = [self]() -> std::optional<QString> {
    if (!self) return std::nullopt;
    return self->userId_;
  };
  backup_ = new BackupSection(inputs_.backupCubit, std::move(backup));
  return settingsPanel({backup_});
}

QWidget* SettingsScreen::aboutSection(QWidget* block) {
  AboutSection::Inputs about;
  about.databaseVersion = AppDatabase::kSchemaVersion;
  const std::optional<User> user = router_.signIn().signInState().user;
  // The retail edition has no setup wizard: its checklist leads to the shop's own settings.
  about.retail = isRetail();
  // The wizard is offered only to a signed-in admin outside the retail edition.
  about.canOpenWizard = !about.retail && user && user->role == UserRole::admin;
  QPointer<SettingsScreen> self(this);
  about.onSettingsChanged = [self] {
    if (self) (void)self->cubit_->loadSettings();
  };
  about.onOpenPrinting = [self] {
    if (self) self->openSection(Section::printing);
  };
  about.onOpenBackup = [self] {
    if (self) self->openSection(Section::backup);
  };
  about.onOpenGeneral = [self] {
    if (self) self->openSection(Section::general);
  };
  about_ = new AboutSection(router_, inputs_.setupProgress, std::move(about), block);
  return about_;
}

void SettingsScreen::render() {
  const SettingsState& state = cubit_->state();
  if (state.isLoading) {
    // Repeated loading states keep the same indicator. Recording the loading layout also makes the
    // next ready state differ from it, which forces placeBlocks to run again.
    if (layout_ != Layout::loading) {
      for (auto& [section, block] : blocks_) {
        // A Qt widget is destroyed with its parent, so the blocks go back to the keeper before the
        // body that held them is replaced.
        if (block->parentWidget() != keeper_) block->setParent(keeper_);
      }
      layout_ = Layout::loading;
      setBody(new LoadingIndicator(QStringLiteral("جاري تحميل الإعدادات...")));
    }
    return;
  }
  // Only sections already filled are in this list; those built later in this same call are
  // refreshed by fillBlock.
  for (SettingsRowsSection* rows : rowSections_) rows->refresh();
  if (backup_) backup_->setAutoBackupEnabled(state.enableAutoBackup);
  // Not laid out yet: the first resize gives the width, and the layout for it, so the narrow
  // column (every section built) is not made for a page that opens beside the rail.
  if (widthStep() < 0) return;
  // The screen registers a single width threshold, so step 0 is the column below 1000 and step 1
  // is the rail from 1000 on.
  const Layout wanted = widthStep() >= 1 ? Layout::rail : Layout::column;
  if (wanted != layout_) placeBlocks(wanted);
  showSelected();
  if (about_) about_->refreshProgress();
}

void SettingsScreen::placeBlocks(Layout layout) {
  layout_ = layout;
  // These pointers belong to the previous body's rail; they are dropped here and filled again only
  // for the rail layout.
  rails_.clear();
  auto* content = new QWidget;
  auto* contentColumn = new QVBoxLayout(content);
  contentColumn->setContentsMargins(24, 16, 24, 24);
  contentColumn->setSpacing(24);
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("settings-scroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setWidget(content);
  scroll_ = scroll;
  contentColumn_ = contentColumn;
  // Moving a widget under another parent styles its whole tree again, and the sections are most
  // of the screen: the page is put in place first, each block is moved once, into it, and its
  // body is built there. Beside the rail only the chosen section shows, so the others wait
  // outside, bodiless, until they are chosen.
  const auto addBlocks = [this, contentColumn, layout] {
    for (Section section : visible_) {
      // The column needs all blocks at once, the rail only the chosen one.
      if (layout != Layout::column && section != selected_) continue;
      contentColumn->addWidget(blocks_.at(section));
      fillBlock(section);
    }
    // The stretch takes up the spare height below the blocks. It must stay the last item, because
    // showSelected inserts in front of it.
    contentColumn->addStretch(1);
  };
  if (layout == Layout::column) {
    setBody(scroll);
    addBlocks();
    return;
  }
  content->setMaximumWidth(kContentMaxWidth);
  auto* body = new QWidget;
  auto* line = new QHBoxLayout(body);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(0);
  auto* rail = new QWidget(body);
  rail->setObjectName(QStringLiteral("settings-rail"));
  rail->setFixedWidth(kRailWidth);
  auto* railColumn = new QVBoxLayout(rail);
  railColumn->setContentsMargins(0, 12, 0, 12);
  railColumn->setSpacing(2);
  for (Section section : visible_) {
    auto* item = new SettingsRailItem(settingsSectionIcon(section), sectionLabel(section), rail);
    item->setObjectName(QStringLiteral("settings-rail-") + sectionKey(section));
    // A click changes the selection and redraws; showSelected then swaps the block, while the
    // layout stays as it is.
    connect(item, &QAbstractButton::clicked, this, [this, section] {
      selected_ = section;
      render();
    });
    rails_[section] = item;
    railColumn->addWidget(item);
  }
  railColumn->addStretch(1);
  line->addWidget(rail);
  auto* divider = new QFrame(body);
  divider->setFixedWidth(1);
  divider->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(AppColors::hairline.name()));
  line->addWidget(divider);
  line->addWidget(scroll, 1);
  setBody(body);
  // Runs after setBody, so blocks are moved into a page that is already in place.
  addBlocks();
}

void SettingsScreen::showSelected() {
  if (layout_ != Layout::rail) {
    // In the column all sections show together, including those the rail layout had hidden.
    for (auto& [section, block] : blocks_) block->show();
    return;
  }
  if (blocks_.contains(selected_) && contentColumn_) {
    QWidget* chosen = blocks_.at(selected_);
    // A section chosen for the first time in this layout still has another parent. One chosen
    // before is already in the column, only hidden, and isn't moved again.
    if (chosen->parentWidget() != contentColumn_->parentWidget()) {
      // The last item is the closing stretch. With one block and the stretch the count is 2, so
      // the new block goes in at index 1, between them.
      contentColumn_->insertWidget(contentColumn_->count() - 1, chosen);
    }
    fillBlock(selected_);
  }
  for (auto& [section, block] : blocks_) block->setVisible(section == selected_);
  // The checked mark is set from the selection, so the rail also follows openSection, not just
  // clicks.
  for (auto& [section, item] : rails_) static_cast<QAbstractButton*>(item)->setChecked(section == selected_);
}

void SettingsScreen::openSection(Section section) {
  // A section left out for this user or edition, such as resources in retail, has no block, and
  // the request is ignored.
  if (!blocks_.contains(section)) return;
  selected_ = section;
  render();
  QPointer<SettingsScreen> self(this);
  // Positions are only right once the layout has run, so scrolling waits for the event loop. By
  // then the page may have changed, hence the new checks.
  QTimer::singleShot(0, this, [self, section] {
    if (!self || !self->scroll_ || !self->blocks_.contains(section)) return;
    QWidget* block = self->blocks_.at(section);
    // While the loading indicator is shown the block sits in the hidden keeper and there is
    // nothing to scroll to.
    if (!block->isVisible()) return;
    // Leaves 8 pixels above the block: the first one starts at 16, the column's top margin, and
    // gives 8. The scroll bar limits values beyond its range.
    self->scroll_->verticalScrollBar()->setValue(block->mapTo(self->scroll_->widget(), QPoint(0, 0)).y() - 8);
  });
}

bool SettingsScreen::isRetail() const { return router_.edition() == AppEdition::retail; }

}  // namespace orvanta
