#include "main/startup.h"

#include <QApplication>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Orvanta"));
  QApplication::setOrganizationName(QStringLiteral("Orvanta"));
  return orvanta::runOrvanta(argc, argv);
}
