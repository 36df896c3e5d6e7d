/*
 * Drives the import's state holder one call at a time and checks the state it shows after each.
 * Most tests put it over a scripted repository whose promises they settle by hand, so the state
 * can be examined while a preview or a commit is still pending. The usual path is load, ready,
 * perhaps a new mapping or a zero-cost confirmation, commit, then done, or ready again after a
 * failure. Request ids come from a counter, which makes reuse visible. The last two tests run over
 * the database of DataImportTest instead, through to the saved report and the registry.
 */
#include "core/di/service_registry.h"
#include "features/data_import/data/csv_table_reader.h"
#include "features/data_import/data/data_import_data_registration.h"
#include "features/data_import/domain/services/import_report.h"
#include "features/data_import/presentation/cubit/data_import_cubit.h"
#include "features/data_import/presentation/data_import_presentation_registration.h"

#include "import_fixture.h"
#include "support/signed_out_auth.h"

#include <QFile>
#include <QPromise>
#include <QTemporaryDir>

namespace orvanta::testing {
namespace {

// A repository whose answers the test gives when it chooses, recording every call.
class ScriptedImportRepository final : public DataImportRepository {
 public:
  // Keeps copies of the arguments, so a test can check them long after the call has returned.
  struct PreviewCall {
    QByteArray bytes;
    // std::nullopt asks for the automatic mapping; a map carries the columns as the user edited
    // them.
    std::optional<std::map<QString, int>> mapping;
    ImportEntity entity;
    // QPromise can be moved but not copied, so sharing it lets a test settle the call while the
    // record stays in place.
    std::shared_ptr<QPromise<Result<ImportPreview>>> answer;
  };
  struct CommitCall {
    QString actor;
    // The keys of the zero-cost rows the user agreed to, empty when nothing was confirmed.
    QSet<QString> confirmed;
    QString requestId;
    std::shared_ptr<QPromise<Result<ImportResult>>> answer;
  };

  // The returned future stays pending until the test passes the recorded promise to answer().
  Future<ImportPreview> preview(const QByteArray& bytes, const std::optional<std::map<QString, int>>& mapping,
                                ImportEntity entity) override {
    previews.push_back({bytes, mapping, entity, started<ImportPreview>()});
    return previews.back().answer->future();
  }
  // The preview handed in is not recorded; the tests check the actor, the confirmed keys and the
  // request id.
  Future<ImportResult> commit(const QString& actor, const QSet<QString>& confirmed, const ImportPreview&,
                              const QString& requestId) override {
    commits.push_back({actor, confirmed, requestId, started<ImportResult>()});
    return commits.back().answer->future();
  }

  // In call order. An overtaken call keeps its index, so a test can still answer it after a later
  // one was made.
  std::vector<PreviewCall> previews;
  std::vector<CommitCall> commits;

 private:
  template <class T>
  static std::shared_ptr<QPromise<Result<T>>> started() {
    auto promise = std::make_shared<QPromise<Result<T>>>();
    // Marks the future as running from the outset, as it would be with work under way.
    promise->start();
    return promise;
  }
};

// T is deduced from both arguments, so callers have to write Result<ImportPreview>(...) in full; a
// bare preview or failure would not match. The result goes in before finish(), because a finished
// future takes no more results, and so each promise is answered once.
template <class T>
void answer(const std::shared_ptr<QPromise<Result<T>>>& promise, Result<T> result) {
  promise->addResult(std::move(result));
  promise->finish();
}

// The only value is a name made from the number, so rows with different numbers also differ in
// content.
ImportRow row(int number, ImportRowStatus status, std::optional<QString> zeroCostKey = std::nullopt) {
  return ImportRow{number, {{"name", QStringLiteral("row %1").arg(number)}}, status, std::move(zeroCostKey), {}};
}

// The mapping is fixed at name 0, price 1 and category 2, which the remapping test counts on. A
// column named in `missing` stands for a required one that is not mapped.
ImportPreview previewOf(std::vector<ImportRow> rows, QStringList missing = {}) {
  return ImportPreview(ImportEntity::products, {"name", "price", "category"},
                       {{"name", 0}, {"price", 1}, {"category", 2}}, std::move(missing), std::move(rows));
}

// Two valid rows, one waiting for its zero cost (key "n:zero") and a duplicate.
ImportPreview mixedPreview() {
  // Gives 2 prospective inserts as it stands and 3 once zero cost is confirmed; the duplicate
  // counts in neither.
  return previewOf({row(2, ImportRowStatus::valid), row(3, ImportRowStatus::valid),
                    row(4, ImportRowStatus::requiresZeroCostConfirmation, QStringLiteral("n:zero")),
                    row(5, ImportRowStatus::duplicateInFile)});
}

// Joins the state holder to the scripted repository, a user the test can change and a counter for
// request ids. The members it reads are declared before it, so they are built first and destroyed
// last.
class DataImportCubitTest : public ::testing::Test {
 protected:
  std::shared_ptr<ScriptedImportRepository> repository = std::make_shared<ScriptedImportRepository>();
  std::optional<QString> user = QStringLiteral("admin-id");
  int issued = 0;
  // Both lambdas read the fixture when they are called, so a test can sign the user out after the
  // preview. The counter goes up before use, which makes the first id "id-1".
  DataImportCubit cubit{repository, [this] { return user; }, [this] { return QStringLiteral("id-%1").arg(++issued); }};

