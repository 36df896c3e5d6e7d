/*
 * Builds the shared look of the two sign-in screens: a centred card with a form, an error banner
 * and a submit button with a progress ring. AuthPanel lays out its page in the constructor but
 * gives it to the scroll area only at the first polish event. The banner and the button hold no
 * request logic: they run the callbacks they were given, and their owner drives them through
 * showMessage and setBusy. Font preparation is a separate static step that can run before a panel
 * exists.
 */
#include "features/users/presentation/widgets/auth_panel.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text_styles.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/orvanta_brand.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace orvanta {

namespace {

constexpr int kColumnWidth = 420;
constexpr int kEdge = 24;
// Shared by the card, the error banner and the main button, so their corners match.
constexpr qreal kRadius = 6;

// The white card with its hairline border.
class Card : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(AppColors::hairline, 1));
    painter.setBrush(AppColors::surface);
    // A 1 wide pen is centred on its path, so the rectangle is drawn half a pixel inwards. On a
    // 100 wide card the path runs from 0.5 to 99.5 and the stroke fills pixels 0 and 99 exactly;
    // without the shift it would be blurred and cut off at the edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
  }
};

class MainButton : public AppButton {
 public:
  MainButton(const QString& text, QWidget* parent) : AppButton(text, ButtonKind::filled, parent) {
    // Changes a copy of the button's metrics and sets it back, so the values not named here stay
    // as the base class chose them.
    Metrics m = metrics();
    m.height = 44;
    m.radius = kRadius;
    setMetrics(m);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
};

// A small white ring turning inside the busy button.
class WhiteRing : public QWidget {
 public:
  explicit WhiteRing(QWidget* parent) : QWidget(parent) {
    setFixedSize(18, 18);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    timer_.setInterval(40);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] {
      // 12 degrees every 40 ms makes a full turn in 30 ticks, about 1.2 seconds. The modulo keeps
      // the angle from 0 to 359.
      angle_ = (angle_ + 12) % 360;
      update();
    });
  }
  // The timer runs only while the ring is shown, so an idle button causes no repaints. The angle
  // is kept, and the next spin goes on from there.
  void setSpinning(bool on) {
    setVisible(on);
    if (on) timer_.start(); else timer_.stop();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(AppColors::white, 2, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise, so the negated start
    // makes the ring turn clockwise. The span of 270 degrees leaves a gap of 90 that makes the
    // turning visible. The inset of 2 leaves room for half the pen's width.
    painter.drawArc(QRectF(rect()).adjusted(2, 2, -2, -2), -angle_ * 16, 270 * 16);
  }

 private:
  QTimer timer_;
  int angle_ = 0;
};

}  // namespace

void AuthPanel::prepareFonts() {
  // Each style with the scripts the two screens draw in it: a font engine is made per style and
  // script, and an Arabic one takes a millisecond or two. The brand word is Latin alone; the
  // subtitles and footers, the note and the field texts (the "admin" placeholder) mix both; the
  // title, the field labels and the submit button are Arabic.
  TextStyle button;
  button.weight = 700;
  const QString arabic = QStringLiteral("إعداد حساب المسؤول");
  const QString both = arabic + QStringLiteral(" Orvanta admin");
  const std::pair<TextStyle, QString> samples[] = {
      {AppTextStyles::sectionTitle(), QStringLiteral("Orvanta")},
      {AppTextStyles::pageTitle(), arabic},
      {AppTextStyles::captionMuted(), both},
      {AppTextStyles::body(), both},
      {AppTextStyles::label(), arabic},
      {button, arabic},
  };
  for (const auto& [style, text] : samples) {
    // Measuring the text makes Qt load the fonts its characters need; the width itself is of no
    // use. A new style or script on these screens needs a sample above, or its cost returns to the
    // first panel.
    const QFontMetricsF metrics(style.font());
    (void)metrics.horizontalAdvance(text);
  }
}

