#include "main/schema_downgrade_screen.h"

#include "core/edition/app_constants.h"
#include "main/status_icons.h"

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace orvanta {

namespace {

const QColor kErrorRed(0xD3, 0x2F, 0x2F);

QLabel* boldLabel(const QString& text, int pixelSize) {
  auto* label = new QLabel(text);
  QFont font = label->font();
  font.setPixelSize(pixelSize);
  font.setWeight(QFont::Bold);
  label->setFont(font);
  label->setWordWrap(true);
  return label;
}

QLabel* leftToRight(QLabel* label) {
  label->setLayoutDirection(Qt::LeftToRight);
  label->setTextFormat(Qt::PlainText);
  // An isolate keeps digits and "+" in their order inside the right-to-left page.
  label->setText(QChar(0x2066) + label->text() + QChar(0x2069));
  return label;
}

}  // namespace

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

SchemaDowngradeBlockedScreen::SchemaDowngradeBlockedScreen(int storedVersion, int supportedVersion,
                                                           QString appVersion, QWidget* parent)
    : QWidget(parent),
      storedVersion_(storedVersion),
      supportedVersion_(supportedVersion),
      appVersion_(std::move(appVersion)) {
  setObjectName(QStringLiteral("schema-downgrade"));
  setLayoutDirection(Qt::RightToLeft);

  auto* card = new QFrame;
  card->setObjectName(QStringLiteral("schema-downgrade-card"));
  card->setFrameShape(QFrame::StyledPanel);
  card->setMaximumWidth(560);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(14);

  auto* header = new QHBoxLayout;
  auto* icon = new QLabel;
  icon->setPixmap(lockIcon(28, kErrorRed));
  header->addWidget(icon);
  auto* title = boldLabel(QStringLiteral("قاعدة البيانات أحدث من هذا الإصدار"), 20);
  title->setObjectName(QStringLiteral("schema-downgrade-title"));
  header->addWidget(title, 1);
  column->addLayout(header);

  auto* explanation = new QLabel(QStringLiteral(
      "بياناتك أُنشئت بإصدار أحدث من Orvanta، ولن يفتحها هذا الإصدار حمايةً للبيانات من التلف. لم يتم تعديل أي "
      "شيء، وبياناتك سليمة."));
  explanation->setWordWrap(true);
  column->addWidget(explanation);

  auto* versions = new QFrame;
  versions->setObjectName(QStringLiteral("schema-downgrade-versions"));
  versions->setAutoFillBackground(true);
  QPalette shade = versions->palette();
  shade.setColor(QPalette::Window, QColor(0xF2, 0xF2, 0xF2));
  versions->setPalette(shade);
  auto* rows = new QGridLayout(versions);
  const std::pair<QString, QString> pairs[] = {
      {QStringLiteral("إصدار قاعدة البيانات المخزنة"), QString::number(storedVersion_)},
      {QStringLiteral("أحدث إصدار يدعمه هذا التطبيق"), QString::number(supportedVersion_)},
      {QStringLiteral("إصدار التطبيق"), appVersion_},
  };
  const char* valueKeys[] = {"schema-downgrade-stored", "schema-downgrade-supported", "schema-downgrade-app-version"};
  int row = 0;
  for (const auto& [label, value] : pairs) {
    rows->addWidget(new QLabel(label), row, 0, Qt::AlignLeading);
    auto* shown = leftToRight(boldLabel(value, 14));
    shown->setObjectName(QString::fromLatin1(valueKeys[row]));
    rows->addWidget(shown, row, 1, Qt::AlignTrailing);
    ++row;
  }
  column->addWidget(versions);

  column->addWidget(boldLabel(QStringLiteral("ثبّت أحدث إصدار من Orvanta"), 16));
  auto* download = leftToRight(new QLabel(AppConstants::downloadPageUrl()));
  download->setObjectName(QStringLiteral("schema-downgrade-download"));
  download->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  column->addWidget(download);

  auto* help = new QLabel(QStringLiteral("للمساعدة تواصل مع الدعم: ") + AppConstants::supportMailbox());
  QFont small = help->font();
  small.setPixelSize(12);
  help->setFont(small);
  QPalette muted = help->palette();
  muted.setColor(QPalette::WindowText, QColor(0x75, 0x75, 0x75));
  help->setPalette(muted);
  help->setWordWrap(true);
  column->addWidget(help);

  auto* buttons = new QHBoxLayout;
  auto* close = new QPushButton(QStringLiteral("إغلاق"));
  close->setObjectName(QStringLiteral("schema-downgrade-close"));
  close->setDefault(true);
  connect(close, &QPushButton::clicked, this, [] { QCoreApplication::exit(0); });
  auto* copy = new QPushButton(QStringLiteral("نسخ تفاصيل الدعم"));
  copy->setObjectName(QStringLiteral("schema-downgrade-copy"));
  copy->setFlat(true);
  connect(copy, &QPushButton::clicked, this, &SchemaDowngradeBlockedScreen::copyDetails);
  buttons->addWidget(close);
  buttons->addWidget(copy);
  buttons->addStretch();
  column->addLayout(buttons);

  copiedNotice_ = new QLabel(QStringLiteral("تم نسخ تفاصيل الدعم"));
  copiedNotice_->setObjectName(QStringLiteral("schema-downgrade-copied"));
  copiedNotice_->setAlignment(Qt::AlignCenter);
  copiedNotice_->hide();
  column->addWidget(copiedNotice_);

  auto* centred = new QWidget;
  auto* centring = new QVBoxLayout(centred);
  centring->addStretch();
  centring->addWidget(card, 0, Qt::AlignHCenter);
  centring->addStretch();

  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidget(centred);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll);
}

QString SchemaDowngradeBlockedScreen::supportDetails() const {
  return schemaDowngradeSupportDetails(storedVersion_, supportedVersion_, appVersion_);
}

void SchemaDowngradeBlockedScreen::copyDetails() {
  const QString details = supportDetails();
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->setText(details);
  if (clipboard->text() != details) return;  // refused: no confirmation
  copiedNotice_->show();
  QTimer::singleShot(4000, copiedNotice_, &QWidget::hide);
}

}  // namespace orvanta
