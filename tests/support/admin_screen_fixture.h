#pragma once

#include "core/database/app_database.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/message_bar.h"
#include "support/screenshot.h"
#include "support/seeded_users.h"
#include "support/temp_data_folder.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <type_traits>

namespace orvanta::testing {

// The widget keyed `key` under `root`. A text field's key names its line edit, so a field is
// found by that.
template <class W = QWidget>
W* findKeyed(QObject* root, const QString& key) {
  if constexpr (std::is_same_v<W, AppTextField>) {
    for (AppTextField* field : root->findChildren<AppTextField*>()) {
      if (field->lineEdit()->objectName() == key) return field;
    }
    return nullptr;
  } else {
    return root->findChild<W*>(key);
  }
}

// The text of the message bar shown over `anchor`'s window, empty without one.
inline QString messageBarText(QWidget* anchor) {
  MessageBar* bar = MessageBar::current(anchor);
  return bar ? bar->text() : QString();
}

// A screen test over a fresh database that holds one administrator, "owner".
class AdminScreenFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = folder_.openDatabase();
    adminId_ = seedUser(*db_, {.username = QStringLiteral("owner"), .role = QStringLiteral("admin")});
  }

  // Shows `screen` `width` wide and waits until `busy()` turns false, then lets the rebuilt rows settle.
  template <class Screen, class Busy>
  static std::unique_ptr<Screen> shown(std::unique_ptr<Screen> screen, int width, Busy busy) {
    showAndSettle(screen.get(), QSize(width, 560));
    settle(busy);
    return screen;
  }

  template <class Busy>
  static void settle(Busy busy) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return !busy(); }));
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  template <class W = QWidget>
  static W* find(QObject* root, const QString& key) {
    return findKeyed<W>(root, key);
  }

  TempDataFolder folder_;
  std::shared_ptr<AppDatabase> db_;
  QString adminId_;
};

}  // namespace orvanta::testing
