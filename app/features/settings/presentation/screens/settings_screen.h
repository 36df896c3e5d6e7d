#pragma once

#include "core/widgets/app_screen.h"
#include "features/settings/presentation/widgets/backup_section.h"
#include "features/settings/presentation/widgets/support_section.h"

#include <QPointer>

#include <map>
#include <set>
#include <memory>
#include <optional>
#include <vector>

class QScrollArea;
class QVBoxLayout;

namespace orvanta {

class AboutSection;
class AppRouter;
class BackupCubit;
class SettingsCubit;
class SettingsRowsSection;
class SetupProgressCubit;

// The page at "/settings": the business settings in named sections, beside a rail of the
// sections from 1000 wide on, else one under another in one scrolling column. The page composes
// the section widgets; each control of theirs runs one operation of the settings state holder or
// opens another screen. "?section=printing" or "?section=backup" opens that section once the
// settings are loaded. Every section is built once and kept, so it keeps its state across
// redraws and layout changes; the rows of the pricing, resources, printing and general sections
// are built again from each settings state. The retail edition has no resources section (every
// screen it leads to is a venue screen), and names the shop in its general section, since it has
// no setup wizard.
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
  // Puts the section's body under its heading the first time the block stands in the page.
  void fillBlock(Section section);
  [[nodiscard]] QWidget* sectionWidget(Section section, QWidget* block);
  [[nodiscard]] QWidget* backupSection();
  [[nodiscard]] QWidget* aboutSection(QWidget* block);
  void placeBlocks(Layout layout);
  void showSelected();
  [[nodiscard]] bool isRetail() const;

  AppRouter& router_;
  std::shared_ptr<SettingsCubit> cubit_;
  Inputs inputs_;
  std::optional<QString> userId_;
  std::vector<Section> visible_;
  Section selected_ = Section::backup;
  Layout layout_ = Layout::none;
  bool loaded_ = false;

  // Kept between layouts: each block, and the sections whose rows follow the state.
  QWidget* keeper_ = nullptr;
  std::map<Section, QWidget*> blocks_;
  std::set<Section> filled_;
  std::vector<SettingsRowsSection*> rowSections_;
  std::map<Section, QWidget*> rails_;
  QPointer<BackupSection> backup_;
  QPointer<AboutSection> about_;
  QPointer<QScrollArea> scroll_;
  // The column of the shown page's blocks (inside scroll_), before its closing stretch.
  QPointer<QVBoxLayout> contentColumn_;
};

}  // namespace orvanta
