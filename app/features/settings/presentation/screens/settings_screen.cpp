#include "features/settings/presentation/screens/settings_screen.h"

#include "core/database/app_database.h"
#include "core/edition/app_edition.h"
#include "core/navigation/app_route.h"
#include "core/navigation/app_router.h"
#include "core/security/user.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/arabic_format.h"
#include "core/utils/bidi_text.h"
#include "core/utils/continuation_context.h"
#include "core/utils/digits.h"
#include "core/utils/permission_checker.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_segmented_control.h"
#include "core/widgets/app_switch.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/dense_list.h"
#include "core/widgets/feedback.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/tappable_row.h"
#include "features/customers/presentation/widgets/loyalty_widgets.h"
#include "features/reports/domain/entities/report_delivery_settings.h"
#include "features/settings/presentation/cubit/settings_cubit.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace orvanta {

namespace {

constexpr int kRailWidth = 248;
constexpr int kContentMaxWidth = 960;
constexpr int kTrailingMaxWidth = 360;

constexpr AppIcon kPrintIcon{0xe8ad};
constexpr AppIcon kBackupIcon{0xe864};
constexpr AppIcon kInfoIcon{0xe88e};
constexpr AppIcon kLoyaltyIcon{0xe89a};
constexpr AppIcon kHelpIcon{0xe887};
constexpr AppIcon kPercentIcon{0xe263};
constexpr AppIcon kDevicesIcon{0xe1b1};
constexpr AppIcon kReportIcon{0xe85c};

const QString kSaved = QStringLiteral("تم حفظ الإعدادات بنجاح");

// A section of the rail: its icon and label on one line, cut with an ellipsis; the selected one
// bold on a shaded background, announced as a checked button.
class SettingsRailItem final : public QAbstractButton {
 public:
  SettingsRailItem(AppIcon icon, const QString& label, QWidget* parent) : QAbstractButton(parent), icon_(icon) {
    setText(label);
    setAccessibleName(label);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumHeight(44);
  }
  [[nodiscard]] QSize sizeHint() const override { return {240, 44}; }

 protected:
  void nextCheckState() override {}  // the screen sets the selection
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(8, 2, -8, -2);
    if (isChecked() || underMouse()) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(isChecked() ? AppColors::surfaceMuted : AppColors::surfaceHover);
      painter.drawRoundedRect(r, 6, 6);
    }
    if (hasFocus()) {
      painter.setPen(QPen(AppColors::accent, 1.5));
      painter.setBrush(Qt::NoBrush);
      painter.drawRoundedRect(r, 6, 6);
    }
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QColor color = isChecked() ? AppColors::textPrimary : AppColors::textSecondary;
    const qreal iconSize = 20;
    const QRectF iconRect(rtl ? r.right() - 10 - iconSize : r.left() + 10, (height() - iconSize) / 2, iconSize, iconSize);
    AppIcons::paint(painter, iconRect, icon_, color, iconSize);
    const TextStyle style = AppTextStyles::body().withWeight(isChecked() ? 700 : 500).withColor(color);
    painter.setFont(style.font());
    painter.setPen(color);
    const QRectF textRect = rtl ? QRectF(r.left() + 8, 0, iconRect.left() - 10 - (r.left() + 8), height())
                                : QRectF(iconRect.right() + 10, 0, r.right() - 8 - iconRect.right() - 10, height());
    const QString shown = painter.fontMetrics().elidedText(text(), Qt::ElideRight, int(textRect.width()));
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft), shown);
  }

 private:
  AppIcon icon_;
};

AppIcon settingsSectionIcon(SettingsScreen::Section section) {
  using S = SettingsScreen::Section;
  switch (section) {
    case S::backup: return kBackupIcon;
    case S::pricing: return kPercentIcon;
    case S::loyalty: return kLoyaltyIcon;
    case S::resources: return kDevicesIcon;
    case S::printing: return kPrintIcon;
    case S::owner: return kReportIcon;
    case S::general: return AppIcons::tune;
    case S::support: return kHelpIcon;
    case S::about: return kInfoIcon;
  }
  return AppIcons::settings;
}

