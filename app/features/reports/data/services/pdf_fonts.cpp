/*
 * Settles which font family the report PDFs use and remembers it for the rest of the process.
 * Cairo wins if Qt already knows it or the folder's files supply it, and the fallback family comes
 * last. Only a found family is remembered, so after a throw the next call searches again.
 */
#include "features/reports/data/services/pdf_fonts.h"

#include "core/utils/fonts_directory.h"
#include "core/utils/logger.h"

#include <QDir>
#include <QFontDatabase>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace orvanta {

QString pdfFontFamily(const QString& directory) {
  static QMutex mutex;
  static std::optional<QString> loaded;
  QMutexLocker lock(&mutex);
  // Once a family is settled, later calls get it whatever folder they pass.
  if (loaded) return *loaded;
  // The screens register their Cairo weights in two steps; a file drawn before the second would
  // set its plain text in the next weight up.
  if (appFontFilesLoaded()) loadAppFontFiles();
  const QString cairo = QStringLiteral("Cairo");
  if (!QFontDatabase::families().contains(cairo)) {
    const QDir dir(directory);
    for (const QStringList& names :
         {QStringList{QStringLiteral("Cairo-Regular.ttf"), QStringLiteral("Cairo_400Regular.ttf")},
          QStringList{QStringLiteral("Cairo-Bold.ttf"), QStringLiteral("Cairo_700Bold.ttf")}}) {
      for (const QString& name : names) {
        // addApplicationFont answers -1 for a file it cannot use, so the second name is still
        // tried; the first that registers ends the search for its weight.
        if (dir.exists(name) && QFontDatabase::addApplicationFont(dir.filePath(name)) >= 0) break;
      }
    }
  }
  if (QFontDatabase::families().contains(cairo)) {
    loaded = cairo;
    return *loaded;
  }
  const QString fallback = QStringLiteral("Noto Sans Arabic");
  if (!QFontDatabase::families().contains(fallback)) {
    throw std::runtime_error((QStringLiteral("لا يوجد خط عربي لملف PDF: لم يُعثر على خط Cairo في ") + directory +
                              QStringLiteral(" ولا على ") + fallback)
                                 .toStdString());
  }
  Logger::warning(QStringLiteral("Cairo font not found in '%1'; the PDF uses %2").arg(directory, fallback));
  loaded = fallback;
  return *loaded;
}

}  // namespace orvanta
