#include "main/startup.h"

#include "core/config/data_folder.h"
#include "core/database/app_database.h"
#include "core/database/database_gate.h"
#include "core/error/exceptions.h"
#include "core/utils/logger.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QVBoxLayout>

namespace orvanta {

namespace {

QWidget* messageScreen(const QString& title, const QString& message) {
  auto* page = new QWidget;
  page->setLayoutDirection(Qt::RightToLeft);
  auto* layout = new QVBoxLayout(page);
  auto* heading = new QLabel(title);
  QFont bold = heading->font();
  bold.setBold(true);
  bold.setPointSize(bold.pointSize() + 4);
  heading->setFont(bold);
  heading->setAlignment(Qt::AlignCenter);
  auto* body = new QLabel(message);
  body->setAlignment(Qt::AlignCenter);
  body->setWordWrap(true);
  layout->addStretch();
  layout->addWidget(heading);
  layout->addWidget(body);
  layout->addStretch();
  return page;
}

}  // namespace

int runOrvanta(int /*argc*/, char** /*argv*/) {
  auto* window = new QMainWindow;
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->setWindowTitle(QStringLiteral("Orvanta"));
  window->resize(1280, 800);

  QString folder;
  try {
    folder = resolveDataFolder();
  } catch (const std::exception& e) {
    Logger::error(QStringLiteral("Could not prepare the data folder"), QString::fromUtf8(e.what()));
    window->setCentralWidget(messageScreen(QStringLiteral("فشل في تهيئة التطبيق"),
                                           QStringLiteral("تعذّر تجهيز مجلد بيانات Orvanta")));
    window->show();
    return QApplication::exec();
  }

  static std::shared_ptr<AppDatabase> database;
  try {
    database = openDatabaseOrBlock(AppDatabase::standard([folder] { return folder; }),
                                   [window](const SchemaDowngradeException& e) {
                                     Logger::error(e.toString());
                                   })
                   .result();
  } catch (const std::exception& e) {
    Logger::error(QStringLiteral("The database could not be opened"), QString::fromUtf8(e.what()));
  }
  window->setCentralWidget(database ? messageScreen(QStringLiteral("Orvanta"), QString())
                                    : messageScreen(QStringLiteral("فشل في تهيئة التطبيق"),
                                                    QStringLiteral("تعذّر فتح قاعدة البيانات")));
  window->show();
  const int code = QApplication::exec();
  database.reset();
  return code;
}

}  // namespace orvanta
