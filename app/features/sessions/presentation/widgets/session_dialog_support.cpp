/*
 * Builds small pieces for dialogs: a margin-free column, an indeterminate progress bar, a rounded
 * panel and the spinner a button shows while it works. setButtonBusy() keeps no flag of its own;
 * the spinner, a direct child of the button found by its object name, is the record that the
 * button is busy.
 */
#include "features/sessions/presentation/widgets/session_dialog_support.h"

#include "core/widgets/app_button.h"

#include "core/theme/app_colors.h"

#include <QLayout>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace orvanta {

namespace {

class BusyRing : public QWidget {
 public:
  explicit BusyRing(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("button-busy-ring"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(18, 18);
    // The timer is a child of the ring, so deleting the ring also ends the animation. At 30
    // degrees every 80 ms, a full turn takes 12 steps, or 960 ms.
    auto* timer = new QTimer(this);
    timer->setInterval(80);
    connect(timer, &QTimer::timeout, this, [this] {
      angle_ = (angle_ + 30) % 360;
      update();
    });
    timer->start();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, so 270 * 16 draws three quarters of a circle
    // and leaves the gap that makes the turning visible.
    painter.drawArc(QRectF(2, 2, 14, 14), angle_ * 16, 270 * 16);
  }

 private:
  int angle_ = 90;
};

}  // namespace

QWidget* dialogColumn(int spacing) {
  auto* body = new QWidget;
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  return body;
}

QWidget* loadingBar(const QString& key, QWidget* parent) {
  auto* bar = new QProgressBar(parent);
  bar->setObjectName(key);
  bar->setRange(0, 0);
  bar->setTextVisible(false);
  bar->setFixedHeight(4);
  return bar;
}

PanelBox::PanelBox(QColor border, QColor fill, QWidget* parent, qreal borderWidth)
    : QWidget(parent), border_(std::move(border)), fill_(std::move(fill)), borderWidth_(borderWidth) {}

void PanelBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(border_, borderWidth_));
  painter.setBrush(isEnabled() ? fill_ : AppColors::surfaceMuted);
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

void setButtonBusy(AppButton* button, bool busy, const QString& label) {
  auto* ring = button->findChild<BusyRing*>(QStringLiteral("button-busy-ring"), Qt::FindDirectChildrenOnly);
  if (!busy) {
    // Without a ring this deletes null, which does nothing, so clearing a button that was not busy
    // only sets its label.
    delete ring;
    button->setText(label);
    return;
  }
  // Keep the button's width while its label is away.
  button->setMinimumWidth(button->sizeHint().width());
  button->setText(QString());
  if (!ring) ring = new BusyRing(button);
  ring->move((button->width() - ring->width()) / 2, (button->height() - ring->height()) / 2);
  ring->show();
}

}  // namespace orvanta
