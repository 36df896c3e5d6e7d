#include "core/config/data_folder.h"
#include "support/temp_data_folder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace orvanta {
namespace {

TEST(DataFolder, OneOrvantaFolderAndTheNestedOneOfEarlierBuildsIsKept) {
  testing::TempDataFolder home;
  const QString root = QDir(home.path()).filePath(QStringLiteral("Orvanta"));
  const QString nested = QDir(root).filePath(QStringLiteral("Orvanta"));
  EXPECT_EQ(chooseDataFolder(home.path()), root);  // a new install

  ASSERT_TRUE(QDir().mkpath(nested));
  EXPECT_EQ(chooseDataFolder(home.path()), root);  // an empty nested folder holds nothing
  QFile(QDir(nested).filePath(QStringLiteral("velmora.db"))).open(QIODevice::WriteOnly);
  EXPECT_EQ(chooseDataFolder(home.path()), nested);  // data of an earlier build stays in use

  QFile(QDir(root).filePath(QStringLiteral("velmora.db"))).open(QIODevice::WriteOnly);
  EXPECT_EQ(chooseDataFolder(home.path()), root);
}

}  // namespace
}  // namespace orvanta
