/*
 * Holds the About block, with versions, news and setup checklist, and the support block with
 * contact details and diagnostics. The checklist is redrawn from the cubit's state: reads are
 * started by refreshProgress and answered through stateChanged, which runs renderProgress. The
 * support block gets its report from an injected function, copies it to the clipboard and tells
 * the outcome in a message bar. Its asynchronous steps hold the section through a QPointer, since
 * it can be destroyed before they answer. Logic errors are rethrown instead of being shown to the
 * user as an ordinary failure.
 */
#include "features/settings/presentation/widgets/about_support_sections.h"

#include "core/navigation/app_route.h"
#include "core/navigation/app_router.h"
#include "core/platform/platform_channels.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/app_version.h"
#include "core/utils/bidi_text.h"
#include "core/utils/continuation_context.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text.h"
#include "core/widgets/dense_list.h"
#include "core/widgets/message_bar.h"
#include "features/settings/presentation/cubit/setup_progress_cubit.h"
#include "features/settings/presentation/widgets/setup_step_row.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLocale>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace orvanta {

namespace {

constexpr AppIcon kCopyIcon{0xe14d};  // content_copy

DenseListPanel* aboutPanel(const QString& title, const QList<QWidget*>& rows, QWidget* parent) {
  auto* panel = new DenseListPanel(title, nullptr, DenseListPanel::Sizing::shrinkWrap, parent);
  panel->setRows(rows);
  return panel;
}

// Lines up the values by giving the titles one fixed width. The version and phone rows leave onTap
// empty; the email row passes a handler.
QWidget* aboutValueRow(const QString& title, QWidget* value, std::function<void()> onTap = {}) {
  DenseRowOptions options;
  options.title = title;
  options.trailing = value;
  options.titleWidth = 160;
  options.onTap = std::move(onTap);
  return new DenseRow(options);
}

}  // namespace

AboutSection::AboutSection(AppRouter& router, std::shared_ptr<SetupProgressCubit> progress, Inputs inputs,
                           QWidget* parent)
    : QWidget(parent), router_(router), progress_(std::move(progress)), inputs_(std::move(inputs)) {
  setObjectName(QStringLiteral("about-section"));
  setLayoutDirection(Qt::RightToLeft);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);

  version_ = new LtrText(QStringLiteral("جاري قراءة الإصدار..."));
  version_->setObjectName(QStringLiteral("about-version"));
  auto* schema = new LtrText(QString::number(inputs_.databaseVersion));
  schema->setObjectName(QStringLiteral("about-database-version"));
  column->addWidget(aboutPanel({}, {aboutValueRow(QStringLiteral("الإصدار والبناء"), version_),
                                    aboutValueRow(QStringLiteral("إصدار قاعدة البيانات"), schema)},
                               this));
  // Read once, after the section is shown, so the reading text is seen while the platform answers.
  QTimer::singleShot(0, this, [this] {
    // Runs from the event loop after the constructor has returned, and not at all if the section
    // is gone by then. An exception ends as a text in the version row, and the rest of the section
    // is unaffected.
    try {
      const PackageInfo package = readPackageInfo();
      version_->setText(versionAndBuildText(package.version, package.buildNumber));
    } catch (const std::exception&) {
      version_->setText(QStringLiteral("تعذر قراءة الإصدار"));
    }
  });

  QList<QWidget*> news;
  // Retail keeps titles 0, 1 and 4 of these five by index, so a new title belongs at the end
  // unless the indexes below are changed with it.
  QStringList newTitles{QStringLiteral("العملاء والنقاط والآجل"), QStringLiteral("سجل المبيعات"),
                        QStringLiteral("الباقات المدفوعة مسبقاً وإيصال شرائها"),
                        QStringLiteral("أنواع الأنشطة وخيارات التسعير"), QStringLiteral("اختصارات لوحة المفاتيح")};
  // Play packages and activities belong to the venue screens a shop does not have.
  if (inputs_.retail) newTitles = {newTitles[0], newTitles[1], newTitles[4]};
  for (const QString& title : newTitles) {
    DenseRowOptions options;
    options.title = title;
    options.titleWidth = 320;
    news.append(new DenseRow(options));
  }
  column->addWidget(aboutPanel(QStringLiteral("ما الجديد"), news, this));

  auto* heading = new AppText(inputs_.retail ? QStringLiteral("قائمة تجهيز المتجر") : QStringLiteral("قائمة تجهيز الصالة"),
                              AppTextStyles::sectionTitle(), this);
  heading->setObjectName(QStringLiteral("about-setup-heading"));
  heading->setHeading(true);
  column->addWidget(heading);
  auto* note = new AppText(inputs_.retail
                               ? QStringLiteral("حالة التجهيز من بيانات المتجر. اضغط على الخطوة لفتح إعداداتها.")
                               : QStringLiteral("حالة التجهيز من بيانات الصالة. اضغط على الخطوة لفتح إعداداتها."),
                           AppTextStyles::captionMuted(), this);
  note->setMaxLines(2);
  column->addWidget(note);
  if (inputs_.canOpenWizard) {
    auto* open = new AppButton(QStringLiteral("فتح الإعداد الموجّه"), ButtonKind::text, this);
    open->setObjectName(QStringLiteral("about-setup-open"));
    open->setOnPressed([this] { openWizard(); });
    column->addWidget(open, 0, Qt::AlignLeading);
  }
  // Only what sits in this container is thrown away on a state change; the widgets added to the
  // column before it live as long as the section.
  progressPart_ = new QWidget(this);
  progressLayout_ = new QVBoxLayout(progressPart_);
  progressLayout_->setContentsMargins(0, 0, 0, 0);
  progressLayout_->setSpacing(8);
  column->addWidget(progressPart_);

  // Must come after progressLayout_ is created, because the slot empties and fills that layout.
  connect(progress_.get(), &CubitSignals::stateChanged, this, &AboutSection::renderProgress);
  connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive) refreshProgress();
  });
  renderProgress();
  // Starts the first read after the checklist has been drawn once from the present state. The
  // answer causes another render through the connection above.
  refreshProgress();
}