// A white panel with a thin border and rounded corners; a divider between two rows.
QWidget* settingsPanel(const QList<QWidget*>& rows) {
  auto* panel = new QFrame;
  panel->setObjectName(QStringLiteral("settings-panel"));
  panel->setStyleSheet(QStringLiteral("QFrame#settings-panel { background: %1; border: 1px solid %2; border-radius: 10px; }")
                           .arg(AppColors::surface.name(), AppColors::hairline.name()));
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(16, 6, 16, 6);
  column->setSpacing(0);
  for (int i = 0; i < rows.size(); ++i) {
    const bool divider = rows[i]->objectName() == QLatin1String("settings-divider");
    const bool previousDivider = i > 0 && rows[i - 1]->objectName() == QLatin1String("settings-divider");
    if (i > 0 && !divider && !previousDivider) {
      auto* line = new QFrame(panel);
      line->setFixedHeight(1);
      line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(AppColors::hairline.name()));
      column->addWidget(line);
    }
    column->addWidget(rows[i]);
  }
  return panel;
}

QWidget* settingsDivider() {
  auto* line = new QFrame;
  line->setObjectName(QStringLiteral("settings-divider"));
  line->setFixedHeight(1);
  line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(AppColors::hairline.name()));
  return line;
}

// A bold title, an optional subtitle below it, trailing content at most 360 wide; the whole row
// reacts to taps when it has an action.
QWidget* settingRow(const QString& key, const QString& title, const QString& subtitle, QWidget* trailing,
                    std::function<void()> onTap = {}) {
  auto* row = new TappableRow(std::move(onTap));
  row->setObjectName(key);
  row->setMinimumHeight(48);
  row->setStyleSheet(QStringLiteral("TappableRow { background: transparent; border: none; }"));
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 8, 0, 8);
  line->setSpacing(12);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* titleText = new AppText(title, AppTextStyles::bodyStrong(), row);
  titleText->setMaxLines(2);
  texts->addWidget(titleText);
  if (!subtitle.isEmpty()) {
    auto* sub = new AppText(subtitle, AppTextStyles::captionMuted(), row);
    sub->setObjectName(key + QStringLiteral("-subtitle"));
    sub->setMaxLines(2);
    texts->addWidget(sub);
  }
  line->addLayout(texts, 1);
  if (trailing) {
    trailing->setParent(row);
    trailing->setMaximumWidth(kTrailingMaxWidth);
    line->addWidget(trailing, 0, Qt::AlignVCenter);
  }
  return row;
}

// The value of an editable row followed by the edit icon.
QWidget* editableValue(const QString& key, const QString& value, bool leftToRight) {
  auto* box = new QWidget;
  auto* line = new QHBoxLayout(box);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(6);
  AppText* text = leftToRight ? new LtrText(value, AppTextStyles::body(), box) : new AppText(value, AppTextStyles::body(), box);
  text->setObjectName(key + QStringLiteral("-value"));
  line->addWidget(text);
  line->addWidget(new AppIconView(AppIcons::edit, 18, AppColors::textMuted, box));
  return box;
}

QWidget* switchRow(const QString& key, const QString& title, const QString& subtitle, bool on,
                   std::function<void(bool)> onChanged) {
  auto* toggle = new AppSwitch;
  toggle->setObjectName(key + QStringLiteral("-switch"));
  toggle->setChecked(on);
  QObject::connect(toggle, &QAbstractButton::toggled, toggle, [onChanged](bool value) { onChanged(value); });
  return settingRow(key, title, subtitle, toggle, [toggle] { toggle->toggle(); });
}

// Digits of any of the three sets and the Arabic decimal separator, as a number; none otherwise.
std::optional<double> settingsParseNumber(const QString& text) {
  bool ok = false;
  const double value = normalizeDigits(text.trimmed()).toDouble(&ok);
  if (!ok || std::isnan(value)) return std::nullopt;
  return value;
}

QString taxRateInitialText(double rate) {
  QString text = QString::number(rate * 100, 'g', 12);
  if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))) text += QStringLiteral(".0");
  return text;
}

