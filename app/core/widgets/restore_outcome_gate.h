#pragma once

#include <QWidget>

namespace orvanta {

class AppDialog;
struct RestoreOutcome;

// Wraps the main content of a shell. After its first frame, unless it was taken away in the
// meantime, it takes the start-up restore outcome from the registered RestoreOutcomeInbox and, when
// there is one, tells it in a dialog that a click outside does not close. Only the first gate
// that gets that far finds an outcome.
class RestoreOutcomeGate : public QWidget {
  Q_OBJECT
 public:
  explicit RestoreOutcomeGate(QWidget* child, QWidget* parent = nullptr);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void announce();
  bool scheduled_ = false;
};

// The outcome dialog, open over `parent`'s window. Keys: "restore-outcome-dialog",
// "restore-outcome-ok", "restore-outcome-message", "restore-outcome-date", "restore-outcome-path".
AppDialog* showRestoreOutcomeDialog(QWidget* parent, const RestoreOutcome& outcome);

}  // namespace orvanta
