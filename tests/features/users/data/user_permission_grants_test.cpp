/*
 * Checks how per-user permission overrides are saved and read back, on a database in a temporary
 * folder with one seeded user. Tests save through the repository, or write on the database worker
 * to set up what it would not write itself, then compare the stored grants.
 */
#include "features/users/data/repositories/user_permission_grants_repository_impl.h"

#include "core/database/app_database.h"
#include "support/seeded_users.h"
#include "support/temp_data_folder.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

class UserPermissionGrantsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = folder_.openDatabase();
    repository_ = std::make_shared<UserPermissionGrantsRepositoryImpl>(db_);
    userId_ = testing::seedUser(*db_, {.username = QStringLiteral("cashier")});
  }

  std::vector<UserPermissionGrant> stored() { return repository_->getGrantsForUser(userId_).result().value(); }

  // Declared first and so destroyed last, after the members that use the database in it.
  testing::TempDataFolder folder_;
  std::shared_ptr<AppDatabase> db_;
  std::shared_ptr<UserPermissionGrantsRepositoryImpl> repository_;
  QString userId_;
};

TEST_F(UserPermissionGrantsTest, SavingWritesFlagsAndDeletesOverridesSetBackToTheRole) {
  // The first save stores two rows. In the second, nullopt deletes the adjustLoyalty row and true
  // overwrites the false of editCustomers, which leaves one row.
  ASSERT_TRUE(repository_->saveOverrides({{Permission::adjustLoyalty, true}, {Permission::editCustomers, false}}, userId_)
                  .result().isOk());
  ASSERT_TRUE(repository_->saveOverrides({{Permission::adjustLoyalty, std::nullopt}, {Permission::editCustomers, true}},
                                         userId_).result().isOk());
  EXPECT_EQ(stored(), (std::vector<UserPermissionGrant>{{userId_, Permission::editCustomers, true}}));
}

TEST_F(UserPermissionGrantsTest, ASaveThatFailsOnOneRowStoresNone) {
  // Edits are written in the order of the rights: editCustomers goes in, then adjustLoyalty fails.
  testing::onWorker(*db_, [](AppDatabase& d) {
    // The trigger aborts just the adjustLoyalty insert, which makes the save fail halfway.
    d.execute("CREATE TRIGGER refuse_loyalty BEFORE INSERT ON user_permission_grants "
              "WHEN NEW.permission = 'adjustLoyalty' BEGIN SELECT RAISE(ABORT, 'refused'); END");
  });
  const auto saved =
      repository_->saveOverrides({{Permission::editCustomers, true}, {Permission::adjustLoyalty, true}}, userId_).result();
  EXPECT_TRUE(saved.failure().is(FailureKind::Database));
  EXPECT_TRUE(saved.failure().message().contains(QStringLiteral("refused"))) << saved.failure().message().toStdString();
  // The editCustomers row, written before the failure, is rolled back with it.
  EXPECT_TRUE(stored().empty());
}

TEST_F(UserPermissionGrantsTest, ABlankUserIdIsRefusedAndRetiredRightsAreSkipped) {
  const Failure blank = ValidationFailure(QStringLiteral("معرّف المستخدم مطلوب"));
  // A single space counts as blank, and saving is refused even with no edits to store.
  EXPECT_EQ(repository_->getGrantsForUser(QStringLiteral(" ")).result().failure(), blank);
  EXPECT_EQ(repository_->saveOverrides({}, QString()).result().failure(), blank);

  testing::onWorker(*db_, [&](AppDatabase& d) {
    d.execute("INSERT INTO \"user_permission_grants\" (\"user_id\", \"permission\", \"granted\") VALUES (?, ?, 1)",
              {userId_, QStringLiteral("retiredRight")});
  });
  // A stored right that is unknown to the code is left out of the result; it does not fail the
  // read.
  EXPECT_TRUE(stored().empty());
}

}  // namespace
}  // namespace orvanta