// Closing the cubit here ties its life to this section, although it is held by a shared pointer;
// the caller has to pass one made for this section.
AboutSection::~AboutSection() { progress_->close(); }

// The returned future is dropped on purpose: both the new snapshot and an error message are read
// from the cubit's state in renderProgress.
void AboutSection::refreshProgress() { (void)progress_->refresh(); }

// Use this after a write, and refreshProgress when nothing has changed. If a read is running, the
// request is remembered and carried out by renderProgress once the cubit is no longer busy.
void AboutSection::refreshAfterChange() {
  if (progress_->state().isBusy) {
    readAgain_ = true;
    return;
  }
  refreshProgress();
}

void AboutSection::go(const QString& route) { router_.go(route); }

void AboutSection::openWizard() {
  QPointer<AboutSection> self(this);
  router_.push(AppRoutes::setupWizard).then(continuationContext(this), [self] {
    if (!self) return;
    // The owner is told first, since the wizard may have changed settings shown elsewhere on the
    // page; then the checklist is read again.
    if (self->inputs_.onSettingsChanged) self->inputs_.onSettingsChanged();
    self->refreshProgress();
  });
}

void AboutSection::renderProgress() {
  // Example: a change arrives during a read, so readAgain_ is true. A render while still busy
  // leaves it set; the render with the answer clears it and schedules one more read, and the
  // render after that finds it false, so there is no loop.
  if (readAgain_ && !progress_->state().isBusy) {
    readAgain_ = false;
    QTimer::singleShot(0, this, [this] { refreshProgress(); });
  }
  while (QLayoutItem* item = progressLayout_->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      // deleteLater leaves the old widget alive until control returns to the event loop, so it is
      // hidden now to keep it from showing beside the new rows.
      widget->hide();
      widget->deleteLater();
    }
    delete item;
  }
  const auto& state = progress_->state();
  // An error does not end the render: the line with its retry button comes first, and the
  // checklist follows from the snapshot the state holds.
  if (state.errorMessage) {
    auto* line = new QWidget(progressPart_);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new AppText(*state.errorMessage, AppTextStyles::captionMuted(), line), 1);
    auto* retry = new AppButton(QStringLiteral("إعادة المحاولة"), ButtonKind::text, line);
    retry->setObjectName(QStringLiteral("about-setup-retry"));
    retry->setOnPressed([this] { refreshProgress(); });
    row->addWidget(retry);
    progressLayout_->addWidget(line);
  }
  QList<QWidget*> rows;
  for (SetupStep step : kSetupSteps) {
    // A shop has no resources or pricing steps, so their rows are left out before a target is
    // chosen.
    if (inputs_.retail && (step == SetupStep::resources || step == SetupStep::pricing)) continue;
    std::function<void()> open;
    switch (step) {
      case SetupStep::name:
        // Retail goes to the general section for the name because the wizard is not offered there;
        // the venue edition enters the name in the wizard.
        if (inputs_.retail) {
          open = inputs_.onOpenGeneral;
        } else {
          open = [this] { openWizard(); };
        }
        break;
      case SetupStep::resources: open = [this] { go(AppRoutes::resourceManagement); }; break;
      case SetupStep::pricing: open = [this] { go(AppRoutes::pricingPlans); }; break;
      case SetupStep::products: open = [this] { go(AppRoutes::inventory); }; break;
      case SetupStep::printer: open = inputs_.onOpenPrinting; break;
      case SetupStep::staff: open = [this] { go(AppRoutes::users); }; break;
      case SetupStep::backup: open = inputs_.onOpenBackup; break;
    }
    const QString title = inputs_.retail && step == SetupStep::name ? QStringLiteral("اسم المتجر") : QString();
    rows.append(setupStepRow(QStringLiteral("about-setup"), open, state.snapshot, false, step, title));
  }
  std::vector<std::pair<QString, QString>> practice{{QStringLiteral("تجربة عملية بيع"), AppRoutes::pos},
                                                    {QStringLiteral("تجربة جلسة"), AppRoutes::sessions},
                                                    {QStringLiteral("إغلاق الوردية"), AppRoutes::cashRegister}};
  // Index 1 is the session row. It is erased before the rows are built, so the list above must
  // keep it in second place.
  if (inputs_.retail) practice.erase(practice.begin() + 1);
  for (const auto& [title, route] : practice) {
    DenseRowOptions options;
    options.title = title;
    options.trailing = new AppText(QStringLiteral("إرشاد"), AppTextStyles::captionMuted());
    // A copy of the route is stored in the handler, which is called long after the loop variable
    // has gone.
    options.onTap = [this, route = route] { go(route); };
    rows.append(new DenseRow(options));
  }
  progressLayout_->addWidget(aboutPanel({}, rows, progressPart_));
}

