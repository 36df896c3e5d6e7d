#pragma once

#include <QFuture>
#include <QString>
#include <QWidget>

#include <functional>

namespace orvanta {

class AppButton;

// The support contact, a mail to support, and the redacted diagnostics copied to the clipboard.
class SupportSection : public QWidget {
  Q_OBJECT

 public:
  static const QString kSupportEmail;
  static const QString kSupportPhone;

  // Collects the diagnostics report for a locale's language tag.
  using CollectReport = std::function<QFuture<QString>(const QString& localeTag)>;

  explicit SupportSection(CollectReport collectReport, QWidget* parent = nullptr);

  [[nodiscard]] bool isCopying() const { return copying_; }

 private:
  void copyDiagnostics();
  void openSupportEmail();
  void setCopying(bool copying);

  CollectReport collectReport_;
  AppButton* copy_ = nullptr;
  bool copying_ = false;
};

}  // namespace orvanta
