/*
 * Builds the printing panel from one reading of the cubit's state: the automatic receipts, the
 * paper width, the connection, the printer's name or address, the two print buttons and, when
 * there is one, the last status message. Settings that change go to the cubit and their futures to
 * report. The test print and the retry go through tell instead, which shows a message for success
 * as well as for failure. The connection also decides how the printer's name is worded, in the row
 * and in its dialog.
 */
#include "features/settings/presentation/widgets/printing_section.h"

#include "core/theme/app_icons.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/arabic_format.h"
#include "core/utils/bidi_text.h"
#include "core/utils/continuation_context.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_segmented_control.h"
#include "core/widgets/app_text.h"
#include "core/widgets/feedback.h"
#include "core/widgets/message_bar.h"
#include "features/settings/presentation/cubit/settings_cubit.h"
#include "features/settings/presentation/widgets/settings_rows.h"
#include "features/settings/presentation/widgets/validated_edit_dialog.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QRegularExpression>

namespace orvanta {

PrintingSection::PrintingSection(std::shared_ptr<SettingsCubit> cubit, bool retail, QWidget* parent)
    : SettingsRowsSection(std::move(cubit), parent), retail_(retail) {}

QWidget* PrintingSection::buildPanel() {
  const SettingsState& state = cubit().state();
  // The controls' callbacks check this pointer before use, since they can run after the section is
  // deleted.
  QPointer<PrintingSection> self(this);
  QList<QWidget*> rows;
  rows.append(switchRow(QStringLiteral("settings-auto-print"), QStringLiteral("طباعة الإيصالات تلقائيًا"),
                        retail_ ? QStringLiteral("بعد البيع") : QStringLiteral("بعد البيع أو إنهاء الجلسة"),
                        state.autoPrintReceipts, [self](bool on) {
                          if (self) self->report(self->cubit().toggleAutoPrintReceipts(on));
                        }));

  // Each segment carries the width in millimetres as its value and the same number in Arabic
  // digits as its label, so the callback can send the value on without reading the label.
  auto* width = new AppSegmentedControl(
      {AppSegment::of(58, toArabicDigits(QStringLiteral("58"))), AppSegment::of(80, toArabicDigits(QStringLiteral("80")))},
      state.printerPaperWidthMm, [self](const QVariant& value) {
        if (self) self->report(self->cubit().updatePrinterPaperWidth(value.toInt()));
      });
  width->setObjectName(QStringLiteral("settings-paper-width-choice"));
  rows.append(settingRow(QStringLiteral("settings-paper-width"), QStringLiteral("عرض الورق"),
                         toArabicDigits(QString::number(state.printerPaperWidthMm)) + QStringLiteral(" مم"), width));

  // Stays empty if no case matches, and settingRow then leaves the subtitle out.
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
  // The segments carry the enumerators as integers, and the callback casts the chosen one back. A
  // segment's value must therefore be a PrinterConnection, or the cast would yield a connection
  // that does not exist.
  auto* connection = new AppSegmentedControl(
      {AppSegment::of(static_cast<int>(PrinterConnection::driver), QStringLiteral("النظام")),
       AppSegment::of(static_cast<int>(PrinterConnection::escPosSpooler), QStringLiteral("USB")),
       AppSegment::of(static_cast<int>(PrinterConnection::escPosNetwork), QStringLiteral("شبكة"))},
      static_cast<int>(state.printerConnection), [self](const QVariant& value) {
        if (self) self->report(self->cubit().updatePrinterConnection(static_cast<PrinterConnection>(value.toInt())));
      });
  connection->setObjectName(QStringLiteral("settings-connection-choice"));
  rows.append(settingRow(QStringLiteral("settings-connection"), QStringLiteral("طريقة الاتصال"), connectionText,
                         connection));

  const bool network = state.printerConnection == PrinterConnection::escPosNetwork;
  // A missing name and one of blanks alone are treated alike: both end as an empty string and get
  // the placeholder below.
  const QString name = state.printerName.value_or(QString()).trimmed();
  // Without a name, a network printer reads "غير محدد", as there is no address to print to, while
  // the other two connections read "الطابعة الافتراضية". The last argument of editableValue
  // follows the same test: a real name or address is laid out left to right, the Arabic
  // placeholder is not.
  const QString shown =
      !name.isEmpty() ? name : (network ? QStringLiteral("غير محدد") : QStringLiteral("الطابعة الافتراضية"));
  rows.append(settingRow(QStringLiteral("settings-printer-name"),
                         network ? QStringLiteral("عنوان الطابعة") : QStringLiteral("اسم الطابعة"), {},
                         editableValue(QStringLiteral("settings-printer-name"), shown, !name.isEmpty()),
                         [this] { editPrinterName(); }));

  rows.append(printButtons());
  if (state.printStatusMessage) {
    // settingsPanel draws no line of its own beside a divider, so one line, not two, separates the
    // buttons from the status.
    rows.append(settingsDivider());
    // The count inside the Arabic line keeps its own direction.
    QString status = *state.printStatusMessage;
    // Wraps each run of the digits 0 to 9 in a left-to-right isolate (U+2066) and its end mark
    // (U+2069). The match takes the whole run, so "12" gets one pair of marks and not two.
    status.replace(QRegularExpression(QStringLiteral("([0-9]+)")), QChar(0x2066) + QStringLiteral("\\1") + QChar(0x2069));
    auto* line = new AppText(status, AppTextStyles::captionMuted());
    line->setObjectName(QStringLiteral("settings-print-status"));
    line->setContentsMargins(0, 8, 0, 8);
    rows.append(line);
  }
  return settingsPanel(rows);
}

// "طباعة تجربة" (a spinner in its place while the test prints) and the retry of the stuck receipts.
QWidget* PrintingSection::printButtons() {
  const SettingsState& state = cubit().state();
  QPointer<PrintingSection> self(this);
  // Made without a parent; settingsPanel's layout takes it over when the row is added.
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
  // The button is created even while a test prints, but hidden, so that the spinner stands in its
  // place. It already has `buttons` as its parent here, so making it visible does not open it as a
  // window of its own.
  test->setVisible(!state.isPrintingTestReceipt);
  test->setOnPressed([self] {
    // Reads the state again at the press, because the button was set up from the state as it was
    // when the panel was built. A second press during a running test thus sends nothing.
    if (!self || self->cubit().state().isPrintingTestReceipt) return;
    self->tell(self->cubit().sendTestReceipt(), QStringLiteral("تم إرسال إيصال تجربة للطابعة"),
               QStringLiteral("فشل اختبار الطباعة"));
  });
  test->setEnabled(!state.isPrintingTestReceipt);
  line->addWidget(test);
  // The label carries the number of failed jobs: with 3 of them it ends in "(٣)".
  auto* retry = new AppButton(QStringLiteral("إعادة المحاولة (") +
                                  toArabicDigits(QString::number(state.failedPrintJobsCount)) + QLatin1Char(')'),
                              ButtonKind::outlined, buttons);
  retry->setObjectName(QStringLiteral("settings-retry-print"));
  retry->setAppIcon(AppIcons::refresh);
  retry->setOnPressed([self] {
    // The same two conditions that disable the button below, tested against the current state: no
    // retry while a test prints, and none when no job has failed.
    if (!self || self->cubit().state().isPrintingTestReceipt || self->cubit().state().failedPrintJobsCount == 0) return;
    self->tell(self->cubit().retryFailedPrintJobs(), QStringLiteral("تمت إعادة طباعة الإيصالات المتعثرة"),
               QStringLiteral("بعض الإيصالات ما زالت متعثرة"));
  });
  retry->setEnabled(state.failedPrintJobsCount != 0 && !state.isPrintingTestReceipt);
  line->addWidget(retry);
  // Takes up the width left over, so the buttons stay together at the start of the row.
  line->addStretch(1);
  return buttons;
}

// Attaches a continuation to the future and returns at once, without waiting for the printer. Both
// messages are copied into the lambda, since the references may no longer be valid when the answer
// comes.
void PrintingSection::tell(QFuture<bool> operation, const QString& succeeded, const QString& failed) {
  QPointer<PrintingSection> self(this);
  operation.then(continuationContext(this), [self, succeeded, failed](bool done) {
    // The section may have been closed while the print ran; there is then nowhere to show the
    // message.
    if (!self) return;
    if (done) {
      showSuccessMessage(self, succeeded);
    } else {
      showFailureMessage(self, failed);
    }
  });
}

void PrintingSection::editPrinterName() {
  const SettingsState& state = cubit().state();
  // Read once when the dialog opens: the stored value is called an address for a network printer
  // and a name for the other connections.
  const QString label = state.printerConnection == PrinterConnection::escPosNetwork ? QStringLiteral("عنوان الطابعة")
                                                                                   : QStringLiteral("اسم الطابعة");
  QPointer<PrintingSection> self(this);
  showValidatedEditDialog(
      this, QStringLiteral("settings-printer-name"), label, state.printerName.value_or(QString()),
      AppTextField::Keyboard::text,
      [](const QString& text) -> QString {
        // Surrounding blanks do not count towards the limit: 100 characters pass and 101 are
        // refused. An empty text passes too, so the name can be cleared.
        return text.trimmed().size() > 100 ? QStringLiteral("اسم الطابعة طويل جدًا") : QString();
      },
      [self](const QString& text) {
        if (self) self->report(self->cubit().updatePrinterName(text));
      });
}

}  // namespace orvanta
