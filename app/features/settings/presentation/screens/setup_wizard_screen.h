#pragma once

#include "core/widgets/app_screen.h"

#include <memory>

class QScrollArea;
class QVBoxLayout;

namespace orvanta {

class AppButton;
class AppRouter;
class AppText;
class AppTextField;
class DenseListPanel;
class SetupProgressCubit;

// The page at "/setup-wizard": the venue's seven preparation steps read from its data, the venue
// name entered here, and each other step opening the screen where it is done; the progress is
// read again on return and when the application comes back to the foreground. Finish (every
// required step done) or skip clears the pending flag and goes to the dashboard.
class SetupWizardScreen : public AppScreen {
  Q_OBJECT

 public:
  SetupWizardScreen(AppRouter& router, std::shared_ptr<SetupProgressCubit> progress, QWidget* parent = nullptr);

  [[nodiscard]] SetupProgressCubit* progress() const { return progress_.get(); }

 private:
  void render() override;
  void openStep(int step);
  void saveName();
  void leaveWhenDismissed(QFuture<bool> answer);

  AppRouter& router_;
  std::shared_ptr<SetupProgressCubit> progress_;
  QScrollArea* scroll_ = nullptr;
  QWidget* stats_ = nullptr;
  QVBoxLayout* statsHost_ = nullptr;
  QWidget* errorLine_ = nullptr;
  AppText* errorText_ = nullptr;
  AppButton* retry_ = nullptr;
  DenseListPanel* required_ = nullptr;
  DenseListPanel* optional_ = nullptr;
  AppTextField* nameField_ = nullptr;
  AppButton* saveName_ = nullptr;
  AppButton* finish_ = nullptr;
  AppButton* skip_ = nullptr;
  bool nameFilled_ = false;
  int place_ = 0;  // where the owner scrolled the page to
  bool keepingPlace_ = false;
};

}  // namespace orvanta
