#pragma once

#include <QLineEdit>
#include <QWidget>

class QHBoxLayout;
class QPlainTextEdit;

namespace orvanta {

class AppText;

// A dense input in the theme: the label above at the start edge, a white box with a hairline
// border (accent when focused, danger with an error), an optional suffix inside the box, and a
// help or error line under it. The line edit carries the field's key as its object name, so
// tests type into findChild<QLineEdit*>(key).
class AppTextField : public QWidget {
  Q_OBJECT

 public:
  // number (whole numbers), decimal and phone fields are typed and read left to right ("-1" keeps
  // its minus in front) at the field's start.
  enum class Keyboard { text, number, decimal, phone, multiline };

  AppTextField(const QString& key, const QString& label, QWidget* parent = nullptr);

  [[nodiscard]] QLineEdit* lineEdit() const { return edit_; }
  [[nodiscard]] QString text() const { return edit_->text(); }
  void setText(const QString& text);
  void setSuffix(const QString& suffix);
  void setHelperText(const QString& help);
  void setErrorText(const QString& error);  // empty: no error
  // A refusal of what the field holds now (an amount past the entry limit): shown instead of the
  // error while set, and kept by setErrorText, so a form that clears its errors on each edit
  // cannot hide it. Its owner clears it. Empty: none.
  void setRefusal(const QString& refusal);
  [[nodiscard]] QString refusal() const { return refusal_; }
  // The error line shown under the box: the refusal, else the error.
  [[nodiscard]] QString errorText() const;
  [[nodiscard]] QString helperText() const;
  [[nodiscard]] QString labelText() const;
  void setLabelText(const QString& label);
  void setKeyboard(Keyboard keyboard);
  void setObscured(bool obscured);
  // Adds a control inside the box at its end (an icon button, for instance).
  void addTrailing(QWidget* widget);
  // Adds a control inside the box at its start (a search icon).
  void addLeading(QWidget* widget);
  // Whether Enter in the box is this field's own: someone listens to submitted (a search, the
  // next field). Otherwise a dialog it stands in takes Enter as its confirmation.
  [[nodiscard]] bool handlesEnter() const;

 signals:
  void textEdited(const QString& text);
  void submitted();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  class Box;
  Box* box_;
  QHBoxLayout* boxLayout_;
  QLineEdit* edit_;
  AppText* label_;
  AppText* suffix_;
  AppText* note_;
  QString helper_;
  QString error_;
  QString refusal_;
  QString shownError_;  // refusal_, else error_: what the box and the note show
  void refreshNote();
};

// A text input of several lines in the same frame as AppTextField: the label above, a box as high
// as `lines` lines (longer text wraps and scrolls inside it; Enter starts a new line), and the help
// or error line under it. The text edit carries the field's key as its object name.
class AppTextArea : public QWidget {
  Q_OBJECT

 public:
  AppTextArea(const QString& key, const QString& label, int lines, QWidget* parent = nullptr);

  [[nodiscard]] QPlainTextEdit* textEdit() const { return edit_; }
  [[nodiscard]] QString text() const;
  void setText(const QString& text);
  void setHelperText(const QString& help);
  void setErrorText(const QString& error);  // empty: no error
  [[nodiscard]] QString errorText() const { return error_; }

 signals:
  void textEdited(const QString& text);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QWidget* box_;
  QPlainTextEdit* edit_;
  AppText* label_;
  AppText* note_;
  QString helper_;
  QString error_;
};

}  // namespace orvanta
