// The reports screen over the inventory report of a generated shop whose every product is low on
// stock, so that the report's low-stock table holds one row per product: 1,000 and 10,000
// products.
//
// Ratios, each shown in a 1366 × 768 window from nothing to its first painted frame:
//   - the report table of the low-stock products (its texts as the results view makes them)
//     against a bare QTableView over a plain model of the same texts;
//   - the whole inventory result (headline figures, category chart and the low-stock table, every
//     text formatted from the report's data) against a bare QTableView whose model turns the same
//     products into plain number texts as it is asked for them.
// Ratios are timed by the process's CPU time, so other programs on a loaded machine fall on
// neither side.
//
// Printed once per size, on the real screen with its state holder over the generated file: the
// time from pressing "generate" to the data and from the data to the first painted frame, the
// longest the event loop went unanswered while the report loaded and while it was shown, an
// Excel export (whether the result view shown is still the one made before it), a switch of kind
// away and back, and the memory the screen holds while it shows the report and after it is closed.

#include "core/database/app_database.h"
#include "core/database/ledgers/accounting_report_calculator.h"
#include "core/theme/app_theme.h"
#include "core/utils/logger.h"
#include "features/reports/data/datasources/reports_local_data_source.h"
#include "features/reports/data/repositories/accounting_repository_impl.h"
#include "features/reports/data/repositories/reports_repository_impl.h"
#include "features/reports/data/services/excel_export_service.h"
#include "features/reports/data/services/pdf_export_service.h"
#include "features/reports/domain/usecases/generate_accounting_report.h"
#include "features/reports/domain/usecases/report_usecases.h"
#include "features/reports/presentation/cubit/reports_cubit.h"
#include "features/reports/presentation/cubit/reports_state.h"
#include "features/reports/presentation/screens/reports_screen.h"
#include "features/reports/presentation/widgets/report_page_content.h"
#include "features/reports/presentation/widgets/report_panels.h"
#include "features/reports/presentation/widgets/report_results_view.h"
#include "l10n/app_localizations.h"
#include "ratio_runner.h"

#include "support/generated_bench_file.h"
#include "support/loop_watch.h"
#include "support/process_memory.h"
#include "support/reports_use_cases.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QPixmap>
#include <QPointer>
#include <QScrollArea>
#include <QTableView>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

using namespace orvanta;

const QSize kWindow(1366, 768);

// Lays `content` out in a right-to-left window with a vertical scroll area, as the results zone
// is, and paints its first frame.
void showOnce(QWidget* content) {
  QWidget window;
  window.setAttribute(Qt::WA_DontShowOnScreen);
  window.setLayoutDirection(Qt::RightToLeft);
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(16, 16, 16, 16);
  auto* scroll = new QScrollArea(&window);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidget(content);
  layout->addWidget(scroll);
  window.resize(kWindow);
  window.show();
  QCoreApplication::sendPostedEvents();
  const QPixmap frame = window.grab();
  benchmark::DoNotOptimize(frame.cacheKey());
}

// Rows of texts as they are, for the bare view.
class TextRowsModel final : public QAbstractTableModel {
 public:
  TextRowsModel(QStringList columns, QList<QStringList> rows) : columns_(std::move(columns)), rows_(std::move(rows)) {}
  [[nodiscard]] int rowCount(const QModelIndex& = {}) const override { return static_cast<int>(rows_.size()); }
  [[nodiscard]] int columnCount(const QModelIndex& = {}) const override { return static_cast<int>(columns_.size()); }
  [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole) return {};
    return rows_[index.row()].value(index.column());
  }
  [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return columns_.value(section);
  }

 private:
  QStringList columns_;
  QList<QStringList> rows_;
};

// The low-stock products as plain number texts, made when asked.
class StockRowsModel final : public QAbstractTableModel {
 public:
  explicit StockRowsModel(const std::vector<ProductStockInfo>& products) : products_(products) {}
  [[nodiscard]] int rowCount(const QModelIndex& = {}) const override { return static_cast<int>(products_.size()); }
  [[nodiscard]] int columnCount(const QModelIndex& = {}) const override { return 4; }
  [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole) return {};
    const ProductStockInfo& p = products_[static_cast<size_t>(index.row())];
    switch (index.column()) {
      case 0: return p.productName;
      case 1: return p.categoryName;
      case 2: return QString::number(p.currentQuantity);
      default: return QString::number(p.reorderLevel);
    }
  }

 private:
  const std::vector<ProductStockInfo>& products_;
};