// The small dialog that edits one value: "حفظ" is enabled only while `check` gives no message;
// `done` gets the text after "حفظ", nothing otherwise.
void showValidatedEditDialog(QWidget* context, const QString& key, const QString& label, const QString& initial,
                             AppTextField::Keyboard keyboard, std::function<QString(const QString&)> check,
                             std::function<void(const QString&)> done) {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  auto* field = new AppTextField(key + QStringLiteral("-field"), label, content);
  field->setKeyboard(keyboard);
  field->setText(initial);
  column->addWidget(field);
  auto* dialog = new AppDialog(QStringLiteral("تعديل ") + label, content, AppDialogSize::sm, context->window());
  dialog->setObjectName(key + QStringLiteral("-dialog"));
  auto* save = new AppButton(QStringLiteral("حفظ"), ButtonKind::filled);
  save->setObjectName(key + QStringLiteral("-save"));
  auto* cancel = new AppButton(QStringLiteral("إلغاء"), ButtonKind::outlined);
  cancel->setObjectName(key + QStringLiteral("-cancel"));
  auto validate = [field, save, check] {
    const QString message = check(field->text());
    field->setErrorText(message);
    save->setEnabled(message.isEmpty());
  };
  QObject::connect(field, &AppTextField::textEdited, dialog, validate);
  save->setOnPressed([dialog, field, save] {
    if (save->isEnabled()) dialog->closeWith(field->text());
  });
  validate();
  cancel->setOnPressed([dialog] { dialog->dismiss(); });
  dialog->setActions({save, cancel});
  dialog->openModal(true, [dialog, done](std::optional<QVariant> answer) {
    dialog->deleteLater();
    if (answer) done(answer->toString());
  });
  field->lineEdit()->setFocus();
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
  const std::optional<User> user = router_.signIn().signInState().user;
  if (user) userId_ = user->id;
  const bool loyalty =
      user && PermissionChecker().hasPermission(user->role, Permission::manageLoyaltySettings, {.userId = user->id});
  for (Section section : {Section::backup, Section::pricing, Section::loyalty, Section::resources, Section::printing,
                          Section::general, Section::support, Section::about}) {
    if (section == Section::loyalty && !loyalty) continue;
    if (section == Section::resources && isRetail()) continue;
    visible_.push_back(section);
  }
  if (inputs_.section == QLatin1String("printing")) {
    selected_ = Section::printing;
  } else if (inputs_.section == QLatin1String("backup")) {
    selected_ = Section::backup;
  } else {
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

  keeper_ = new QWidget(this);
  keeper_->hide();
  buildBlocks();

  follow(cubit_);
  switchByWidth({kRailLayoutWidth});
  QPointer<SettingsScreen> self(this);
  start(
      [this, self] {
        cubit_->loadSettings().then(continuationContext(this), [self] {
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
    switch (section) {
      case Section::backup: {
        BackupSection::Inputs backup;
        backup.autoBackupEnabled = cubit_->state().enableAutoBackup;
        QPointer<SettingsScreen> self(this);
        backup.onAutoBackupChanged = [self](bool enabled) {
          if (self) self->report(self->cubit_->toggleAutoBackup(enabled));
        };
        backup.pickBackupFile = inputs_.pickBackupFile;
        backup.pickDirectory = inputs_.pickDirectory;
        backup.signedInUserId = [self]() -> std::optional<QString> {
          if (!self) return std::nullopt;
          return self->userId_;
        };
        backup_ = new BackupSection(inputs_.backupCubit, std::move(backup));
        column->addWidget(settingsPanel({backup_}));
        break;
      }
      case Section::loyalty:
        column->addWidget(settingsPanel({new LoyaltySettingsSection(userId_.value_or(QString()))}));
        break;
      case Section::support:
        column->addWidget(new SupportSection(inputs_.collectReport, block));
        break;
      case Section::about: {
        AboutSection::Inputs about;
        about.databaseVersion = AppDatabase::kSchemaVersion;
        const std::optional<User> user = router_.signIn().signInState().user;
        // The retail edition has no setup wizard: its checklist leads to the shop's own settings.
        about.retail = isRetail();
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
        column->addWidget(about_);
        break;
      }
      default: {
        auto* host = new QWidget(block);
        auto* rows = new QVBoxLayout(host);
        rows->setContentsMargins(0, 0, 0, 0);
        rowHosts_[section] = rows;
        column->addWidget(host);
        break;
      }
    }
    blocks_[section] = block;
  }
}

void SettingsScreen::render() {
  const SettingsState& state = cubit_->state();
  if (state.isLoading) {
    if (layout_ != Layout::loading) {
      for (auto& [section, block] : blocks_) block->setParent(keeper_);
      layout_ = Layout::loading;
      setBody(new LoadingIndicator(QStringLiteral("جاري تحميل الإعدادات...")));
    }
    return;
  }
  refreshPanels();
  if (backup_) backup_->setAutoBackupEnabled(state.enableAutoBackup);
  const Layout wanted = widthStep() >= 1 ? Layout::rail : Layout::column;
  if (wanted != layout_) placeBlocks(wanted);
  showSelected();
  if (about_) about_->refreshProgress();
}

void SettingsScreen::placeBlocks(Layout layout) {
  layout_ = layout;
  rails_.clear();
  auto* content = new QWidget;
  auto* contentColumn = new QVBoxLayout(content);
  contentColumn->setContentsMargins(24, 16, 24, 24);
  contentColumn->setSpacing(24);
  for (Section section : visible_) contentColumn->addWidget(blocks_.at(section));
  contentColumn->addStretch(1);
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("settings-scroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setWidget(content);
  scroll_ = scroll;
  if (layout == Layout::column) {
    setBody(scroll);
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
}

void SettingsScreen::showSelected() {
  if (layout_ != Layout::rail) {
    for (auto& [section, block] : blocks_) block->show();
    return;
  }
  for (auto& [section, block] : blocks_) block->setVisible(section == selected_);
  for (auto& [section, item] : rails_) static_cast<QAbstractButton*>(item)->setChecked(section == selected_);
}

void SettingsScreen::openSection(Section section) {
  if (!blocks_.contains(section)) return;
  selected_ = section;
  render();
  QPointer<SettingsScreen> self(this);
  QTimer::singleShot(0, this, [self, section] {
    if (!self || !self->scroll_ || !self->blocks_.contains(section)) return;
    QWidget* block = self->blocks_.at(section);
    if (!block->isVisible()) return;
    self->scroll_->verticalScrollBar()->setValue(block->mapTo(self->scroll_->widget(), QPoint(0, 0)).y() - 8);
  });
}

void SettingsScreen::refreshPanels() {
  for (auto& [section, rows] : rowHosts_) {
    while (QLayoutItem* item = rows->takeAt(0)) {
      if (QWidget* widget = item->widget()) {
        widget->hide();
        widget->deleteLater();
      }
      delete item;
    }
    QWidget* panel = nullptr;
    switch (section) {
      case Section::pricing: panel = pricingRows(); break;
      case Section::resources: panel = resourcesRows(); break;
      case Section::printing: panel = printingRows(); break;
      case Section::general: panel = generalRows(); break;
      default: break;
    }
    if (panel) rows->addWidget(panel);
  }
}

QWidget* SettingsScreen::pricingRows() {
  const double rate = cubit_->state().taxRate;
  const QString value = toArabicDigits(QString::number(std::llround(rate * 100))) + QStringLiteral("٪");
  return settingsPanel({settingRow(QStringLiteral("settings-tax-rate"), QStringLiteral("نسبة الضريبة"), {},
                                   editableValue(QStringLiteral("settings-tax-rate"), value, true),
                                   [this] { editTaxRate(); })});
}

void SettingsScreen::editTaxRate() {
  QPointer<SettingsScreen> self(this);
  showValidatedEditDialog(
      this, QStringLiteral("settings-tax-rate"), QStringLiteral("نسبة الضريبة (%)"),
      taxRateInitialText(cubit_->state().taxRate), AppTextField::Keyboard::decimal,
      [](const QString& text) -> QString {
        const std::optional<double> value = settingsParseNumber(text);
        if (!value) return QStringLiteral("أدخل رقمًا صحيحًا");
        if (*value < 0) return QStringLiteral("النسبة لا يمكن أن تكون سالبة");
        if (*value > 100) return QStringLiteral("النسبة لا يمكن أن تتجاوز 100%");
        return {};
      },
      [self](const QString& text) {
        if (!self) return;
        const std::optional<double> value = settingsParseNumber(text);
        if (value) self->report(self->cubit_->updateTaxRate(*value / 100.0));
      });
}

QWidget* SettingsScreen::resourcesRows() {
  auto chevron = [] { return new AppIconView(AppIcons::chevronLeft, 20, AppColors::textMuted); };
  QList<QWidget*> rows{
      settingRow(QStringLiteral("settings-resource-management"), QStringLiteral("إدارة الموارد"),
                 QStringLiteral("إضافة وتعديل موارد الألعاب والغرف والطاولات"), chevron(),
                 [this] { push(AppRoutes::resourceManagement); }),
      settingRow(QStringLiteral("settings-pricing-plans"), QStringLiteral("خطط التعرفة"),
                 QStringLiteral("إدارة الأسعار والحد الأدنى وتقريب المدة"), chevron(),
                 [this] { push(AppRoutes::pricingPlans); })};
  const std::optional<User> user = router_.signIn().signInState().user;
  if (user && AppRoute::isAccessible(AppRoutes::dataImport, user->role, user->id, router_.edition())) {
    rows.append(settingRow(QStringLiteral("settings-data-import"), QStringLiteral("استيراد البيانات"),
                           QStringLiteral("إضافة المنتجات والعملاء والأجهزة من ملف CSV"), chevron(),
                           [this] { push(AppRoutes::dataImport); }));
  }
  return settingsPanel(rows);
}

QWidget* SettingsScreen::printingRows() {
  const SettingsState& state = cubit_->state();
  QPointer<SettingsScreen> self(this);
  QList<QWidget*> rows;
  rows.append(switchRow(QStringLiteral("settings-auto-print"), QStringLiteral("طباعة الإيصالات تلقائيًا"),
                        isRetail() ? QStringLiteral("بعد البيع") : QStringLiteral("بعد البيع أو إنهاء الجلسة"),
                        state.autoPrintReceipts, [self](bool on) {
                          if (self) self->report(self->cubit_->toggleAutoPrintReceipts(on));
                        }));

  auto* width = new AppSegmentedControl(
      {AppSegment::of(58, toArabicDigits(QStringLiteral("58"))), AppSegment::of(80, toArabicDigits(QStringLiteral("80")))},
      state.printerPaperWidthMm, [self](const QVariant& value) {
        if (self) self->report(self->cubit_->updatePrinterPaperWidth(value.toInt()));
      });
  width->setObjectName(QStringLiteral("settings-paper-width-choice"));
  rows.append(settingRow(QStringLiteral("settings-paper-width"), QStringLiteral("عرض الورق"),
                         toArabicDigits(QString::number(state.printerPaperWidthMm)) + QStringLiteral(" مم"), width));

  QString connectionText;
  switch (state.printerConnection) {
    case PrinterConnection::driver: connectionText = QStringLiteral("نص عبر طابعة النظام"); break;
    case PrinterConnection::escPosSpooler: connectionText = QStringLiteral("ESC/POS عبر طابعة النظام"); break;
    case PrinterConnection::escPosNetwork:
      // "IP:منفذ" is one left-to-right form (address, colon, port); without its isolate the colon
      // and the Arabic word turn around it.
      connectionText = QStringLiteral("ESC/POS إلى ") + leftToRightIsolate(QStringLiteral("IP:منفذ"));
      break;
  }
  auto* connection = new AppSegmentedControl(
      {AppSegment::of(static_cast<int>(PrinterConnection::driver), QStringLiteral("النظام")),
       AppSegment::of(static_cast<int>(PrinterConnection::escPosSpooler), QStringLiteral("USB")),
       AppSegment::of(static_cast<int>(PrinterConnection::escPosNetwork), QStringLiteral("شبكة"))},
      static_cast<int>(state.printerConnection), [self](const QVariant& value) {
        if (self) self->report(self->cubit_->updatePrinterConnection(static_cast<PrinterConnection>(value.toInt())));
      });
  connection->setObjectName(QStringLiteral("settings-connection-choice"));
  rows.append(settingRow(QStringLiteral("settings-connection"), QStringLiteral("طريقة الاتصال"), connectionText,
                         connection));

  const bool network = state.printerConnection == PrinterConnection::escPosNetwork;
  const QString name = state.printerName.value_or(QString()).trimmed();
  const QString shown =
      !name.isEmpty() ? name : (network ? QStringLiteral("غير محدد") : QStringLiteral("الطابعة الافتراضية"));
  rows.append(settingRow(QStringLiteral("settings-printer-name"),
                         network ? QStringLiteral("عنوان الطابعة") : QStringLiteral("اسم الطابعة"), {},
                         editableValue(QStringLiteral("settings-printer-name"), shown, !name.isEmpty()),
                         [this] { editPrinterName(); }));

  auto* buttons = new QWidget;
  auto* line = new QHBoxLayout(buttons);
  line->setContentsMargins(0, 10, 0, 10);
  line->setSpacing(8);
  if (state.isPrintingTestReceipt) {
    auto* spinner = new Spinner(20, 2.5, buttons);
    spinner->setObjectName(QStringLiteral("settings-test-print-progress"));
    line->addWidget(spinner);
  }
  auto* test = new AppButton(QStringLiteral("طباعة تجربة"), ButtonKind::outlined, buttons);
  test->setObjectName(QStringLiteral("settings-test-print"));
  test->setAppIcon(kPrintIcon);
  test->setVisible(!state.isPrintingTestReceipt);
  test->setOnPressed([self] {
    if (!self || self->cubit_->state().isPrintingTestReceipt) return;
    QPointer<SettingsScreen> screen = self;
    self->cubit_->sendTestReceipt().then(continuationContext(self), [screen](bool printed) {
      if (!screen) return;
      if (printed) {
        showSuccessMessage(screen, QStringLiteral("تم إرسال إيصال تجربة للطابعة"));
      } else {
        showFailureMessage(screen, QStringLiteral("فشل اختبار الطباعة"));
      }
    });
  });
  test->setEnabled(!state.isPrintingTestReceipt);
  line->addWidget(test);
  auto* retry = new AppButton(QStringLiteral("إعادة المحاولة (") +
                                  toArabicDigits(QString::number(state.failedPrintJobsCount)) + QLatin1Char(')'),
                              ButtonKind::outlined, buttons);
  retry->setObjectName(QStringLiteral("settings-retry-print"));
  retry->setAppIcon(AppIcons::refresh);
  retry->setOnPressed([self] {
    if (!self || self->cubit_->state().isPrintingTestReceipt || self->cubit_->state().failedPrintJobsCount == 0) return;
    QPointer<SettingsScreen> screen = self;
    self->cubit_->retryFailedPrintJobs().then(continuationContext(self), [screen](bool allPrinted) {
      if (!screen) return;
      if (allPrinted) {
        showSuccessMessage(screen, QStringLiteral("تمت إعادة طباعة الإيصالات المتعثرة"));
      } else {
        showFailureMessage(screen, QStringLiteral("بعض الإيصالات ما زالت متعثرة"));
      }
    });
  });
  retry->setEnabled(state.failedPrintJobsCount != 0 && !state.isPrintingTestReceipt);
  line->addWidget(retry);
  line->addStretch(1);
  rows.append(buttons);
  if (state.printStatusMessage) {
    rows.append(settingsDivider());
    // The count inside the Arabic line keeps its own direction.
    QString shown = *state.printStatusMessage;
    shown.replace(QRegularExpression(QStringLiteral("([0-9]+)")), QChar(0x2066) + QStringLiteral("\\1") + QChar(0x2069));
    auto* status = new AppText(shown, AppTextStyles::captionMuted());
    status->setObjectName(QStringLiteral("settings-print-status"));
    status->setContentsMargins(0, 8, 0, 8);
    rows.append(status);
  }
  return settingsPanel(rows);
}

void SettingsScreen::editPrinterName() {
  const SettingsState& state = cubit_->state();
  const QString label = state.printerConnection == PrinterConnection::escPosNetwork ? QStringLiteral("عنوان الطابعة")
                                                                                   : QStringLiteral("اسم الطابعة");
  QPointer<SettingsScreen> self(this);
  showValidatedEditDialog(
      this, QStringLiteral("settings-printer-name"), label, state.printerName.value_or(QString()),
      AppTextField::Keyboard::text,
      [](const QString& text) -> QString {
        return text.trimmed().size() > 100 ? QStringLiteral("اسم الطابعة طويل جدًا") : QString();
      },
      [self](const QString& text) {
        if (self) self->report(self->cubit_->updatePrinterName(text));
      });
}

QWidget* SettingsScreen::generalRows() {
  QPointer<SettingsScreen> self(this);
  QList<QWidget*> rows;
  if (isRetail()) {
    const QString name = cubit_->state().cafeName.trimmed();
    const bool named = !isPlaceholderLoungeName(name);
    rows.append(settingRow(QStringLiteral("settings-business-name"), QStringLiteral("اسم المتجر"),
                           QStringLiteral("يُطبع في رأس الإيصال"),
                           editableValue(QStringLiteral("settings-business-name"),
                                         named ? name : QStringLiteral("غير محدد"), false),
                           [this] { editBusinessName(); }));
  }
  rows.append(switchRow(QStringLiteral("settings-employee-returns"), QStringLiteral("السماح للموظف بعمل مرتجع"),
                        QStringLiteral("المدير مسموح دائمًا، والموظف حسب هذا الإعداد"),
                        cubit_->state().allowEmployeeReturns, [self](bool on) {
                          if (self) self->report(self->cubit_->toggleEmployeeReturns(on));
                        }));
  return settingsPanel(rows);
}

void SettingsScreen::editBusinessName() {
  const QString stored = cubit_->state().cafeName.trimmed();
  QPointer<SettingsScreen> self(this);
  showValidatedEditDialog(
      this, QStringLiteral("settings-business-name"), QStringLiteral("اسم المتجر"),
      isPlaceholderLoungeName(stored) ? QString() : stored, AppTextField::Keyboard::text,
      [](const QString& text) -> QString {
        return isPlaceholderLoungeName(text) ? QStringLiteral("أدخل اسم المتجر") : QString();
      },
      [self](const QString& text) {
        if (!self) return;
        // The checklist's name row follows the stored name.
        self->report(self->cubit_->updateBusinessName(text).then(continuationContext(self), [self](bool saved) {
          if (saved && self && self->about_) self->about_->refreshAfterChange();
          return saved;
        }));
      });
}

bool SettingsScreen::isRetail() const { return router_.edition() == AppEdition::retail; }

void SettingsScreen::report(QFuture<bool> operation) {
  QPointer<SettingsScreen> self(this);
  operation.then(continuationContext(this), [self](QFuture<bool> done) {
    if (!self) return;
    try {
      if (done.result()) {
        showSuccessMessage(self, kSaved);
        return;
      }
    } catch (const std::logic_error&) {
      throw;
    } catch (const CredentialStoreUnavailable&) {
      showFailureMessage(self, QStringLiteral("فشل حفظ الإعدادات: مخزن المفاتيح الآمن غير متاح"));
      return;
    } catch (const std::exception& error) {
      showFailureMessage(self, QStringLiteral("فشل حفظ الإعدادات: ") + QString::fromUtf8(error.what()));
      return;
    }
    if (const auto& error = self->cubit_->state().error) showFailureMessage(self, *error);
  });
}

void SettingsScreen::push(const QString& route) { (void)router_.push(route); }

}  // namespace orvanta
