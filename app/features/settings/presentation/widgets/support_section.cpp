/*
 * Shows the support contact and offers two actions that can fail outside the app: opening a mail
 * and copying a diagnostics report. Both run asynchronously and turn ordinary failures into a
 * message bar, while a logic_error thrown in their try blocks is passed on. Their continuations
 * hold a QPointer to the section, so nothing is shown once it is gone. During a copy the button is
 * disabled and a flag stops a second one from starting.
 */
#include "features/settings/presentation/widgets/support_section.h"

#include "core/platform/platform_channels.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/bidi_text.h"
#include "core/utils/continuation_context.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text.h"
#include "core/widgets/dense_list.h"
#include "core/widgets/message_bar.h"
#include "features/settings/presentation/widgets/settings_rows.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLocale>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>

#include <stdexcept>

namespace orvanta {

namespace {

constexpr AppIcon kCopyIcon{0xe14d};  // content_copy

}  // namespace

const QString SupportSection::kSupportEmail = QStringLiteral("support@orvanta.app");
const QString SupportSection::kSupportPhone = QStringLiteral("+20 2 2735 0000");

SupportSection::SupportSection(CollectReport collectReport, QWidget* parent)
    : QWidget(parent), collectReport_(std::move(collectReport)) {
  setObjectName(QStringLiteral("support-section"));
  setLayoutDirection(Qt::RightToLeft);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);

  auto* email = settingsValueRow(QStringLiteral("البريد الإلكتروني"), new LtrText(kSupportEmail), [this] {
    openSupportEmail();
  });
  email->setObjectName(QStringLiteral("support-email"));
  // No tap callback is given, so unlike the mail row this one only shows its value.
  auto* phone = settingsValueRow(QStringLiteral("الهاتف"), new LtrText(kSupportPhone));
  phone->setObjectName(QStringLiteral("support-phone"));
  column->addWidget(settingsListPanel({}, {email, phone}, this));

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

// Keeps the flag, the label and the enabled state in step; change them only through here, or
// isCopying() and the button could disagree.
void SupportSection::setCopying(bool copying) {
  copying_ = copying;
  copy_->setText(copying ? QStringLiteral("جاري النسخ...") : QStringLiteral("نسخ معلومات التشخيص"));
  copy_->setEnabled(!copying);
}

void SupportSection::copyDiagnostics() {
  if (copying_) return;
  const QString locale = QLocale().bcp47Name();
  setCopying(true);
  QPointer<SupportSection> self(this);
  QFuture<QString> report;
  try {
    report = collectReport_(locale);
  } catch (const std::logic_error&) {
    throw;
  } catch (...) {
    // The collector can throw before it returns a future. Wrapping that exception in a failed
    // future sends it down the same path as a later failure, so the message and the reset of the
    // button exist once.
    report = QtFuture::makeExceptionalFuture<QString>(std::current_exception());
  }
  report.then(continuationContext(this), [self](QFuture<QString> done) {
    if (!self) return;
    try {
      const QString text = done.result();
      QClipboard* clipboard = QGuiApplication::clipboard();
      clipboard->setText(text);
      // setText() reports no failure, so the text is read back; a mismatch is thrown to reach the
      // failure message below.
      if (clipboard->text() != text) throw std::runtime_error("clipboard refused the text");
      MessageBar::show(self, QStringLiteral("تم نسخ معلومات التشخيص"));
    } catch (const std::logic_error&) {
      throw;
    } catch (const std::exception&) {
      MessageBar::show(self, QStringLiteral("تعذر نسخ معلومات التشخيص. حاول مرة أخرى."));
    }
    // Reached after a success and after a handled failure alike, so the user can try again.
    self->setCopying(false);
  });
}

void SupportSection::openSupportEmail() {
  // Percent-encoding turns the Arabic letters and the space of the subject into plain ASCII, so
  // fromLatin1() loses nothing.
  const QUrl link(QStringLiteral("mailto:") + kSupportEmail + QStringLiteral("?subject=") +
                 QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("دعم Orvanta"))));
  QPointer<SupportSection> self(this);
  auto failed = [self] {
    // The address is isolated left to right, or its parts could be reordered inside the Arabic
    // sentence.
    if (self) MessageBar::show(self, QStringLiteral("تعذر فتح البريد. تواصل عبر ") + leftToRightIsolate(kSupportEmail));
  };
  try {
    PlatformChannels& channels = PlatformChannels::instance();
    if (!channels.has<UrlLauncherChannel>()) return failed();
    auto launcher = channels.get<UrlLauncherChannel>();
    if (!launcher->canLaunch(link)) return failed();
    // A launch can end in false or in an exception, and both continuations lead to failed(); the
    // surrounding try covers only what is thrown before the future is returned.
    launcher->launch(link)
        .then(continuationContext(this), [failed](bool opened) {
          if (!opened) failed();
        })
        .onFailed(continuationContext(this), [failed] { failed(); });
  } catch (const std::logic_error&) {
    throw;
  } catch (const std::exception&) {
    failed();
  }
}

}  // namespace orvanta
