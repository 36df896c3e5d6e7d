/*
 * Builds a fixed screen that tells the user the stored data is newer than this program can open.
 * The constructor lays out the whole content once, from the two schema versions and the program
 * version it is given, and nothing updates it later. Those values are also kept, because the copy
 * button needs them again: it builds the support text from them, puts it on the clipboard and
 * confirms only when the text arrived. The other button ends the program.
 */
#include "main/schema_downgrade_screen.h"

#include "core/edition/app_constants.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/bidi_text.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text.h"
#include "core/widgets/compact_card.h"
#include "core/widgets/message_bar.h"
#include "main/status_icons.h"

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvanta {

namespace {

const QColor kErrorRed(0xD3, 0x2F, 0x2F);
constexpr AppIcon kContentCopy{0xe14d};

// Shared by the title and the call to install the newest version, which differ only in size.
AppText* boldText(const QString& text, qreal size) {
  auto* label = new AppText(text, AppTextStyles::bodyStrong().withSize(size));
  label->setMaxLines(0);
  return label;
}

// The white card with its hairline border.
class DowngradeCard : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  // Replaces the widget's own painting with the panel; the child widgets paint themselves on top
  // of it afterwards.
  void paintEvent(QPaintEvent*) override { paintPanel(this, 8); }
};

// The shaded box of the version rows.
class Shade : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override { paintPanel(this, 6, AppColors::surfaceMuted); }
};

}  // namespace

// Needs no screen, only the values. Both versions are plain integers, so swapped arguments would
// compile and give a wrong report: the stored one comes first. The numbers are written in Western
// digits whatever the locale; stored 12 and supported 11 end the third and fourth lines with "12"
// and "11".
QString schemaDowngradeSupportDetails(int storedVersion, int supportedVersion, const QString& appVersion) {
  return QStringList{
      QStringLiteral("Orvanta — قاعدة بيانات أحدث من التطبيق"),
      QStringLiteral("إصدار التطبيق: ") + appVersion,
      QStringLiteral("إصدار قاعدة البيانات المخزنة: ") + QString::number(storedVersion),
      QStringLiteral("أحدث إصدار مدعوم في هذا التطبيق: ") + QString::number(supportedVersion),
      QStringLiteral("الدعم: ") + AppConstants::supportMailbox(),
  }
      .join(QLatin1Char('\n'));
}

