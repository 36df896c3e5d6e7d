#include "core/theme/app_fonts.h"

#include "core/utils/fonts_directory.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <chrono>

namespace orvanta {

namespace {

// The weights of the sign-in and first-administrator screens: their texts, fields and buttons.
const QList<int> kFirstScreenWeights{500, 600, 700, 800};

// How long after the first paint the remaining weights wait.
constexpr std::chrono::milliseconds kSettleAfterFirstPaint{300};

// Set once load() has registered the first weights and left the rest for later.
std::atomic<bool> restDeferred = false;

// Registers the remaining weights a moment after the first paint of any widget. Registering a font
// file clears every font engine Qt has made and lays out and paints every widget again; after the
// first paint that happens once, while the user reads the screen, instead of before it or in the
// same turn of the event loop as the first frame.
class RestAfterFirstPaint : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !scheduled_) {
      scheduled_ = true;
      QTimer::singleShot(kSettleAfterFirstPaint, this, [this] {
        loadAppFontFiles();
        QCoreApplication::instance()->removeEventFilter(this);
        deleteLater();
      });
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  bool scheduled_ = false;
};

}  // namespace

QString AppFonts::defaultDirectory() { return fontsDirectory(); }

bool AppFonts::load(const QString& directory) {
  static bool done = false;
  if (done) return loadAppFontFiles(QList<int>{}, directory);
  done = true;
  const bool cairo = loadAppFontFiles(kFirstScreenWeights, directory);
  QCoreApplication::instance()->installEventFilter(new RestAfterFirstPaint(QCoreApplication::instance()));
  restDeferred = true;
  return cairo;
}

void AppFonts::ensureWeight(int weight) {
  if (restDeferred && !appFontWeightLoaded(weight)) loadAppFontFiles();
}

bool AppFonts::cairoLoaded() { return appFontFilesLoaded(); }

QStringList AppFonts::families() {
  if (cairoLoaded()) return {QLatin1String(kFamily), QLatin1String(kFallbackFamily)};
  return {QLatin1String(kFallbackFamily)};
}

}  // namespace orvanta
