#pragma once

#include "core/widgets/app_dialog.h"
#include "features/customers/domain/entities/loyalty.h"

#include <QFuture>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;

namespace orvanta {

class AppButton;
class AppText;
class AppTextArea;
class AppTextField;
class LoyaltyCubit;

// What the adjust dialog hands to its submit function.
struct LoyaltyAdjustmentRequest {
  int64_t points = 0;  // signed
  QString reason;      // trimmed
  QString requestId;
};

// "الرصيد والولاء" on a customer's profile: the balance strip and, with `showHistory`, the newest
// 20 entries with the balance just after each. Redrawn on every state of the holder it is given.
class LoyaltyProfilePanel : public QWidget {
  Q_OBJECT

 public:
  LoyaltyProfilePanel(std::shared_ptr<LoyaltyCubit> cubit, bool showHistory, std::function<void()> onRetry,
                      QWidget* parent = nullptr);

 private:
  void render();

  std::shared_ptr<LoyaltyCubit> cubit_;
  bool showHistory_;
  std::function<void()> onRetry_;
};

// The label of a loyalty entry kind; an unknown kind as it stands.
[[nodiscard]] QString loyaltyKindLabel(const QString& kind);

// "تعديل نقاط الولاء": signed points and a required reason. One request id for the dialog's life,
// made at the first save, so a retry after a failure cannot adjust twice. Closes with true.
class LoyaltyAdjustDialog : public AppDialog {
  Q_OBJECT

 public:
  // Answers none on success, else the text to show.
  using Submit = std::function<QFuture<std::optional<QString>>(const LoyaltyAdjustmentRequest&)>;

  explicit LoyaltyAdjustDialog(Submit onSubmit, QWidget* parent = nullptr);

  [[nodiscard]] AppTextField* pointsField() const { return points_; }
  [[nodiscard]] AppTextArea* reasonField() const { return reason_; }
  [[nodiscard]] bool isSaving() const { return saving_; }
  void save();

 private:
  void setSaving(bool saving);

  Submit onSubmit_;
  QString requestId_;
  AppTextField* points_;
  AppTextArea* reason_;
  AppButton* save_;
  AppButton* cancel_;
  bool saving_ = false;
};

// "إعدادات الولاء": the switch and the three rates. Closes with true after a save.
class LoyaltySettingsDialog : public AppDialog {
  Q_OBJECT

 public:
  using Save = std::function<QFuture<std::optional<QString>>(const LoyaltySettings&)>;

  LoyaltySettingsDialog(const LoyaltySettings& settings, Save onSave, QWidget* parent = nullptr);

  [[nodiscard]] QCheckBox* enabledSwitch() const { return enabled_; }
  [[nodiscard]] AppTextField* pointsField() const { return points_; }
  [[nodiscard]] AppTextField* unitField() const { return unit_; }
  [[nodiscard]] AppTextField* pointValueField() const { return pointValue_; }
  [[nodiscard]] bool isSaving() const { return saving_; }
  void save();

 private:
  void setSaving(bool saving);

  Save onSave_;
  QCheckBox* enabled_;
  AppTextField* points_;
  AppTextField* unit_;
  AppTextField* pointValue_;
  AppButton* save_;
  AppButton* cancel_;
  bool saving_ = false;
};

// The loyalty part of the settings screen: the programme's state and rates and
// "تعديل إعدادات الولاء". Owns its state holder, new from the customers' widget sources.
class LoyaltySettingsSection : public QWidget {
  Q_OBJECT

 public:
  explicit LoyaltySettingsSection(QString actorId, QWidget* parent = nullptr);
  ~LoyaltySettingsSection() override;

  [[nodiscard]] LoyaltyCubit* cubit() const { return cubit_.get(); }
  void openSettings();

 private:
  void render();

  QString actorId_;
  std::shared_ptr<LoyaltyCubit> cubit_;
};

}  // namespace orvanta