// Works from the passed values alone and opens no database, so it can be shown while the registry
// is empty.
SchemaDowngradeBlockedScreen::SchemaDowngradeBlockedScreen(int storedVersion, int supportedVersion,
                                                           QString appVersion, QWidget* parent)
    : QWidget(parent),
      storedVersion_(storedVersion),
      supportedVersion_(supportedVersion),
      appVersion_(std::move(appVersion)) {
  setObjectName(QStringLiteral("schema-downgrade"));
  setLayoutDirection(Qt::RightToLeft);

  auto* card = new DowngradeCard;
  card->setObjectName(QStringLiteral("schema-downgrade-card"));
  card->setMaximumWidth(560);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(14);

  auto* header = new QHBoxLayout;
  header->setSpacing(10);
  auto* icon = new QLabel;
  icon->setPixmap(lockIcon(28, kErrorRed));
  header->addWidget(icon, 0, Qt::AlignTop);
  auto* title = boldText(QStringLiteral("قاعدة البيانات أحدث من هذا الإصدار"), 20);
  title->setObjectName(QStringLiteral("schema-downgrade-title"));
  title->setHeading(true);
  header->addWidget(title, 1);
  column->addLayout(header);

  auto* explanation = new AppText(QStringLiteral(
      "بياناتك أُنشئت بإصدار أحدث من Orvanta، ولن يفتحها هذا الإصدار حمايةً للبيانات من التلف. لم يتم تعديل أي "
      "شيء، وبياناتك سليمة."));
  explanation->setObjectName(QStringLiteral("schema-downgrade-explanation"));
  explanation->setMaxLines(0);
  column->addWidget(explanation);

  auto* versions = new Shade;
  versions->setObjectName(QStringLiteral("schema-downgrade-versions"));
  auto* rows = new QGridLayout(versions);
  rows->setContentsMargins(12, 10, 12, 10);
  rows->setVerticalSpacing(6);
  const std::pair<QString, QString> pairs[] = {
      {QStringLiteral("إصدار قاعدة البيانات المخزنة"), QString::number(storedVersion_)},
      {QStringLiteral("أحدث إصدار يدعمه هذا التطبيق"), QString::number(supportedVersion_)},
      {QStringLiteral("إصدار التطبيق"), appVersion_},
  };
  // Runs parallel to the pairs above: the loop takes the name at the row's index. A row added
  // there needs a name here at the same place, or the loop reads past the end.
  const char* valueKeys[] = {"schema-downgrade-stored", "schema-downgrade-supported", "schema-downgrade-app-version"};
  int row = 0;
  for (const auto& [label, value] : pairs) {
    auto* name = new AppText(label);
    name->setMaxLines(0);
    rows->addWidget(name, row, 0);
    // The value stands at the row's end, always left to right ("1.4.0+12").
    auto* shown = new LtrText(value, AppTextStyles::bodyStrong());
    shown->setObjectName(QString::fromLatin1(valueKeys[row]));
    shown->setMaxLines(1);
    // The screen runs right to left, where a plain left alignment would be mirrored to the right;
    // the absolute flag keeps the value at the left edge.
    rows->addWidget(shown, row, 1, Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
    ++row;
  }
  // The label column takes all spare width, which pushes the values to the far side of the box.
  rows->setColumnStretch(0, 1);
  column->addWidget(versions);

  column->addWidget(boldText(QStringLiteral("ثبّت أحدث إصدار من Orvanta"), 16));
  // Selectable, so that the address can be copied; an isolate keeps it left to right.
  auto* download = new QLabel(leftToRightIsolate(AppConstants::downloadPageUrl()));
  download->setObjectName(QStringLiteral("schema-downgrade-download"));
  // Shows the string exactly as it is; by default a label inspects its text and may treat it as
  // rich text.
  download->setTextFormat(Qt::PlainText);
  download->setLayoutDirection(Qt::LeftToRight);
  // The label itself runs left to right and would start at the left, so it is set to the right
  // edge to line up with the Arabic lines.
  download->setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
  download->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  column->addWidget(download);

  auto* help = new AppText(QStringLiteral("للمساعدة تواصل مع الدعم: ") + leftToRightIsolate(AppConstants::supportMailbox()),
                           AppTextStyles::captionMuted());
  help->setObjectName(QStringLiteral("schema-downgrade-help"));
  help->setMaxLines(0);
  column->addWidget(help);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  auto* close = new AppButton(QStringLiteral("إغلاق"), ButtonKind::filled);
  close->setObjectName(QStringLiteral("schema-downgrade-close"));
  // Ends the event loop with code 0, so the process reports a normal end.
  close->setOnPressed([] { QCoreApplication::exit(0); });
  auto* copy = new AppButton(QStringLiteral("نسخ تفاصيل الدعم"), ButtonKind::outlined);
  copy->setObjectName(QStringLiteral("schema-downgrade-copy"));
  copy->setAppIcon(kContentCopy);
  // Capturing the screen is sound because the button is its descendant and is destroyed with it.
  copy->setOnPressed([this] { copyDetails(); });
  buttons->addWidget(close);
  buttons->addWidget(copy);
  // Takes the leftover width, so the buttons keep their own size at the start of the row.
  buttons->addStretch();
  column->addLayout(buttons);

  // The card takes the width it is given, up to 560, centred.
  auto* centred = new QWidget;
  auto* centring = new QVBoxLayout(centred);
  centring->setContentsMargins(16, 16, 16, 16);
  centring->addStretch();
  auto* across = new QHBoxLayout;
  across->addStretch(1);
  // The large factor gives the card nearly the whole width until its maximum stops it. At 800
  // wide, 768 remain inside the margins: the card takes 560 and each side gets 104. At 400 it
  // takes almost all of the 368.
  across->addWidget(card, 1000);
  across->addStretch(1);
  centring->addLayout(across);
  centring->addStretch();

  auto* scroll = new QScrollArea;
  // Lets the content follow the viewport's size; otherwise it would keep its own size and the
  // stretches could not centre the card. In a low window the content scrolls instead of being cut
  // off.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidget(centred);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll);
}

// Uses the same values the rows show, so the copied text and the screen cannot disagree.
QString SchemaDowngradeBlockedScreen::supportDetails() const {
  return schemaDowngradeSupportDetails(storedVersion_, supportedVersion_, appVersion_);
}

// Setting the clipboard returns no result, so the text is read back and compared. The details are
// built once and held, so the comparison is against exactly what was set.
void SchemaDowngradeBlockedScreen::copyDetails() {
  const QString details = supportDetails();
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->setText(details);
  if (clipboard->text() != details) return;  // refused: no confirmation
  MessageBar::show(this, QStringLiteral("تم نسخ تفاصيل الدعم"));
}

}  // namespace orvanta
