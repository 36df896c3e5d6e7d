/*
 * Checks the controller behind a customer picker: searching, failure and retry, selection, and the
 * short form that adds a customer. Most search tests hand the controller a scripted search that
 * records each query and holds its promise, so the test decides when and in which order answers
 * arrive; the others use a search that needs no script. Answers arrive through futures, so the
 * event loop has to run before the controller's state is read.
 */
#include "core/widgets/customer_picker_controller.h"

#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPromise>

#include <map>
#include <memory>

namespace orvanta {
namespace {

using Items = QList<CustomerPickItem>;

// A search whose answers the test releases one by one, in any order.
struct ScriptedSearch {
  // Keyed by query text: searching the same text again replaces the held promise, so after a retry
  // an answer goes to the newer search.
  std::map<QString, std::shared_ptr<QPromise<Result<Items>>>> pending;
  QStringList queries;

  // The returned function captures this object, so the script has to stay in place for as long as
  // the controller may search.
  CustomerSearch function() {
    return [this](const QString& query) {
      queries << query;
      // Shared because QPromise can't be copied, while both the map and the answering helper hold
      // on to it.
      auto promise = std::make_shared<QPromise<Result<Items>>>();
      promise->start();
      pending[query] = promise;
      return promise->future();
    };
  }
  // Throws std::out_of_range if the query was never searched. Running the event loop here lets the
  // controller's continuation finish before the next expectation.
  void answer(const QString& query, Result<Items> result) {
    auto promise = pending.at(query);
    promise->addResult(std::move(result));
    promise->finish();
    QCoreApplication::processEvents();
  }
  // Fails by exception, unlike an answer that carries a failure as its value; the controller has
  // to report both as failed.
  void fail(const QString& query) {
    auto promise = pending.at(query);
    promise->setException(std::make_exception_ptr(std::runtime_error("offline")));
    promise->finish();
    QCoreApplication::processEvents();
  }
};

const CustomerPickItem kAmal{"c1", "أمل", "01012345678"};
const CustomerPickItem kBassem{"c2", "باسم", std::nullopt};

TEST(CustomerPickerController, StartSearchesAtOnceWithTheInitialQuery) {
  ScriptedSearch search;
  CustomerPickerController controller(search.function(), {});
  controller.start();
  EXPECT_EQ(search.queries, QStringList{QString()});
  EXPECT_TRUE(controller.isLoading());
  search.answer(QString(), Items{kAmal});
  EXPECT_FALSE(controller.isLoading());
  EXPECT_EQ(controller.results(), Items{kAmal});
}

TEST(CustomerPickerController, OnlyTheLatestSearchUpdatesTheList) {
  ScriptedSearch search;
  CustomerPickerController controller(search.function(), {});
  controller.search(QStringLiteral("a"));
  controller.search(QStringLiteral("ab"));
  // The newer search is answered first, so loading ends here; the older answer that follows must
  // not bring its two items into the list.
  search.answer(QStringLiteral("ab"), Items{kAmal});
  search.answer(QStringLiteral("a"), Items{kAmal, kBassem});  // late: ignored
  EXPECT_EQ(controller.results(), Items{kAmal});
  EXPECT_FALSE(controller.isLoading());
}

TEST(CustomerPickerController, AFailureKeepsThePreviousResultsAndRetrySearchesAgain) {
  ScriptedSearch search;
  CustomerPickerController controller(search.function(), {});
  controller.search(QStringLiteral("a"));
  search.answer(QStringLiteral("a"), Items{kAmal});
  controller.search(QStringLiteral("ab"));
  search.fail(QStringLiteral("ab"));
  EXPECT_TRUE(controller.hasFailed());
  EXPECT_EQ(controller.results(), Items{kAmal});
  controller.retry();
  // Retry repeats the failed query "ab", not "a", whose results are still on show.
  EXPECT_EQ(search.queries.last(), QStringLiteral("ab"));
  EXPECT_FALSE(controller.hasFailed());
  search.answer(QStringLiteral("ab"), Result<Items>(DatabaseFailure(QStringLiteral("x"))));
  EXPECT_TRUE(controller.hasFailed());
  EXPECT_EQ(controller.refusal(), std::nullopt) << "any other failure is the connection's";
  // A refused right is kept as the refusal, not blamed on the connection.
  controller.retry();
  const QString denied = QStringLiteral("ليس لديك صلاحية لعرض العملاء");
  search.answer(QStringLiteral("ab"), Result<Items>(PermissionFailure(denied)));
  EXPECT_TRUE(controller.hasFailed());
  EXPECT_EQ(controller.refusal(), denied);
  controller.retry();
  EXPECT_EQ(controller.refusal(), std::nullopt);
}

TEST(CustomerPickerController, AnAnswerAfterTheControllerIsGoneIsDropped) {
  // A failed answer is one a live controller reads and logs; once it is gone nothing reads it.
  for (const bool gone : {false, true}) {
    SCOPED_TRACE(gone ? "controller gone" : "controller alive");
    ScriptedSearch search;
    auto controller = std::make_unique<CustomerPickerController>(search.function(), [](auto) {});
    controller->search(QStringLiteral("a"));
    // The script still holds the promise, so the answer is delivered even though its reader is
    // gone.
    if (gone) controller.reset();
    testing::LogCapture log;
    search.answer(QStringLiteral("a"), Result<Items>(DatabaseFailure(QStringLiteral("offline"))));
    log.stop();
    EXPECT_EQ(log.messages(900).contains(QStringLiteral("Customer search failed")), !gone);
    if (!gone) {
      EXPECT_TRUE(controller->hasFailed());
    }
  }
}

TEST(CustomerPickerController, SelectionAndTheSelectedItem) {
  std::vector<std::optional<CustomerPickItem>> chosen;
  CustomerPickerController controller(emptyCustomerSearch, [&](auto item) { chosen.push_back(item); });
  controller.start();
  // Lets the empty search deliver its answer, so the results are known to be empty when an item is
  // selected.
  QCoreApplication::processEvents();
  controller.select(kAmal);
  // Neither `selected` nor among the results: no selected item to show.
  EXPECT_EQ(controller.selectedId(), std::optional<QString>("c1"));
  // Selecting stores the id and reports the item to the callback, but the item shown is looked up
  // elsewhere.
  EXPECT_EQ(controller.selectedItem(), std::nullopt);
  controller.select(std::nullopt);
  EXPECT_EQ(chosen, (std::vector<std::optional<CustomerPickItem>>{kAmal, std::nullopt}));
  controller.setSelected(kBassem);
  EXPECT_EQ(controller.selectedItem(), std::optional<CustomerPickItem>(kBassem));
}

TEST(CustomerPickerController, QuickAddValidatesAndFoldsTheForm) {
  std::vector<CustomerFormData> created;
  CustomerPickerController controller(emptyCustomerSearch, {}, [&](CustomerFormData data) { created.push_back(data); });
  controller.toggleAddForm();
  EXPECT_TRUE(controller.isAddFormOpen());
  EXPECT_FALSE(controller.submitNewCustomer(QStringLiteral("   "), QString(), QString()));
  EXPECT_EQ(controller.nameError(), std::optional<QString>(QStringLiteral("اكتب اسم العميل")));
  EXPECT_TRUE(created.empty());
  // The name is trimmed, the Arabic-Indic digits become "010 123" with the inner space kept, and
  // the blank last field becomes no value.
  EXPECT_TRUE(controller.submitNewCustomer(QStringLiteral(" سارة "), QStringLiteral("٠١٠ ١٢٣"), QStringLiteral("  ")));
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0], (CustomerFormData{QStringLiteral("سارة"), QStringLiteral("010 123"), std::nullopt}));
  EXPECT_FALSE(controller.isAddFormOpen());
  EXPECT_EQ(controller.nameError(), std::nullopt);
  // The form is already closed here: submitting does not depend on it being open.
  EXPECT_TRUE(controller.submitNewCustomer(QStringLiteral("علي"), QStringLiteral(" "), QString()));
  EXPECT_EQ(created[1].phone, std::nullopt);
}

TEST(CustomerPickerController, WithoutCreateNothingOffersToAdd) {
  CustomerPickerController controller(emptyCustomerSearch, {});
  EXPECT_FALSE(controller.canCreate());
  controller.toggleAddForm();
  EXPECT_FALSE(controller.isAddFormOpen());
  // "x" is a valid name, so the refusal comes from the absent create callback.
  EXPECT_FALSE(controller.submitNewCustomer(QStringLiteral("x"), QString(), QString()));
}

}  // namespace
}  // namespace orvanta