  const DataImportState& state() const { return cubit.state(); }

  // Loads a file and answers its preview with `preview`.
  void ready(const ImportPreview& preview = mixedPreview()) {
    // The scripted repository does not parse these bytes; the rows come from `preview` alone.
    QFuture<void> loaded = cubit.loadFile(QStringLiteral("items.csv"), "name,price\nx,1");
    // The newest recorded call is the one loadFile has just made, as it reaches the repository
    // before it returns.
    answer(repository->previews.back().answer, Result<ImportPreview>(preview));
    await(loaded);
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_EQ(state().phase, DataImportPhase::ready);
  }

  void failCommit(const QString& message) {
    answer(repository->commits.back().answer, Result<ImportResult>(ValidationFailure(message)));
    // The callers let go of the future of commit(), so there is nothing to await; this processes
    // events until the failure has reached the state.
    ASSERT_TRUE(QTest::qWaitFor([&] { return state().phase == DataImportPhase::ready; }));
  }
};

TEST(DataImportState, CommitsOnlyWhatCanBeStored) {
  struct Case {
    const char* name;
    ImportPreview preview;
    bool zeroCostConfirmed;
    int prospective;
    bool canCommit;
  };
  // The count and the permission are separate answers. With the category unmapped one row still
  // counts as an insert, yet the commit is barred, while the other cases are barred because their
  // count is 0.
  const Case cases[] = {
      {"valid rows", mixedPreview(), false, 2, true},
      {"valid and confirmed zero-cost rows", mixedPreview(), true, 3, true},
      {"only duplicates and invalid rows",
       previewOf({row(2, ImportRowStatus::duplicateExisting), row(3, ImportRowStatus::invalid)}), false, 0, false},
      {"only unconfirmed zero-cost rows",
       previewOf({row(2, ImportRowStatus::requiresZeroCostConfirmation, QStringLiteral("n:a"))}), false, 0, false},
      {"only confirmed zero-cost rows",
       previewOf({row(2, ImportRowStatus::requiresZeroCostConfirmation, QStringLiteral("n:a"))}), true, 1, true},
      {"a required column unmapped", previewOf({row(2, ImportRowStatus::valid)}, {"category"}), false, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataImportState s;
    s.phase = DataImportPhase::ready;
    s.preview = c.preview;
    s.zeroCostConfirmed = c.zeroCostConfirmed;
    EXPECT_EQ(s.prospectiveInsertCount(), c.prospective);
    EXPECT_EQ(s.canCommit(), c.canCommit);
    // A preview that could be committed a moment ago no longer can be once a commit is running.
    s.phase = DataImportPhase::committing;
    EXPECT_FALSE(s.canCommit());
  }
  // Without a preview the count is 0.
  EXPECT_EQ(DataImportState().prospectiveInsertCount(), 0);
}

TEST_F(DataImportCubitTest, AFileIsPreviewedAndNothingElseStartsWhileItLoads) {
  QFuture<void> loaded = cubit.loadFile(QStringLiteral("items.csv"), "a,b");
  EXPECT_EQ(state().phase, DataImportPhase::loadingPreview);
  EXPECT_EQ(state().fileName, QString("items.csv"));
  ASSERT_EQ(repository->previews.size(), 1u);
  EXPECT_EQ(repository->previews[0].bytes, "a,b");
  EXPECT_EQ(repository->previews[0].mapping, std::nullopt);
  EXPECT_EQ(repository->previews[0].entity, ImportEntity::products);

  (void)cubit.loadFile(QStringLiteral("other.csv"), "c,d");
  (void)cubit.selectEntity(ImportEntity::customers);
  // Both calls were dropped, not queued: the count is 1 here and only 2 after the later change of
  // kind.
  EXPECT_EQ(repository->previews.size(), 1u);
  EXPECT_EQ(state().fileName, QString("items.csv"));
  EXPECT_EQ(state().entity, ImportEntity::products);

  answer(repository->previews[0].answer, Result<ImportPreview>(mixedPreview()));
  await(loaded);
  EXPECT_EQ(state().phase, DataImportPhase::ready);
  EXPECT_EQ(state().preview, mixedPreview());
  EXPECT_EQ(state().errorMessage, std::nullopt);

  // Another kind reads the same file again with a fresh automatic mapping.
  (void)cubit.selectEntity(ImportEntity::customers);
  ASSERT_EQ(repository->previews.size(), 2u);
  EXPECT_EQ(repository->previews[1].entity, ImportEntity::customers);
  EXPECT_EQ(repository->previews[1].bytes, "a,b");
  EXPECT_EQ(repository->previews[1].mapping, std::nullopt);
  // A change of kind clears the old preview at once, unlike a change of column, which leaves it in
  // view.
  EXPECT_EQ(state().preview, std::nullopt);
  EXPECT_EQ(state().fileName, QString("items.csv"));
}

TEST_F(DataImportCubitTest, OnlyTheNewestPreviewIsShown) {
  QFuture<void> first = cubit.loadFile(QStringLiteral("first.csv"), "1");
  // The reset is what allows a second load to begin while the first is still unanswered.
  cubit.reset();
  EXPECT_EQ(state(), DataImportState());
  QFuture<void> second = cubit.loadFile(QStringLiteral("second.csv"), "2");
  ASSERT_EQ(repository->previews.size(), 2u);

  answer(repository->previews[0].answer, Result<ImportPreview>(mixedPreview()));
  // The overtaken future still finishes, so whoever awaits it is not left hanging even though its
  // answer is discarded.
  await(first);
  EXPECT_EQ(state().phase, DataImportPhase::loadingPreview);
  EXPECT_EQ(state().fileName, QString("second.csv"));
  EXPECT_EQ(state().preview, std::nullopt);

  const ImportPreview newest = previewOf({row(2, ImportRowStatus::valid)});
  answer(repository->previews[1].answer, Result<ImportPreview>(newest));
  await(second);
  EXPECT_EQ(state().preview, newest);

  // A reset while loading ends idle, and the late answer changes nothing.
  QFuture<void> overtaken = cubit.selectEntity(ImportEntity::resources);
  cubit.reset();
  answer(repository->previews.back().answer, Result<ImportPreview>(mixedPreview()));
  await(overtaken);
  EXPECT_EQ(state().phase, DataImportPhase::idle);
  // A reset keeps the chosen kind. The earlier comparison with a default state held because
  // products was still selected.
  EXPECT_EQ(state().entity, ImportEntity::resources);
  EXPECT_EQ(state().preview, std::nullopt);
}

TEST_F(DataImportCubitTest, AFailedPreviewForgetsTheFile) {
  QFuture<void> loaded = cubit.loadFile(QStringLiteral("latin1.csv"), "\xD4\xC7");
  answer(repository->previews[0].answer,
         Result<ImportPreview>(ValidationFailure(QStringLiteral("تعذر قراءة الملف"), QStringLiteral("IMPORT_NOT_UTF8"))));
  await(loaded);
  // Comparing with a default state plus the message shows that the file name and the preview are
  // gone and the phase is idle again.
  DataImportState expected;
  expected.errorMessage = QStringLiteral("تعذر قراءة الملف");
  EXPECT_EQ(state(), expected);

  (void)cubit.selectEntity(ImportEntity::customers);
  // With the bytes forgotten there is nothing to read again, so only the kind changes and the old
  // message goes.
  EXPECT_EQ(repository->previews.size(), 1u);
  EXPECT_EQ(state().entity, ImportEntity::customers);
  EXPECT_EQ(state().errorMessage, std::nullopt);
}

TEST_F(DataImportCubitTest, ChangingAColumnRerunsThePreviewWithTheEditedMappingAndDropsTheZeroCostChoice) {
  ready();
  cubit.confirmZeroCost(true);
  EXPECT_EQ(state().prospectiveInsertCount(), 3);

  QFuture<void> remapped = cubit.setColumn(QStringLiteral("price"), 5);
  EXPECT_EQ(state().phase, DataImportPhase::loadingPreview);
  // The confirmation covered the rows of the old mapping, and a new mapping can change which rows
  // need one.
  EXPECT_FALSE(state().zeroCostConfirmed);
  EXPECT_EQ(state().preview, mixedPreview());  // kept on screen while the new one loads
  ASSERT_EQ(repository->previews.size(), 2u);
  // Only price differs; the other columns come from the mapping of the preview in view.
  EXPECT_EQ(repository->previews[1].mapping, (std::map<QString, int>{{"name", 0}, {"price", 5}, {"category", 2}}));
  answer(repository->previews[1].answer, Result<ImportPreview>(mixedPreview()));
  await(remapped);
  // The count is back to 2, since the confirmation does not return with the new preview.
  EXPECT_EQ(state().prospectiveInsertCount(), 2);

  (void)cubit.setColumn(QStringLiteral("category"), std::nullopt);
  // Passing std::nullopt removes the entry instead of storing an empty one. Price is 1 and not 5
  // because the edit starts from the mapping in the latest preview, and the answer above carried
  // 1.
  EXPECT_EQ(repository->previews[2].mapping, (std::map<QString, int>{{"name", 0}, {"price", 1}}));
}

TEST_F(DataImportCubitTest, ACommitCarriesOneRequestIdPerPreviewAndZeroCostChoice) {
  ready();
  ASSERT_TRUE(cubit.state().canCommit());
  (void)cubit.commit();
  EXPECT_EQ(state().phase, DataImportPhase::committing);
  (void)cubit.commit();  // a second press while one runs does nothing
  ASSERT_EQ(repository->commits.size(), 1u);
  EXPECT_EQ(repository->commits[0].actor, "admin-id");
  // The id marks one attempt at one set of choices, so a retry of the same request can be told
  // from a different request.
  EXPECT_EQ(repository->commits[0].requestId, "id-1");
  EXPECT_TRUE(repository->commits[0].confirmed.isEmpty());
  cubit.reset();  // ignored while committing
  failCommit(QStringLiteral("تعذر الحفظ"));
  EXPECT_EQ(state().errorMessage, QString("تعذر الحفظ"));
  // The preview is still there after the failure, which shows that the reset above had no effect
  // and that a retry needs no new load.
  EXPECT_EQ(state().preview, mixedPreview());

  // Again after a failure, with no other change: the same id.
  (void)cubit.commit();
  EXPECT_EQ(repository->commits[1].requestId, "id-1");
  failCommit(QStringLiteral("تعذر الحفظ"));

  cubit.confirmZeroCost(true);
  cubit.confirmZeroCost(true);  // no change, no new id
  (void)cubit.commit();
  EXPECT_EQ(repository->commits[2].requestId, "id-2");
  // The key is the one carried by row 4 of the preview.
  EXPECT_EQ(repository->commits[2].confirmed, QSet<QString>{"n:zero"});
  failCommit(QStringLiteral("تعذر الحفظ"));

  cubit.confirmZeroCost(false);
  QFuture<void> committed = cubit.commit();
  // Taking the confirmation back does not bring back "id-1", although the confirmed set is as
  // empty as it was then: each change of the choice leads to a new id.
  EXPECT_EQ(repository->commits[3].requestId, "id-3");
  EXPECT_TRUE(repository->commits[3].confirmed.isEmpty());
  ImportResult result;
  result.requestId = "id-3";
  result.insertedCount = 2;
  answer(repository->commits[3].answer, Result<ImportResult>(result));
  await(committed);
  EXPECT_EQ(state().phase, DataImportPhase::done);
  EXPECT_EQ(state().result, result);
  EXPECT_EQ(state().fileName, QString("items.csv"));
  EXPECT_EQ(state().errorMessage, std::nullopt);
  // A finished import cannot be committed a second time.
  EXPECT_FALSE(state().canCommit());

  // A new preview brings a new id.
  cubit.reset();
  EXPECT_EQ(state(), DataImportState());
  ready();
  (void)cubit.commit();
  EXPECT_EQ(repository->commits[4].requestId, "id-4");
}

TEST_F(DataImportCubitTest, NothingIsCommittedWithoutASignedInUserOrWithoutRowsToStore) {
  ready();
  // The user leaves after the preview, so this passes only if the sign-in is looked up at the time
  // of the commit.
  user.reset();
  (void)cubit.commit();
  EXPECT_TRUE(repository->commits.empty());
  // The state stays ready, so the same preview can be committed after signing in.
  EXPECT_EQ(state().phase, DataImportPhase::ready);
  EXPECT_EQ(state().errorMessage, QString("سجّل الدخول أولاً لإتمام الاستيراد"));

  user = QStringLiteral("admin-id");
  cubit.reset();
  // The only row waits for its confirmation, so the count is 0 and the first commit does nothing;
  // confirming raises it to 1 and lets the second through.
  ready(previewOf({row(2, ImportRowStatus::requiresZeroCostConfirmation, QStringLiteral("n:a"))}));
  (void)cubit.commit();
  EXPECT_TRUE(repository->commits.empty());
  cubit.confirmZeroCost(true);
  (void)cubit.commit();
  EXPECT_EQ(repository->commits.size(), 1u);
}

TEST_F(DataImportCubitTest, OpensAFileFromDiskAndRefusesAnOversizedOneBeforeReadingIt) {
  QTemporaryDir dir;
  QFile big(dir.filePath("big.csv"));
  ASSERT_TRUE(big.open(QIODevice::WriteOnly));
  // One byte above the limit is enough for the refusal.
  ASSERT_TRUE(big.resize(kMaxImportFileBytes + 1));
  big.close();
  QFuture<void> opened = cubit.openFile(big.fileName());
  EXPECT_EQ(state().phase, DataImportPhase::loadingPreview);
  // The state shows the bare file name, without its folder, as soon as opening begins.
  EXPECT_EQ(state().fileName, QString("big.csv"));
  await(opened);
  EXPECT_TRUE(repository->previews.empty());
  EXPECT_EQ(state().phase, DataImportPhase::idle);
  // The name shown while opening is cleared again, so a refused file leaves only the message
  // behind.
  EXPECT_EQ(state().fileName, std::nullopt);
  EXPECT_EQ(state().errorMessage, QString("الملف كبير جداً. الحد الأقصى لحجم الملف 32 ميجابايت"));

  QFile small(dir.filePath("عملاء.csv"));
  ASSERT_TRUE(small.open(QIODevice::WriteOnly));
  small.write("name,phone\n");
  small.close();
  QFuture<void> read = cubit.openFile(small.fileName());
  // The file is read before the repository is called, so the call may not be recorded when
  // openFile returns. Indexing previews without this wait could run past its end.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !repository->previews.empty(); }));
  EXPECT_EQ(repository->previews[0].bytes, "name,phone\n");
  EXPECT_EQ(state().fileName, QString("عملاء.csv"));
  answer(repository->previews[0].answer, Result<ImportPreview>(mixedPreview()));
  await(read);
  EXPECT_EQ(state().phase, DataImportPhase::ready);
}

TEST_F(DataImportTest, TheStateHolderTakesAFileThroughToItsSavedReport) {
  DataImportCubit importing(repository, [this] { return std::optional<QString>(admin); });
  // The first row leaves quantity and cost empty and is valid. The second has 4 in stock at cost
  // 0, so it needs confirming, and the third has no name and never counts. That gives 1 insert,
  // then 2.
  const QByteArray file = QStringLiteral("الاسم,السعر,الفئة,الكمية,التكلفة\r\nقهوة,15,عام,,\r\nعصير,5,عام,4,0\r\n,3,عام,,\r\n")
                              .toUtf8();
  await(importing.loadFile(QStringLiteral("منتجات.csv"), file));
  ASSERT_EQ(importing.state().phase, DataImportPhase::ready) << importing.state().errorMessage.value_or("").toStdString();
  EXPECT_EQ(importing.state().prospectiveInsertCount(), 1);
  importing.confirmZeroCost(true);
  EXPECT_EQ(importing.state().prospectiveInsertCount(), 2);
  // The report is made from the result of a commit, so before one the text is empty.
  EXPECT_EQ(importing.reportText(), QString());

  await(importing.commit());
  ASSERT_EQ(importing.state().phase, DataImportPhase::done) << importing.state().errorMessage.value_or("").toStdString();
  EXPECT_EQ(importing.state().result->insertedCount, 2);
  EXPECT_EQ(count("products", "name IN ('قهوة', 'عصير')"), 2);
  EXPECT_EQ(importing.reportText(), buildImportReport(QStringLiteral("منتجات.csv"), *importing.state().result));
  EXPECT_TRUE(importing.reportText().startsWith("تقرير استيراد المنتجات\nالملف: منتجات.csv\n"));

  // The time is passed in, so the saving does not depend on the day the test runs.
  const Result<QString> saved = await(importing.saveReport(folder.file("reports"), DateTime::local(2026, 3, 14, 9)));
  ASSERT_TRUE(saved.isOk()) << saved.failure().toString().toStdString();
  EXPECT_TRUE(QFile::exists(saved.value()));

  importing.reset();
  EXPECT_EQ(importing.state().phase, DataImportPhase::idle);
  const Result<QString> nothing = await(importing.saveReport(folder.file("reports"), DateTime::local(2026, 3, 14, 9)));
  // The reset dropped the result along with the report, so saving fails with a code of its own.
  EXPECT_EQ(nothing.failure().code(), "REPORT_MISSING");
}

TEST_F(DataImportTest, TheRegistryBuildsTheImportOverTheLandedFeaturesAndANewStateHolderPerScreen) {
  ServiceRegistry registry;
  // The fixture's own database and data sources are registered, so the count at the end looks at
  // the database this import would write to.
  registry.registerSingleton<AppDatabase>(db);
  registry.registerSingleton<Clock>(clock);
  registry.registerSingleton<AuthCubit>(signedOutAuthCubit(db));
  registry.registerSingleton<InventoryRepository>(inventory);
  registry.registerSingleton<CustomersLocalDataSource>(customers);
  registry.registerSingleton<ResourceRepository>(resources);
  registerDataImportDataDependencies(registry);
  registerDataImportPresentationDependencies(registry);
  // The repository is one shared instance, while each request for the state holder gives a new
  // one, so two screens do not share a file or a preview.
  EXPECT_EQ(registry.get<DataImportRepository>(), registry.get<DataImportRepository>());
  const std::shared_ptr<DataImportCubit> cubit = registry.get<DataImportCubit>();
  EXPECT_NE(cubit, registry.get<DataImportCubit>());

  await(cubit->loadFile(QStringLiteral("a.csv"), QStringLiteral("name,price,category\nقهوة,15,عام\n").toUtf8()));
  ASSERT_EQ(cubit->state().phase, DataImportPhase::ready);
  EXPECT_EQ(cubit->state().preview->validCount(), 1);
  // Nobody is signed in to the authentication state holder yet.
  await(cubit->commit());
  EXPECT_EQ(cubit->state().errorMessage, QString("سجّل الدخول أولاً لإتمام الاستيراد"));
  // The preview had one valid row, so the empty table comes from the missing user and not from a
  // lack of rows.
  EXPECT_EQ(count("products"), 0);
}

}  // namespace
}  // namespace orvanta::testing