// The email address is used for the visible row, the mail link and the failure message, so a
// change here reaches all three.
const QString SupportSection::kSupportEmail = QStringLiteral("support@orvanta.app");
const QString SupportSection::kSupportPhone = QStringLiteral("+20 2 2735 0000");

// The report function is stored and not called until the copy button is pressed, so building the
// section collects nothing.
SupportSection::SupportSection(CollectReport collectReport, QWidget* parent)
    : QWidget(parent), collectReport_(std::move(collectReport)) {
  setObjectName(QStringLiteral("support-section"));
  setLayoutDirection(Qt::RightToLeft);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);

  auto* email = aboutValueRow(QStringLiteral("البريد الإلكتروني"), new LtrText(kSupportEmail), [this] {
    openSupportEmail();
  });
  email->setObjectName(QStringLiteral("support-email"));
  auto* phone = aboutValueRow(QStringLiteral("الهاتف"), new LtrText(kSupportPhone));
  phone->setObjectName(QStringLiteral("support-phone"));
  column->addWidget(aboutPanel({}, {email, phone}, this));

  auto* note = new AppText(QStringLiteral("معلومات التشخيص تحتوي على أعداد السجلات وحالة التطبيق فقط، بدون أي بيانات للعملاء."),
                           AppTextStyles::captionMuted(), this);
  note->setMaxLines(2);
  column->addWidget(note);

  copy_ = new AppButton(QStringLiteral("نسخ معلومات التشخيص"), ButtonKind::outlined, this);
  copy_->setObjectName(QStringLiteral("support-copy-diagnostics"));
  copy_->setAppIcon(kCopyIcon);
  copy_->setOnPressed([this] { copyDiagnostics(); });
  column->addWidget(copy_, 0, Qt::AlignLeading);
}

