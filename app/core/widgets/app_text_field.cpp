#include "core/widgets/app_text_field.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace orvanta {

class AppTextField::Box : public QWidget {
 public:
  explicit Box(AppTextField* owner) : QWidget(owner), owner_(owner) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const ControlState state{owner_->isEnabled(), false, false, owner_->edit_->hasFocus()};
    ControlColors c = AppTheme::inputColors(state, !owner_->error_.isEmpty());
    if (!owner_->isEnabled()) c.background = AppColors::canvas;
    AppTheme::paintFrame(painter, QRectF(rect()), 6, c);
  }

 private:
  AppTextField* owner_;
};

AppTextField::AppTextField(const QString& key, const QString& label, QWidget* parent) : QWidget(parent) {
  setObjectName(key + QStringLiteral("-field"));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  label_ = new AppText(label, AppTextStyles::label(), this);
  label_->setVisible(!label.isEmpty());
  column->addWidget(label_);

  box_ = new Box(this);
  boxLayout_ = new QHBoxLayout(box_);
  boxLayout_->setContentsMargins(10, 0, 10, 0);
  boxLayout_->setSpacing(6);
  edit_ = new QLineEdit(box_);
  edit_->setObjectName(key);
  edit_->setFrame(false);
  edit_->setAccessibleName(label);
  edit_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0;"
                                      " selection-background-color: rgba(36,86,194,0.25); selection-color: #17171A; }"));
  edit_->setFont(AppTextStyles::body().font());
  edit_->installEventFilter(this);
  box_->setFixedHeight(38);
  boxLayout_->addWidget(edit_, 1);
  suffix_ = new AppText(QString(), AppTextStyles::body().withColor(AppColors::textSecondary), box_);
  suffix_->setVisible(false);
  boxLayout_->addWidget(suffix_);
  column->addWidget(box_);

  note_ = new AppText(QString(), AppTextStyles::captionMuted(), this);
  note_->setMaxLines(2);
  note_->setVisible(false);
  column->addWidget(note_);

  connect(edit_, &QLineEdit::textEdited, this, &AppTextField::textEdited);
  connect(edit_, &QLineEdit::returnPressed, this, &AppTextField::submitted);
  setFocusProxy(edit_);
}

void AppTextField::setText(const QString& text) {
  if (edit_->text() != text) edit_->setText(text);
}

void AppTextField::setSuffix(const QString& suffix) {
  suffix_->setText(suffix);
  suffix_->setVisible(!suffix.isEmpty());
}

void AppTextField::setHelperText(const QString& help) {
  helper_ = help;
  refreshNote();
}

void AppTextField::setErrorText(const QString& error) {
  if (error_ == error) return;
  error_ = error;
  refreshNote();
  box_->update();
}

QString AppTextField::errorText() const { return error_; }
QString AppTextField::helperText() const { return helper_; }
QString AppTextField::labelText() const { return label_->text(); }

void AppTextField::setLabelText(const QString& label) {
  label_->setText(label);
  label_->setVisible(!label.isEmpty());
  edit_->setAccessibleName(label);
}

void AppTextField::refreshNote() {
  if (!error_.isEmpty()) {
    note_->setStyle(AppTextStyles::captionMuted().withColor(AppColors::danger));
    note_->setText(error_);
  } else {
    note_->setStyle(AppTextStyles::captionMuted());
    note_->setText(helper_);
  }
  note_->setVisible(!note_->text().isEmpty());
}

void AppTextField::setKeyboard(Keyboard keyboard) {
  switch (keyboard) {
    case Keyboard::decimal:
      edit_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
      break;
    case Keyboard::phone:
      edit_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
      break;
    case Keyboard::multiline:
    case Keyboard::text:
      edit_->setInputMethodHints(Qt::ImhNone);
      break;
  }
}

void AppTextField::setObscured(bool obscured) {
  edit_->setEchoMode(obscured ? QLineEdit::Password : QLineEdit::Normal);
  edit_->setInputMethodHints(obscured ? Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText
                                      : Qt::ImhNone);
}

void AppTextField::addTrailing(QWidget* widget) {
  widget->setParent(box_);
  boxLayout_->addWidget(widget);
}

void AppTextField::addLeading(QWidget* widget) {
  widget->setParent(box_);
  boxLayout_->insertWidget(0, widget);
}

bool AppTextField::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edit_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) box_->update();
  return QWidget::eventFilter(watched, event);
}

void AppTextField::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) box_->update();
  QWidget::changeEvent(event);
}

}  // namespace orvanta
