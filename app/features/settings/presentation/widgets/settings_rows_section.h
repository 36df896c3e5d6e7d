#pragma once

#include <QFuture>
#include <QWidget>

#include <memory>

class QVBoxLayout;

namespace orvanta {

class SettingsCubit;

// Tells how a save of the settings ended, on the window of `anchor`: "تم حفظ الإعدادات بنجاح",
// the state holder's error, or the reason the save threw. Nothing once `anchor` is gone.
void reportSettingsSave(QWidget* anchor, const std::shared_ptr<SettingsCubit>& cubit, QFuture<bool> operation);

// A section of the settings page whose rows follow the settings state: refresh() drops its panel
// and builds it again from the state holder's state, so the page calls it on every state.
class SettingsRowsSection : public QWidget {
  Q_OBJECT

 public:
  void refresh();

 protected:
  SettingsRowsSection(std::shared_ptr<SettingsCubit> cubit, QWidget* parent);

  // The section's panel for the state now.
  [[nodiscard]] virtual QWidget* buildPanel() = 0;
  [[nodiscard]] SettingsCubit& cubit() const { return *cubit_; }
  void report(QFuture<bool> operation) { reportSettingsSave(this, cubit_, std::move(operation)); }

 private:
  std::shared_ptr<SettingsCubit> cubit_;
  QVBoxLayout* rows_;
};

}  // namespace orvanta
