/*
 * Builds the single-line and multi-line input fields as a column of label, framed box and note
 * line, sharing the helpers that create the column, the note and the painted frame. The Qt editor
 * inside the box keeps the typed text, while the field keeps the help and error strings. Each
 * frame reads its field's error string through a reference at paint time, so code that changes
 * that string also calls update() on the box. Focus changes reach the frame through an event
 * filter on the editor, and enabled and direction changes through changeEvent.
 */
#include "core/widgets/app_text_field.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/field_editor_style.h"
#include "core/widgets/app_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMetaMethod>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>

namespace orvanta {

// Outside the anonymous namespace: AppTextField::Box derives from it.
namespace text_field_parts {

// The white box around an input: hairline border, accent while `editor` has focus, danger with
// an error, muted when the field is disabled.
class FieldBox : public QWidget {
 public:
  // `error` is kept as a reference, so it must be a string that lives in the field, not a
  // temporary. A later change to it shows at the next paint without being passed in again.
  FieldBox(QWidget* field, const QString& error, QWidget* parent) : QWidget(parent), field_(field), error_(error) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  void setEditor(QWidget* editor) { editor_ = editor; }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // The box itself doesn't hold focus, so the editor is asked. Until setEditor is called the
    // frame paints as unfocused.
    const ControlState state{field_->isEnabled(), false, false, editor_ != nullptr && editor_->hasFocus()};
    ControlColors c = AppTheme::inputColors(state, !error_.isEmpty());
    // Replaces just the background; the other colours stay as inputColors chose them, error
    // included.
    if (!field_->isEnabled()) c.background = AppColors::canvas;
    AppTheme::paintFrame(painter, QRectF(rect()), 6, c);
  }

 private:
  QWidget* field_;
  const QString& error_;
  QWidget* editor_ = nullptr;
};

}  // namespace text_field_parts

namespace {

// The line under a field: the error in red when there is one, else the help text, hidden when
// both are empty.
void showNote(AppText* note, const QString& error, const QString& helper) {
  // An error hides the help text but doesn't discard it: calling again with an empty error brings
  // the help back in the muted style.
  if (!error.isEmpty()) {
    note->setStyle(AppTextStyles::captionMuted().withColor(AppColors::danger));
    note->setText(error);
  } else {
    note->setStyle(AppTextStyles::captionMuted());
    note->setText(helper);
  }
  note->setVisible(!note->text().isEmpty());
}

// The field's column: its key, the label above (hidden when empty), then what the caller adds.
QVBoxLayout* fieldColumn(QWidget* field, const QString& key, const QString& label, AppText** labelOut) {
  // With key "amount" the field is named "amount-field", leaving plain "amount" for the editor
  // inside, so a lookup by name can tell them apart.
  field->setObjectName(key + QStringLiteral("-field"));
  field->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  auto* column = new QVBoxLayout(field);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  *labelOut = new AppText(label, AppTextStyles::label(), field);
  (*labelOut)->setVisible(!label.isEmpty());
  column->addWidget(*labelOut);
  return column;
}

AppText* noteLine(QWidget* parent) {
  auto* note = new AppText(QString(), AppTextStyles::captionMuted(), parent);
  note->setMaxLines(2);
  // Hidden explicitly, since a child is otherwise shown along with its parent. The layout skips a
  // hidden note, so it takes no height until showNote has text for it.
  note->setVisible(false);
  return note;
}

// A decimal or phone field's line edit: left to right, at the field's start.
constexpr const char* kFiguresProperty = "orvantaFigures";
// An edit on which the property was never set yields an invalid QVariant, which reads as false, so
// a new field counts as plain text.
bool isFigureEdit(const QLineEdit* edit) { return edit->property(kFiguresProperty).toBool(); }
void alignFigureEdit(QLineEdit* edit, Qt::LayoutDirection fieldDirection) {
  // AlignAbsolute stops Qt from mirroring left and right, because the side has already been chosen
  // from the field's direction. In a right-to-left field "+20" stands at the right edge but still
  // reads with its plus first.
  edit->setAlignment(Qt::AlignAbsolute | Qt::AlignVCenter |
                     (fieldDirection == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft));
}

}  // namespace

class AppTextField::Box : public text_field_parts::FieldBox {
 public:
  // Binds the box to shownError_ rather than error_, so a refusal turns the frame to its error
  // colours too.
  explicit Box(AppTextField* owner) : FieldBox(owner, owner->shownError_, owner) {}
};

