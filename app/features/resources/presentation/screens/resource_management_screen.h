#pragma once

#include <QWidget>

#include <memory>
#include <optional>

class QVBoxLayout;

namespace orvanta {

class AppRouter;
class PageHeader;
class ResourcesCubit;
struct Resource;

// The administrator's list of the venue's resources, grouped by category, with status changes
// and deletion from each row's menu. The table is wide from 760 logical pixels on.
class ResourceManagementScreen : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWideWidth = 760;

  ResourceManagementScreen(AppRouter* router, std::shared_ptr<ResourcesCubit> cubit, QWidget* parent = nullptr);
  ~ResourceManagementScreen() override;

  [[nodiscard]] ResourcesCubit& cubit() const { return *cubit_; }
  [[nodiscard]] bool isWide() const { return wide_; }
  // Runs a row menu entry: "delete" or "status:" and a status name.
  void handleAction(const Resource& resource, const QString& actionKey);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void render();
  QWidget* buildTable();
  QWidget* buildRow(const Resource& resource);
  [[nodiscard]] std::optional<QString> actorId() const;

  AppRouter* router_;
  std::shared_ptr<ResourcesCubit> cubit_;
  PageHeader* header_;
  QWidget* body_ = nullptr;
  QVBoxLayout* layout_;
  bool wide_ = true;
};

}  // namespace orvanta