// Keeps the flag, the label and the enabled state in step. The flag is what copyDiagnostics tests;
// the other two are what the user sees.
void SupportSection::setCopying(bool copying) {
  copying_ = copying;
  copy_->setText(copying ? QStringLiteral("جاري النسخ...") : QStringLiteral("نسخ معلومات التشخيص"));
  copy_->setEnabled(!copying);
}

void SupportSection::copyDiagnostics() {
  // Guards against a second call while a report is being collected, whatever route the call takes,
  // so two runs cannot race for the clipboard and the button.
  if (copying_) return;
  // A language tag with hyphens, such as "en-GB" for British English, passed to the collector as
  // the report's locale.
  const QString locale = QLocale().bcp47Name();
  setCopying(true);
  QPointer<SupportSection> self(this);
  QFuture<QString> report;
  try {
    // The function can fail in two ways: by throwing before it returns a future, or through the
    // future. The catch-all below turns the first into the second, so one continuation deals with
    // both.
    report = collectReport_(locale);
  } catch (const std::logic_error&) {
    throw;
  } catch (...) {
    report = QtFuture::makeExceptionalFuture<QString>(std::current_exception());
  }
  // The continuation takes the future itself, not its QString. With a QString parameter a failed
  // report would skip it, and the button would stay disabled with no message.
  report.then(continuationContext(this), [self](QFuture<QString> done) {
    if (!self) return;
    try {
      // Rethrows the exception of a failed report, which then lands in the handlers below.
      const QString text = done.result();
      QClipboard* clipboard = QGuiApplication::clipboard();
      clipboard->setText(text);
      // setText returns nothing, so the text is read back to find out whether the clipboard took
      // it. A mismatch throws a runtime_error, which passes the logic_error handler and shows the
      // failure message.
      if (clipboard->text() != text) throw std::runtime_error("clipboard refused the text");
      MessageBar::show(self, QStringLiteral("تم نسخ معلومات التشخيص"));
    } catch (const std::logic_error&) {
      // This handler has to stand before the one for std::exception, because logic_error derives
      // from it and would otherwise be reported as a copy failure.
      throw;
    } catch (const std::exception&) {
      MessageBar::show(self, QStringLiteral("تعذر نسخ معلومات التشخيص. حاول مرة أخرى."));
    }
    // Reached after a success and after a reported failure alike, so the button can be pressed
    // again in both cases.
    self->setCopying(false);
  });
}

// Four outcomes lead to the same message: no launcher channel, a link the launcher cannot open, a
// launch that answers false, and an exception, thrown directly or carried by the future.
void SupportSection::openSupportEmail() {
  // The subject is percent-encoded as UTF-8: the space becomes %20 and the letter د becomes
  // %D8%AF. The result is pure ASCII, so fromLatin1 loses nothing.
  const QUrl link(QStringLiteral("mailto:") + kSupportEmail + QStringLiteral("?subject=") +
                 QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("دعم Orvanta"))));
  QPointer<SupportSection> self(this);
  // Captures the QPointer by value, so it can be copied into the continuations and called after
  // this function has returned; with the section gone it does nothing. The address is isolated as
  // left-to-right text because the sentence around it runs right to left.
  auto failed = [self] {
    if (self) MessageBar::show(self, QStringLiteral("تعذر فتح البريد. تواصل عبر ") + leftToRightIsolate(kSupportEmail));
  };
  try {
    PlatformChannels& channels = PlatformChannels::instance();
    // The channel is looked up only after has() confirms it, so a platform without a launcher
    // shows the message instead of reaching get().
    if (!channels.has<UrlLauncherChannel>()) return failed();
    auto launcher = channels.get<UrlLauncherChannel>();
    if (!launcher->canLaunch(link)) return failed();
    // The launch answers later, so its failures cannot reach the catch blocks below. A false
    // answer is handled in then, and a failed future skips that step and goes to onFailed.
    launcher->launch(link)
        .then(continuationContext(this), [failed](bool opened) {
          if (!opened) failed();
        })
        .onFailed(continuationContext(this), [failed] { failed(); });
  } catch (const std::logic_error&) {
    throw;
  } catch (const std::exception&) {
    // Covers exceptions thrown while the channel is looked up, asked or started, before there is a
    // future to carry them.
    failed();
  }
}

}  // namespace orvanta