AppTextField::AppTextField(const QString& key, const QString& label, QWidget* parent) : QWidget(parent) {
  QVBoxLayout* column = fieldColumn(this, key, label, &label_);

  box_ = new Box(this);
  boxLayout_ = new QHBoxLayout(box_);
  boxLayout_->setContentsMargins(10, 0, 10, 0);
  boxLayout_->setSpacing(6);
  edit_ = new QLineEdit(box_);
  edit_->setObjectName(key);
  edit_->setFrame(false);
  edit_->setAccessibleName(label);
  edit_->setProperty(kFieldEditorProperty, true);
  edit_->setFont(AppTextStyles::body().font());
  edit_->installEventFilter(this);
  box_->setEditor(edit_);
  box_->setFixedHeight(38);
  boxLayout_->addWidget(edit_, 1);
  suffix_ = new AppText(QString(), AppTextStyles::body().withColor(AppColors::textSecondary), box_);
  suffix_->setVisible(false);
  boxLayout_->addWidget(suffix_);
  column->addWidget(box_);

  note_ = noteLine(this);
  column->addWidget(note_);

  // QLineEdit emits textEdited for user edits but not for setText, so filling the field from code
  // doesn't reach listeners of this signal.
  connect(edit_, &QLineEdit::textEdited, this, &AppTextField::textEdited);
  connect(edit_, &QLineEdit::returnPressed, this, &AppTextField::submitted);
  setFocusProxy(edit_);
}

void AppTextField::setText(const QString& text) {
  // Setting equal text would still move the cursor to the end and clear the undo history, which
  // would disturb someone typing while a form writes the same value back.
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
}

void AppTextField::setRefusal(const QString& refusal) {
  if (refusal_ == refusal) return;
  refusal_ = refusal;
  refreshNote();
}

QString AppTextField::errorText() const { return shownError_; }
QString AppTextField::helperText() const { return helper_; }
QString AppTextField::labelText() const { return label_->text(); }

void AppTextField::setLabelText(const QString& label) {
  label_->setText(label);
  label_->setVisible(!label.isEmpty());
  // The label is a separate widget, so the editor's accessible name has to be updated along with
  // it.
  edit_->setAccessibleName(label);
}

void AppTextField::refreshNote() {
  // With error "Required" and refusal "Too large" the note shows "Too large". Clearing the error
  // leaves that in place, and clearing the refusal brings back whatever error_ then holds.
  // shownError_ must be set before the repaint, as the box reads it.
  shownError_ = refusal_.isEmpty() ? error_ : refusal_;
  showNote(note_, shownError_, helper_);
  box_->update();
}

void AppTextField::setKeyboard(Keyboard keyboard) {
  // Amounts and phone numbers are typed and read left to right ("-1", "+20"), standing at the
  // field's start like any other text.
  const bool wasFigures = isFigureEdit(edit_);
  const bool figures = keyboard == Keyboard::number || keyboard == Keyboard::decimal || keyboard == Keyboard::phone;
  edit_->setProperty(kFiguresProperty, figures);
  if (figures) {
    edit_->setLayoutDirection(Qt::LeftToRight);
    alignFigureEdit(edit_, layoutDirection());
  } else if (wasFigures) {
    // Runs just when the edit leaves the figure form, so switching between text kinds leaves its
    // alignment alone. The direction set here is explicit, and Qt no longer passes the parent's
    // direction down to such a widget; changeEvent does that instead.
    edit_->setLayoutDirection(layoutDirection());
    edit_->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
  }
  // These hints guide an input method such as an on-screen keyboard. No validator is installed
  // here, so they don't check the text itself.
  switch (keyboard) {
    case Keyboard::number:
      edit_->setInputMethodHints(Qt::ImhDigitsOnly);
      break;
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

bool AppTextField::handlesEnter() const {
  // Looks at connections to this field's own signal. The constructor's link from returnPressed to
  // submitted is a connection on the line edit, so it doesn't count as a listener.
  static const QMetaMethod submittedSignal = QMetaMethod::fromSignal(&AppTextField::submitted);
  return isSignalConnected(submittedSignal);
}

void AppTextField::setObscured(bool obscured) {
  edit_->setEchoMode(obscured ? QLineEdit::Password : QLineEdit::Normal);
  // Replaces the whole set of hints, as setKeyboard does, so whichever of the two is called last
  // decides them.
  edit_->setInputMethodHints(obscured ? Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText
                                      : Qt::ImhNone);
}

void AppTextField::addTrailing(QWidget* widget) {
  widget->setParent(box_);
  // Appended after the suffix, so several controls stand in the order they were added. The box
  // becomes the widget's parent and deletes it.
  boxLayout_->addWidget(widget);
}

void AppTextField::addLeading(QWidget* widget) {
  widget->setParent(box_);
  // Inserted at index 0, so the control added last stands nearest the start edge.
  boxLayout_->insertWidget(0, widget);
}

bool AppTextField::eventFilter(QObject* watched, QEvent* event) {
  // Focus moves on the editor, which would repaint itself but not the frame around it. The event
  // is only observed and still reaches the editor.
  if (watched == edit_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) box_->update();
  return QWidget::eventFilter(watched, event);
}

void AppTextField::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) box_->update();
  if (event->type() == QEvent::LayoutDirectionChange) {
    // A figure edit stays left to right and just changes sides. The other branch serves an edit
    // that setKeyboard gave an explicit direction; one without it inherits the new direction from
    // Qt.
    if (isFigureEdit(edit_)) alignFigureEdit(edit_, layoutDirection());
    else if (edit_->testAttribute(Qt::WA_SetLayoutDirection)) edit_->setLayoutDirection(layoutDirection());
  }
  QWidget::changeEvent(event);
}

