#pragma once

#include <QWidget>

#include <memory>
#include <optional>

class QVBoxLayout;

namespace orvanta {

class ActivitiesCubit;
struct Activity;

// The activities tab: the non-archived activities with add, rename and archive for an acting
// user; read-only without one.
class ActivitiesPanel : public QWidget {
  Q_OBJECT

 public:
  ActivitiesPanel(std::shared_ptr<ActivitiesCubit> cubit, std::optional<QString> actorUserId,
                  QWidget* parent = nullptr);

 private:
  void render();
  void showDialog(const std::optional<Activity>& activity);
  void archive(const Activity& activity);

  std::shared_ptr<ActivitiesCubit> cubit_;
  std::optional<QString> actorUserId_;
  QVBoxLayout* layout_;
  QWidget* content_ = nullptr;
};

}  // namespace orvanta