AuthPanel::AuthPanel(const QString& title, const QString& subtitle, const QString& footer, QWidget* form,
                     QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("auth-panel"));
  setLayoutDirection(Qt::RightToLeft);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, AppColors::canvas);
  setPalette(palette);

  // The scroll area starts empty; event() gives it the page. With a resizable widget the page
  // follows the viewport's width and scrolls once its content is taller.
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->viewport()->setAutoFillBackground(false);
  // The panel is the page's parent until the handover, so a panel that is never polished still
  // deletes it. Hidden, the page cannot appear as a loose child beside the scroll area.
  auto* page = new QWidget(this);
  page->hide();
  page->setAutoFillBackground(false);
  auto* centring = new QVBoxLayout(page);
  centring->setContentsMargins(kEdge, kEdge, kEdge, kEdge);
  // This stretch and its twin at the end centre the column vertically; both shrink to nothing when
  // the content needs the full height.
  centring->addStretch(1);

  auto* column = new QWidget(page);
  column->setMaximumWidth(kColumnWidth);
  column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* columnLayout = new QVBoxLayout(column);
  columnLayout->setContentsMargins(0, 0, 0, 0);
  columnLayout->setSpacing(12);

  auto* card = new Card(column);
  auto* cardLayout = new QVBoxLayout(card);
  cardLayout->setContentsMargins(24, 24, 24, 24);
  cardLayout->setSpacing(8);
  auto* brand = new QHBoxLayout;
  brand->setSpacing(10);
  brand->addWidget(new OrvantaMark(36, card));
  auto* word = new AppText(QStringLiteral("Orvanta"), AppTextStyles::sectionTitle(), card);
  // The Latin brand word keeps its own direction inside the right-to-left panel.
  word->setTextDirection(AppText::Direction::leftToRight);
  brand->addWidget(word, 0, Qt::AlignVCenter);
  brand->addStretch(1);
  cardLayout->addLayout(brand);
  cardLayout->addSpacing(8);
  title_ = new AppText(title, AppTextStyles::pageTitle(), card);
  title_->setObjectName(QStringLiteral("auth-title"));
  title_->setHeading(true);
  title_->setMaxLines(0);
  cardLayout->addWidget(title_);
  subtitle_ = new AppText(subtitle, AppTextStyles::captionMuted(), card);
  subtitle_->setObjectName(QStringLiteral("auth-subtitle"));
  subtitle_->setMaxLines(0);
  cardLayout->addWidget(subtitle_);
  cardLayout->addSpacing(12);
  // The card takes over the form, so the caller must not delete it. The form comes from outside
  // and is only placed here.
  form->setParent(card);
  cardLayout->addWidget(form);
  columnLayout->addWidget(card);

  auto* footerText = new AppText(footer, AppTextStyles::captionMuted(), column);
  footerText->setObjectName(QStringLiteral("auth-footer"));
  footerText->setAlignment(Qt::AlignHCenter);
  footerText->setMaxLines(0);
  columnLayout->addWidget(footerText);

  // The column takes the width it is given, up to 420, whatever its content's width; the
  // spaces either side share what is left.
  auto* across = new QHBoxLayout;
  across->setContentsMargins(0, 0, 0, 0);
  across->addStretch(1);
  // The large factor lets the column win nearly all the width until its maximum stops it. In a 900
  // wide panel without a scroll bar, 852 remain between the edges, the column takes 420 and each
  // side gets 216; in a 400 wide panel the column takes almost all of the 352.
  across->addWidget(column, 1000);
  across->addStretch(1);
  centring->addLayout(across);
  centring->addStretch(1);
  pendingPage_ = page;

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll_);
}

bool AuthPanel::event(QEvent* event) {
  // The exchange clears the pointer in the same step, so the handover happens once and a later
  // polish event passes straight through. From then on the scroll area owns the page.
  if (event->type() == QEvent::Polish && pendingPage_ != nullptr) {
    scroll_->setWidget(std::exchange(pendingPage_, nullptr));
  }
  return QWidget::event(event);
}

void AuthPanel::setSubtitle(const QString& subtitle) { subtitle_->setText(subtitle); }