AppTextArea::AppTextArea(const QString& key, const QString& label, int lines, QWidget* parent) : QWidget(parent) {
  QVBoxLayout* column = fieldColumn(this, key, label, &label_);

  auto* box = new text_field_parts::FieldBox(this, error_, this);
  box_ = box;
  auto* boxLayout = new QHBoxLayout(box_);
  boxLayout->setContentsMargins(6, 4, 6, 4);
  edit_ = new QPlainTextEdit(box_);
  edit_->setObjectName(key);
  edit_->setFrameShape(QFrame::NoFrame);
  edit_->setAccessibleName(label);
  edit_->setStyleSheet(QStringLiteral("QPlainTextEdit { %1 }").arg(fieldEditorDeclarations()));
  edit_->setFont(AppTextStyles::body().font());
  edit_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  edit_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Tab moves to the next field instead of inserting a tab character.
  edit_->setTabChangesFocus(true);
  edit_->document()->setDocumentMargin(4);
  edit_->installEventFilter(this);
  box->setEditor(edit_);
  const int lineHeight = QFontMetrics(edit_->font()).lineSpacing();
  // Adds the layout's top and bottom margins (4 each), the document's (4 each) and 4 spare pixels
  // to the text lines. Three lines of 20 pixels give 60 + 8 + 8 + 4 = 80. A count of zero or less
  // is treated as one line. The font must be set before it is measured.
  box_->setFixedHeight(std::max(1, lines) * lineHeight + 2 * 4 + 2 * 4 + 4);
  boxLayout->addWidget(edit_, 1);
  column->addWidget(box_);

  note_ = noteLine(this);
  column->addWidget(note_);

  // QPlainTextEdit emits textChanged for changes made by code as well, so here setText with a
  // different value also emits textEdited.
  connect(edit_, &QPlainTextEdit::textChanged, this, [this] { emit textEdited(text()); });
  setFocusProxy(edit_);
}

QString AppTextArea::text() const { return edit_->toPlainText(); }

void AppTextArea::setText(const QString& text) {
  // The comparison keeps the cursor and undo history when nothing differs, and ends the loop when
  // a textEdited listener writes the same text back.
  if (edit_->toPlainText() != text) edit_->setPlainText(text);
}

void AppTextArea::setHelperText(const QString& help) {
  helper_ = help;
  showNote(note_, error_, helper_);
}

void AppTextArea::setErrorText(const QString& error) {
  if (error_ == error) return;
  error_ = error;
  showNote(note_, error_, helper_);
  // The note and the frame are separate widgets: showNote updates the first, and this repaints the
  // second from the new error_.
  box_->update();
}

bool AppTextArea::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edit_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) box_->update();
  return QWidget::eventFilter(watched, event);
}

void AppTextArea::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) box_->update();
  QWidget::changeEvent(event);
}

}  // namespace orvanta
