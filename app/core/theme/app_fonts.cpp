#include "core/theme/app_fonts.h"

#include "core/theme/app_icons.h"
#include "core/utils/fonts_directory.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>

#include <atomic>

namespace orvanta {

namespace {

// The weights of the sign-in and first-administrator screens: their texts, fields and buttons.
const QList<int> kFirstScreenWeights{500, 600, 700, 800};

// Set once load() has registered the first weights and left the rest for later.
std::atomic<bool> restDeferred = false;

// Registers the remaining weights once the first paint of any widget is done. Registering a font
// file clears every font engine Qt has made; after the first paint that happens once, while the
// user reads the screen, instead of before it.
class RestAfterFirstPaint : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !scheduled_) {
      scheduled_ = true;
      QTimer::singleShot(0, this, [this] {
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
  // The icon font goes in with the first faces: registered at the first icon, it would throw away
  // the engines of every text measured before.
  AppIcons::registerFont();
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
