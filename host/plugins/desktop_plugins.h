#pragma once

#include "core/platform/platform_channels.h"

#include <QPointer>
#include <QWidget>

#include <chrono>


namespace orvanta {

// The desktop build registers no link scheme: nothing ever opens it with a link.
class AppLinksPlugin : public AppLinksChannel {
 public:
  [[nodiscard]] std::optional<QUrl> initialLink() override { return std::nullopt; }
};

class DeviceInfoPlugin : public DeviceInfoChannel {
 public:
  [[nodiscard]] DeviceInfo deviceInfo() override;
};

// Qt's file dialogs, modal over the program's window, or over its top-most open dialog.
class FileSelectionPlugin : public FileSelectionChannel {
 public:
  explicit FileSelectionPlugin(QWidget* window) : window_(window) {}

  [[nodiscard]] QFuture<std::optional<QString>> pickDirectory(const QString& title,
                                                              const QString& initialDirectory) override;
  [[nodiscard]] QFuture<std::optional<QString>> pickFile(const QString& title, const QString& typeLabel,
                                                         const QStringList& extensions, const QString& initialDirectory,
                                                         const QString& acceptLabel = QString()) override;
  // "label (*.a *.b)"; the patterns alone without a label; empty without extensions.
  [[nodiscard]] static QString typeFilter(const QString& typeLabel, const QStringList& extensions);

 private:
  QPointer<QWidget> window_;
};

// This computer has no camera scanner the program can drive; hand scanners type as keyboards.
class BarcodeScannerPlugin : public BarcodeScannerChannel {
 public:
  [[nodiscard]] bool isAvailable() override { return false; }
  [[nodiscard]] QFuture<BarcodeScan> scan() override {
    return QtFuture::makeReadyFuture(BarcodeScan{BarcodeScan::Status::unavailable, {}});
  }
};

// The version and build number this program was built with.
class PackageInfoPlugin : public PackageInfoChannel {
 public:
  [[nodiscard]] QString applicationName() override { return QStringLiteral("Orvanta"); }
  [[nodiscard]] PackageInfo packageInfo() override;
};

// The desktop's programs for web addresses and mail links. The opener (xdg-open) is started with
// the address as its one argument, never through a shell, and is left running on its own: the
// answer is false when it cannot start or exits with a failure (no program takes the address, as
// on a computer without a mail program), true when it exits cleanly or is still running
// `settle` after it started (it waits on the program it opened).
class UrlLauncherPlugin : public UrlLauncherChannel {
 public:
  explicit UrlLauncherPlugin(QString opener = QStringLiteral("xdg-open"),
                             std::chrono::milliseconds settle = std::chrono::seconds(5));

  [[nodiscard]] bool canLaunch(const QUrl& url) override;
  [[nodiscard]] QFuture<bool> launch(const QUrl& url) override;

 private:
  QString opener_;
  std::chrono::milliseconds settle_;
};

}  // namespace orvanta
