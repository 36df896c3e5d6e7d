#include "support/customer_widget_sources_scope.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <memory>

namespace {

// Restores the customers' process-wide widget sources and profile parts after every test.
class CustomerWidgetSourcesRestorer : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
    scope_ = std::make_unique<orvanta::testing::CustomerWidgetSourcesScope>();
  }
  void OnTestEnd(const ::testing::TestInfo&) override { scope_.reset(); }

 private:
  std::unique_ptr<orvanta::testing::CustomerWidgetSourcesScope> scope_;
};

}  // namespace

int main(int argc, char** argv) {
  // Widget tests draw off screen, also when CTest lists them without the test environment.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new CustomerWidgetSourcesRestorer);
  return RUN_ALL_TESTS();
}
