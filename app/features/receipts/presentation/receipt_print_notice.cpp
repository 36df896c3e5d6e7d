/*
 * Tells the screen that made an operation how its receipt printed. watchReceiptPrint hands the
 * outcome future to whenPrinted, which calls tell on a failure; the reprint action that tell
 * offers feeds its own future back into whenPrinted, so each failed reprint can offer another. The
 * screen is held as a QPointer, because it may close while a print is running.
 */
#include "features/receipts/presentation/receipt_print_notice.h"

#include "core/utils/bidi_text.h"
#include "core/utils/continuation_context.h"
#include "core/widgets/message_bar.h"
#include "features/receipts/data/services/receipt_print_dispatcher.h"

#include <QPointer>
#include <QRegularExpression>
#include <QWidget>

namespace orvanta {
namespace {

bool hasArabic(const QString& text) {
  static const QRegularExpression arabic(QStringLiteral("[\\x{0600}-\\x{06FF}]"));
  return text.contains(arabic);
}

// Declared ahead because whenPrinted and tell call each other.
void tell(QPointer<QWidget> screen, std::shared_ptr<ReceiptPrintDispatcher> dispatcher, const QString& failedText,
          const ReceiptPrintOutcome& outcome);

void whenPrinted(QPointer<QWidget> screen, std::shared_ptr<ReceiptPrintDispatcher> dispatcher,
                 const QString& failedText, QFuture<ReceiptPrintOutcome> printing, bool reprinted) {
  if (!screen) return;
  (void)printing.then(continuationContext(screen), [screen, dispatcher, failedText, reprinted](ReceiptPrintOutcome done) {
    // Checked again, as the screen may have gone since the continuation was attached.
    if (!screen) return;
    if (done.failed) {
      tell(screen, dispatcher, failedText, done);
    } else if (reprinted) {
      // A first print that succeeds stays silent; only one asked for from the message is
      // confirmed.
      showSuccessMessage(screen, QStringLiteral("تمت طباعة الإيصال"));
    }
  });
}

void tell(QPointer<QWidget> screen, std::shared_ptr<ReceiptPrintDispatcher> dispatcher, const QString& failedText,
          const ReceiptPrintOutcome& outcome) {
  MessageBar* bar = showFailureMessage(screen, receiptPrintFailureText(failedText, outcome.message));
  if (bar == nullptr) return;
  // Without a job id there is nothing to requeue, so the message stands without an action.
  if (outcome.jobId.isEmpty() || !dispatcher) return;
  bar->setAction(QStringLiteral("إعادة الطباعة"), QStringLiteral("receipt-reprint"),
                 [screen, dispatcher, failedText, jobId = outcome.jobId] {
                   if (!screen) return;
                   whenPrinted(screen, dispatcher, failedText, dispatcher->reprint(jobId), true);
                 });
}

}  // namespace

QString receiptPrintFailureText(const QString& failedText, const QString& reason) {
  if (reason.trimmed().isEmpty()) return failedText;
  // "(127.0.0.1:9100)", "(lp: No such printer)" and a system message after the last colon read
  // left to right inside the Arabic line.
  static const QRegularExpression bracketed(QStringLiteral("\\(([^()]*)\\)"));
  QString shown;
  qsizetype from = 0;
  for (auto it = bracketed.globalMatch(reason); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    shown += reason.mid(from, m.capturedStart(1) - from);
    const QString inner = m.captured(1);
    shown += hasArabic(inner) ? inner : leftToRightIsolate(inner);
    // `from` now sits on the closing bracket, which is copied with the next piece or with the
    // rest.
    from = m.capturedEnd(1);
  }
  // The rest starts after the last bracketed text, so a colon inside brackets is not taken for the
  // one before a system message.
  QString rest = reason.mid(from);
  const qsizetype colon = rest.indexOf(QStringLiteral(": "));
  if (colon >= 0 && !hasArabic(rest.mid(colon + 2))) {
    rest = rest.left(colon + 2) + leftToRightIsolate(rest.mid(colon + 2).trimmed());
  }
  return failedText + QLatin1Char('\n') + shown + rest;
}

void watchReceiptPrint(QWidget* screen, std::shared_ptr<ReceiptPrintDispatcher> dispatcher, const QString& sourceType,
                       const QString& sourceId, const QString& failedText) {
  if (screen == nullptr || !dispatcher || sourceId.isEmpty()) return;
  whenPrinted(QPointer<QWidget>(screen), dispatcher, failedText, dispatcher->receiptOutcome(sourceType, sourceId), false);
}

}  // namespace orvanta