QTableView* bareView(QAbstractItemModel* model) {
  auto* view = new QTableView;
  view->setModel(model);
  model->setParent(view);
  view->verticalHeader()->hide();
  view->setShowGrid(false);
  return view;
}

ReportsState inventoryState(const Report& report) {
  ReportsState state;
  state.selectedReportType = ReportTypeFilter::inventory;
  state.inventoryReport = std::make_shared<const Report>(report);
  return state;
}

// The low-stock table of the inventory result, as the results view makes it.
ReportTableContent lowStockTable(const ReportsState& state) {
  const std::optional<ReportPageContent> page = reportPageContentOf(state);
  for (const ReportPanelContent& panel : page->panels) {
    if (const auto* table = std::get_if<ReportTableContent>(&panel); table && table->columns.size() == 4) return *table;
  }
  return {};
}

LoungeDataOptions shopLowOnEveryProduct(int products) {
  LoungeDataOptions options = aShopsFirstMonth(products, 2000);
  options.everyProductLowOnStock = true;
  return options;
}

ReportsUseCases useCasesOver(const std::shared_ptr<AppDatabase>& db, const QString& documents) {
  return reportsUseCasesOver(db, [documents] { return documents; });
}

double megabytes(double bytes) { return bytes / (1024.0 * 1024.0); }
double heapInUse() { return static_cast<double>(mallinfo2().uordblks); }
double resident() { return static_cast<double>(statusKilobytes("VmRSS")) * 1024.0; }

// Paint events that reach a report result (not the invitation to choose one), so the first frame
// of a result can be timed.
class ResultPaints final : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint) return false;
    if (auto* view = qobject_cast<ReportResultsView*>(watched); view && !view->showsInitialView()) ++count;
    return false;
  }
  int count = 0;
};

// The result the page shows: the visible result view, not a kept one hidden under another kind.
ReportResultsView* shownResult(const QWidget& page) {
  for (ReportResultsView* view : page.findChildren<ReportResultsView*>()) {
    if (view->isVisible() && !view->showsInitialView()) return view;
  }
  return nullptr;
}