// Builds the banner hidden, with its retry button hidden too. Closing only runs onClose: the
// banner does not hide itself, so the owner has to clear the message, for example by calling
// showMessage with an empty text.
AuthErrorBanner::AuthErrorBanner(std::function<void()> onClose, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("auth-error-banner"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 10, 8, 10);
  row->setSpacing(8);
  row->addWidget(new AppIconView(AppIcons::errorOutline, 20, AppColors::danger, this), 0, Qt::AlignTop);
  message_ = new AppText(QString(), AppTextStyles::body().withColor(AppColors::danger), this);
  message_->setObjectName(QStringLiteral("auth-error-message"));
  message_->setMaxLines(0);
  // The message wraps to the banner's width; its height follows the wrapped text.
  QSizePolicy wrapping(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Without this flag the layout would use one fixed preferred height and ignore how many lines
  // the message takes at the current width.
  wrapping.setHeightForWidth(true);
  message_->setSizePolicy(wrapping);
  message_->setMinimumWidth(0);
  row->addWidget(message_, 1);
  retry_ = new AppIconButton(AppIcons::refresh, QStringLiteral("إعادة المحاولة"), this, 18);
  retry_->setObjectName(QStringLiteral("auth-error-retry"));
  retry_->setIconColor(AppColors::danger);
  retry_->hide();
  QObject::connect(retry_, &QAbstractButton::clicked, this, [this] {
    if (onRetry_) onRetry_();
  });
  row->addWidget(retry_, 0, Qt::AlignTop);
  auto* close = new AppIconButton(AppIcons::close, QStringLiteral("إغلاق"), this, 18);
  close->setObjectName(QStringLiteral("auth-error-close"));
  close->setIconColor(AppColors::danger);
  QObject::connect(close, &QAbstractButton::clicked, this, [onClose = std::move(onClose)] {
    if (onClose) onClose();
  });
  row->addWidget(close, 0, Qt::AlignTop);
  hide();
}

void AuthErrorBanner::showMessage(const QString& message, std::function<void()> onRetry) {
  message_->setText(message);
  // The stored action is replaced on each call, so a message without a retry also drops the one
  // left by an earlier message. The button's visibility is read from the member because the
  // parameter has been moved from.
  onRetry_ = std::move(onRetry);
  retry_->setVisible(static_cast<bool>(onRetry_));
  setVisible(!message.isEmpty());
}

// isHidden() reports the banner's own hidden state, so a message already set is returned even
// while the surrounding screen is not on display yet.
QString AuthErrorBanner::message() const { return isHidden() ? QString() : message_->text(); }

void AuthErrorBanner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(AppColors::withOpacity(AppColors::danger, 0.25), 1));
  painter.setBrush(AppColors::dangerTint);
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}

AuthButton::AuthButton(const QString& key, const QString& label, std::function<void()> onPressed, QWidget* parent)
    : QWidget(parent), label_(label), onPressed_(std::move(onPressed)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  button_ = new MainButton(label, this);
  button_->setObjectName(key);
  button_->setOnPressed([this] {
    // The busy check backs up the disabled state, so a press that still arrives cannot start the
    // action twice.
    if (!busy_ && onPressed_) onPressed_();
  });
  layout->addWidget(button_);
  // The ring sits in a layout on the button itself, which keeps it centred over the place of the
  // text at any width.
  auto* ringLayout = new QHBoxLayout(button_);
  ringLayout->setContentsMargins(0, 0, 0, 0);
  auto* ring = new WhiteRing(button_);
  ring->setObjectName(key + QStringLiteral("-progress"));
  ring->setSpinning(false);
  ringLayout->addWidget(ring, 0, Qt::AlignCenter);
  ring_ = ring;
}

// Switches the state, the enabled flag, the text and the ring together. The text is emptied while
// busy and restored from label_, so a text set directly on button() is lost after a busy phase.
// The cast holds because the constructor stores nothing but a WhiteRing in ring_.
void AuthButton::setBusy(bool busy) {
  busy_ = busy;
  button_->setEnabled(!busy);
  button_->setText(busy ? QString() : label_);
  static_cast<WhiteRing*>(ring_)->setSpinning(busy);
}

}  // namespace orvanta
