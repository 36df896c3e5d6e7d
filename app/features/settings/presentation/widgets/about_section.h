#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class QVBoxLayout;

namespace orvanta {

class AppRouter;
class AppText;
class SetupProgressCubit;

// The last block of the settings page: the application's and the database's versions, what is
// new, and the venue's setup checklist, whose rows lead to the screen of each step. The checklist
// is read again when the section is built, when the page asks (after every settings state), when
// the application comes back to the foreground and after the setup wizard closes. In the retail
// edition the checklist holds only the steps a shop has (no resources, pricing options or
// session practice), the name row leads to the general section, and nothing offers the wizard
// or speaks of sessions, activities or play packages.
class AboutSection : public QWidget {
  Q_OBJECT

 public:
  struct Inputs {
    int databaseVersion = 0;
    bool canOpenWizard = false;
    bool retail = false;
    std::function<void()> onSettingsChanged;
    std::function<void()> onOpenPrinting;
    std::function<void()> onOpenBackup;
    std::function<void()> onOpenGeneral;  // the retail name row
  };

  AboutSection(AppRouter& router, std::shared_ptr<SetupProgressCubit> progress, Inputs inputs,
               QWidget* parent = nullptr);
  ~AboutSection() override;

  // Reads the checklist again; dropped while a read runs.
  void refreshProgress();
  // Reads it again after a change of its data: once the read that runs now (which may have
  // started before the change was written) has answered.
  void refreshAfterChange();
  [[nodiscard]] SetupProgressCubit* progress() const { return progress_.get(); }

 private:
  void renderProgress();
  void openWizard();
  void go(const QString& route);

  AppRouter& router_;
  std::shared_ptr<SetupProgressCubit> progress_;
  Inputs inputs_;
  AppText* version_ = nullptr;
  QWidget* progressPart_ = nullptr;
  QVBoxLayout* progressLayout_ = nullptr;
  bool readAgain_ = false;
};

}  // namespace orvanta
