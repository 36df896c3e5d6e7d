#pragma once

#include "core/widgets/app_screen.h"
#include "features/settings/presentation/widgets/about_support_sections.h"
#include "features/settings/presentation/widgets/backup_section.h"

#include <QPointer>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class QScrollArea;
class QVBoxLayout;

namespace orvanta {

class AppRouter;
class BackupCubit;
class SettingsCubit;
class SetupProgressCubit;

// The page at "/settings": the business settings in named sections, beside a rail of the
// sections from 1000 wide on, else one under another in one scrolling column. Each control runs
// one operation of the settings state holder or opens another screen. "?section=printing" or
// "?section=backup" opens that section once the settings are loaded. The heavy sections (backup,
// loyalty, support, about) are built once and kept, so they keep their state across redraws and
// layout changes. The retail edition has no resources section (every screen it leads to is a
// venue screen), and names the shop in its general section, since it has no setup wizard.
class SettingsScreen : public AppScreen {
  Q_OBJECT

 public:
  enum class Section { backup, pricing, loyalty, resources, printing, owner, general, support, about };

  struct Inputs {
    std::optional<QString> section;  // the "section" query parameter
    std::shared_ptr<BackupCubit> backupCubit;
    std::shared_ptr<SetupProgressCubit> setupProgress;
    SupportSection::CollectReport collectReport;
    BackupSection::Picker pickBackupFile;
    BackupSection::Picker pickDirectory;
  };

  static constexpr int kRailLayoutWidth = 1000;

  SettingsScreen(AppRouter& router, std::shared_ptr<SettingsCubit> cubit, Inputs inputs, QWidget* parent = nullptr);

  [[nodiscard]] static QString sectionLabel(Section section);
  [[nodiscard]] static QString sectionKey(Section section);
  [[nodiscard]] const std::vector<Section>& visibleSections() const { return visible_; }
  [[nodiscard]] Section selected() const { return selected_; }
  [[nodiscard]] bool isRailLayout() const { return layout_ == Layout::rail; }
  [[nodiscard]] SettingsCubit* cubit() const { return cubit_.get(); }
  // The first load has answered (and the section of the query, if any, is open).
  [[nodiscard]] bool hasLoaded() const { return loaded_; }

  // Selects `section` and, after the next frame, scrolls its block into view.
  void openSection(Section section);

 private:
  enum class Layout { none, loading, rail, column };

  void render() override;
  void buildBlocks();
  void placeBlocks(Layout layout);
  void showSelected();
  void refreshPanels();
  [[nodiscard]] QWidget* pricingRows();
  [[nodiscard]] QWidget* resourcesRows();
  [[nodiscard]] QWidget* printingRows();
  [[nodiscard]] QWidget* generalRows();
  void editTaxRate();
  void editPrinterName();
  void editBusinessName();
  [[nodiscard]] bool isRetail() const;
  void report(QFuture<bool> operation);
  void push(const QString& route);

  AppRouter& router_;
  std::shared_ptr<SettingsCubit> cubit_;
  Inputs inputs_;
  std::optional<QString> userId_;
  std::vector<Section> visible_;
  Section selected_ = Section::backup;
  Layout layout_ = Layout::none;
  bool loaded_ = false;

  // Kept between layouts: each block, and the host of each section's rows.
  QWidget* keeper_ = nullptr;
  std::map<Section, QWidget*> blocks_;
  std::map<Section, QVBoxLayout*> rowHosts_;
  std::map<Section, QWidget*> rails_;
  QPointer<BackupSection> backup_;
  QPointer<AboutSection> about_;
  QPointer<QScrollArea> scroll_;
};

}  // namespace orvanta
