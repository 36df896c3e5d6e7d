/*
 * Checks how an administrator's approval is asked for and granted, without any window. confirm()
 * validates the fields, hands the credentials to an authenticator function and stays busy until
 * its future is answered. The outcome is then either an approved signal carrying the approver's id
 * and the reason, or a refusal with an error text. The tests play the authenticator themselves, so
 * they decide when and how it answers.
 */
#include "core/widgets/admin_approval.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPromise>
#include <QSignalSpy>

#include <memory>

namespace orvanta {
namespace {

// Stands in for the real credential check: it records what it was asked and leaves the future open
// until answer() is called. The function it hands out keeps a pointer to this object, so the
// object must outlive the controller and is declared before it.
struct ScriptedAuthenticator {
  std::shared_ptr<QPromise<AdminCredentialCheck>> pending;
  std::vector<std::pair<QString, QString>> calls;

  AdminAuthenticator function() {
    return [this](const QString& user, const QString& password) {
      calls.emplace_back(user, password);
      // A promise can be finished only once, so each call gets a new one.
      pending = std::make_shared<QPromise<AdminCredentialCheck>>();
      pending->start();
      return pending->future();
    };
  }
  // Needs an earlier call of the authenticator, since pending is null until then. Handling events
  // before returning lets the controller react, so tests can check its state right afterwards.
  void answer(AdminCredentialCheck check) {
    pending->addResult(std::move(check));
    pending->finish();
    QCoreApplication::processEvents();
  }
};

TEST(AdminApprovalController, EmptyFieldsShowBothErrorsWithoutAsking) {
  ScriptedAuthenticator auth;
  AdminApprovalController controller(auth.function());
  // A reason made of spaces counts as empty. Both errors appear from a single attempt.
  controller.confirm(QString(), QString(), QStringLiteral("   "));
  EXPECT_EQ(controller.reasonError(), std::optional<QString>(QStringLiteral("السبب مطلوب")));
  EXPECT_EQ(controller.credentialsError(), std::optional<QString>(QStringLiteral("أدخل اسم المستخدم وكلمة المرور")));
  EXPECT_TRUE(auth.calls.empty());
}

TEST(AdminApprovalController, PasswordIsPassedAsTypedAndApprovalCarriesTheTrimmedReason) {
  ScriptedAuthenticator auth;
  AdminApprovalController controller(auth.function());
  QSignalSpy approved(&controller, &AdminApprovalController::approved);
  controller.confirm(QStringLiteral(" manager "), QStringLiteral("  "), QStringLiteral(" تجاوز الحد "));
  ASSERT_EQ(auth.calls.size(), 1u);
  // The user name is trimmed but the password is not: two spaces are a password of their own and
  // do not count as an empty field.
  EXPECT_EQ(auth.calls[0], (std::pair<QString, QString>{"manager", "  "}));
  EXPECT_TRUE(controller.isBusy());
  controller.confirm(QStringLiteral("manager"), QStringLiteral("x"), QStringLiteral("r"));  // held while busy
  EXPECT_EQ(auth.calls.size(), 1u);
  auth.answer({QStringLiteral("u-1"), std::nullopt});
  ASSERT_EQ(approved.count(), 1);
  // The indexes pick the first argument of the first recorded signal.
  EXPECT_EQ(approved[0][0].value<AdminApproval>(), (AdminApproval{"u-1", "تجاوز الحد"}));
  EXPECT_FALSE(controller.isBusy());
}

TEST(AdminApprovalController, ARefusalShowsItsMessageOrTheDefault) {
  ScriptedAuthenticator auth;
  AdminApprovalController controller(auth.function());
  QSignalSpy refused(&controller, &AdminApprovalController::refused);
  controller.confirm(QStringLiteral("m"), QStringLiteral("bad"), QStringLiteral("r"));
  auth.answer({std::nullopt, QStringLiteral("ليس لديك صلاحية")});
  EXPECT_EQ(controller.credentialsError(), std::optional<QString>(QStringLiteral("ليس لديك صلاحية")));
  EXPECT_EQ(refused.count(), 1);
  EXPECT_FALSE(controller.isBusy());
  // A refusal ends the busy state, so the same controller can ask again. This time the answer has
  // no message, and the default text replaces the earlier one.
  controller.confirm(QStringLiteral("m"), QStringLiteral("bad"), QStringLiteral("r"));
  auth.answer({std::nullopt, std::nullopt});
  EXPECT_EQ(controller.credentialsError(), std::optional<QString>(QStringLiteral("تعذر التحقق من الاعتماد")));
}

TEST(AdminApprovalController, AThrowingAuthenticatorIsARefusalNeverAnApproval) {
  auto promise = std::make_shared<QPromise<AdminCredentialCheck>>();
  AdminApprovalController controller([promise](const QString&, const QString&) {
    promise->start();
    return promise->future();
  });
  QSignalSpy approved(&controller, &AdminApprovalController::approved);
  controller.confirm(QStringLiteral("m"), QStringLiteral("p"), QStringLiteral("r"));
  // The exception is stored in the future and surfaces when the result is read. Its text "boom" is
  // not shown, the default refusal text is, and the controller must not stay busy.
  promise->setException(std::make_exception_ptr(std::runtime_error("boom")));
  promise->finish();
  QCoreApplication::processEvents();
  EXPECT_EQ(approved.count(), 0);
  EXPECT_FALSE(controller.isBusy());
  EXPECT_EQ(controller.credentialsError(), std::optional<QString>(QStringLiteral("تعذر التحقق من الاعتماد")));
}

}  // namespace
}  // namespace orvanta
