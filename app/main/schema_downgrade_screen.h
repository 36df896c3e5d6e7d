#pragma once

#include <QWidget>

namespace orvanta {

// The text the copy action puts on the clipboard: five lines, no line feed at the end.
QString schemaDowngradeSupportDetails(int storedVersion, int supportedVersion, const QString& appVersion);

// Shown instead of the application when the database file was written by a newer schema. It
// explains that nothing was changed, shows the versions, points to the newest version and closes
// the program. A dead end: the database stays closed and the registry empty while it shows.
class SchemaDowngradeBlockedScreen : public QWidget {
  Q_OBJECT

 public:
  SchemaDowngradeBlockedScreen(int storedVersion, int supportedVersion, QString appVersion, QWidget* parent = nullptr);

  [[nodiscard]] QString supportDetails() const;

 private:
  void copyDetails();

  int storedVersion_;
  int supportedVersion_;
  QString appVersion_;
};

}  // namespace orvanta