// The real screen over `db`: generates the inventory report, exports it, switches kind away and
// back, and closes; prints what each step took.
void onTheScreen(const std::shared_ptr<AppDatabase>& db, int products) {
  QTemporaryDir documents;
  ResultPaints paints;
  qApp->installEventFilter(&paints);
  malloc_trim(0);
  const double heapBefore = heapInUse();
  const double residentBefore = resident();
  {
    auto cubit = std::make_shared<ReportsCubit>(useCasesOver(db, documents.path()), AppEdition::lounge, nullptr);
    // Connected before the screen follows the holder, so the data's arrival is noted before the
    // screen draws it: the longest wait until then is the loading's, the one after the drawing's.
    LoopWatch loop;
    QElapsedTimer clock;
    qint64 dataAt = -1;
    qint64 loadingWait = -1;
    const auto connection = QObject::connect(cubit.get(), &CubitSignals::stateChanged, [&] {
      if (dataAt >= 0 || !clock.isValid() || !cubit->state().inventoryReport) return;
      dataAt = clock.elapsed();
      loadingWait = loop.longest();
      loop.reset();
    });
    QWidget page;
    page.setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(&page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* screen = new ReportsScreen(cubit, QStringLiteral("bench-user"));
    layout->addWidget(screen);
    page.resize(kWindow);
    page.show();
    waitFor([&] { return page.isVisible(); });
    QCoreApplication::processEvents();
    cubit->setReportType(ReportTypeFilter::inventory);
    QCoreApplication::processEvents();

    paints.count = 0;
    loop.reset();
    clock.start();
    screen->generateReport();
    waitFor([&] { return dataAt >= 0; });
    waitFor([&] { return paints.count > 0; });
    const qint64 shownAt = clock.elapsed();
    const qint64 showingWait = loop.longest();
    QObject::disconnect(connection);
    QPointer<ReportResultsView> view = shownResult(page);
    const ReportTable* table = view ? view->findChild<ReportTable*>() : nullptr;
    const int rows = table ? table->model()->rowCount() : 0;
    std::printf("%d products: the screen shows a %d-row report %lld ms after its data (%lld ms after the press); "
                "the event loop waited at most %lld ms while it loaded, %lld ms while it was shown\n",
                products, rows, static_cast<long long>(shownAt - dataAt), static_cast<long long>(shownAt),
                static_cast<long long>(loadingWait), static_cast<long long>(showingWait));
    std::printf("  held while shown: heap %.1f MB, resident %.1f MB above the figures before the screen\n",
                megabytes(heapInUse() - heapBefore), megabytes(resident() - residentBefore));

    clock.restart();
    loop.reset();
    bool exported = false;
    bool done = false;
    screen->exportReport(false).then(&page, [&](bool written) {
      exported = written;
      done = true;
    });
    waitFor([&] { return done; });
    QCoreApplication::processEvents();
    const bool same = view && shownResult(page) == view.data();
    std::printf("  an Excel export: %s in %lld ms (event loop waited at most %lld ms); the view shown after it %s\n",
                exported ? "written" : "FAILED", static_cast<long long>(clock.elapsed()),
                static_cast<long long>(loop.longest()), same ? "is the one made before" : "WAS MADE AGAIN");

    cubit->setReportType(ReportTypeFilter::sales);
    QCoreApplication::processEvents();
    paints.count = 0;
    clock.restart();
    cubit->setReportType(ReportTypeFilter::inventory);
    waitFor([&] { return paints.count > 0; });
    std::printf("  away to sales and back: shown again after %lld ms, %s\n", static_cast<long long>(clock.elapsed()),
                view && shownResult(page) == view.data() ? "the same view" : "A NEW VIEW");
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  qApp->removeEventFilter(&paints);
  const double heapAfter = heapInUse();
  const double residentAfter = resident();
  malloc_trim(0);
  std::printf("  after it is closed: heap %.1f MB, resident %.1f MB above the figures before (%.1f MB resident "
              "once the allocator hands its free pages back)\n",
              megabytes(heapAfter - heapBefore), megabytes(residentAfter - residentBefore),
              megabytes(resident() - residentBefore));
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  installArabicLocale();
  AppTheme::install(app);
  Logger::setSinkForTesting([](const LogRecord&) {});

  const RatioOptions tableOptions{
      .repetitions = 9, .minSeconds = 0.3, .batch = 1, .clock = RatioClock::processCpu, .target = std::nullopt};
  for (const int products : {1000, 10000}) {
    auto db = generatedBenchFile(QStringLiteral("reports_inventory_%1_low.db").arg(products), shopLowOnEveryProduct(products));
    const DateTime start = DateTime::local(2024, 1, 1), end = DateTime::local(2024, 1, 31);
    const InventoryReportData data =
        db->run([=](AppDatabase& d) { return ReportsLocalDataSource(d).generateInventoryReport(start, end); }).result();
    const QTemporaryDir documents;
    const Report report = useCasesOver(db, documents.path())
                              .generateInventoryReport->call({start, end, QStringLiteral("bench-user")})
                              .result()
                              .value();
    std::printf("inventory of %d products: %zu low on stock, %zu out of stock\n", products,
                data.lowStockProducts.size(), data.outOfStockProducts.size());
    std::fflush(stdout);
    onTheScreen(db, products);

    auto state = std::make_shared<const ReportsState>(inventoryState(report));
    auto table = std::make_shared<const ReportTableContent>(lowStockTable(*state));
    auto rows = std::make_shared<const std::vector<ProductStockInfo>>(data.lowStockProducts);
    const std::string count = products == 1000 ? "1,000" : "10,000";
    registerRatio(
        "report table of " + count + " rows / bare table view of the same texts",
        [table] {
          return RatioSides{[table] { showOnce(new ReportTable(*table)); },
                            [table] { showOnce(bareView(new TextRowsModel(table->columns, table->rows))); }};
        },
        tableOptions);
    registerRatio(
        "inventory result of " + count + " products / bare table view of the products",
        [state, rows] {
          return RatioSides{[state] { showOnce(new ReportResultsView(*state)); },
                            [rows] { showOnce(bareView(new StockRowsModel(*rows))); }};
        },
        tableOptions);
  }
  return runRatioBenchmarks(argc, argv);
}
