// The reports screen's results over the sales report of a generated shop with 10,000 products
// (200,000 money rows in 2024), its first 1,000 and all 10,000 product rows, each shown in a
// 1366 × 768 window from nothing to its first painted frame:
//   - the report table of the products (its texts as the results view makes them) against a
//     bare QTableView over a plain model of the same texts;
//   - the whole result (headline figures, category chart, products and payment methods tables,
//     every text formatted from the report's data) against a bare QTableView whose model turns
//     the same products into plain number texts as it is asked for them.
// Also printed, once: the time the 10,000-row result takes to show and the memory it holds.
// Ratios are timed by the process's CPU time, so other programs on a loaded machine fall on
// neither side.

#include "core/database/app_database.h"
#include "core/theme/app_theme.h"
#include "core/utils/logger.h"
#include "features/reports/data/datasources/reports_local_data_source.h"
#include "features/reports/presentation/cubit/reports_state.h"
#include "features/reports/presentation/widgets/report_page_content.h"
#include "features/reports/presentation/widgets/report_panels.h"
#include "features/reports/presentation/widgets/report_results_view.h"
#include "l10n/app_localizations.h"
#include "ratio_runner.h"

#include "support/generated_bench_file.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QPixmap>
#include <QScrollArea>
#include <QTableView>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>
#include <unistd.h>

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

// The products of a sales report as plain number texts, made when asked.
class ProductsModel final : public QAbstractTableModel {
 public:
  explicit ProductsModel(const std::vector<TopSellingProduct>& products) : products_(products) {}
  [[nodiscard]] int rowCount(const QModelIndex& = {}) const override { return static_cast<int>(products_.size()); }
  [[nodiscard]] int columnCount(const QModelIndex& = {}) const override { return 4; }
  [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole) return {};
    const TopSellingProduct& p = products_[static_cast<size_t>(index.row())];
    switch (index.column()) {
      case 0: return p.productName;
      case 1: return QString::number(p.quantitySold);
      case 2: return QString::number(p.revenue);
      default: return QString::number(p.percentageOfTotal, 'f', 1);
    }
  }

 private:
  const std::vector<TopSellingProduct>& products_;
};

QTableView* bareView(QAbstractItemModel* model) {
  auto* view = new QTableView;
  view->setModel(model);
  model->setParent(view);
  view->verticalHeader()->hide();
  view->setShowGrid(false);
  return view;
}

ReportsState salesState(const SalesReportData& sales) {
  ReportsState state;
  state.selectedReportType = ReportTypeFilter::sales;
  state.salesReport = sales;
  return state;
}

// The products table of the sales result, as the results view makes it.
ReportTableContent productsTable(const ReportsState& state) {
  const std::optional<ReportPageContent> page = reportPageContentOf(state);
  for (const ReportPanelContent& panel : page->panels) {
    if (const auto* table = std::get_if<ReportTableContent>(&panel); table && table->columns.size() == 4) return *table;
  }
  return {};
}

double residentMegabytes() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> fields = statm.readAll().split(' ');
  return fields.size() > 1 ? fields[1].toDouble() * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  installArabicLocale();
  AppTheme::install(app);
  Logger::setSinkForTesting([](const LogRecord&) {});

  LoungeDataOptions options;
  options.moneyRows = 200000;
  options.products = 10000;
  options.categories = 40;
  options.customers = 1000;
  options.start = DateTime::local(2024, 1, 1, 10);
  options.days = 365;
  auto db = generatedBenchFile(QStringLiteral("reports_10000_products.db"), options);
  const SalesReportData sales = db->run([](AppDatabase& d) {
                                    return ReportsLocalDataSource(d).generateSalesReport(
                                        DateTime::local(2024, 1, 1), DateTime::local(2024, 12, 31));
                                  }).result();
  std::printf("sales 2024: %zu products\n", sales.topProducts.size());

  const double before = residentMegabytes();
  {
    const ReportsState state = salesState(sales);
    QElapsedTimer timer;
    timer.start();
    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(&window);
    auto* scroll = new QScrollArea(&window);
    scroll->setWidgetResizable(true);
    scroll->setWidget(new ReportResultsView(state));
    layout->addWidget(scroll);
    window.resize(kWindow);
    window.show();
    QCoreApplication::sendPostedEvents();
    (void)window.grab();
    const qint64 shown = timer.elapsed();
    std::printf("the %zu-product result: first frame after %lld ms, %.1f MB held while shown (%zu widgets)\n",
                sales.topProducts.size(), static_cast<long long>(shown), residentMegabytes() - before,
                static_cast<size_t>(window.findChildren<QWidget*>().size()));
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  std::printf("after it is closed: %.1f MB above the figure before it\n", residentMegabytes() - before);
  std::fflush(stdout);

  const RatioOptions tableOptions{
      .repetitions = 9, .minSeconds = 0.3, .batch = 1, .clock = RatioClock::processCpu, .target = std::nullopt};
  for (const int rows : {1000, 10000}) {
    SalesReportData part = sales;
    part.topProducts.resize(std::min<size_t>(part.topProducts.size(), static_cast<size_t>(rows)));
    auto state = std::make_shared<const ReportsState>(salesState(part));
    auto table = std::make_shared<const ReportTableContent>(productsTable(*state));
    const std::string count = rows == 1000 ? "1,000" : "10,000";
    registerRatio(
        "report table of " + count + " rows / bare table view of the same texts",
        [table] {
          return RatioSides{[table] { showOnce(new ReportTable(*table)); },
                            [table] { showOnce(bareView(new TextRowsModel(table->columns, table->rows))); }};
        },
        tableOptions);
    registerRatio(
        "sales result of " + count + " products / bare table view of the products",
        [state] {
          return RatioSides{[state] { showOnce(new ReportResultsView(*state)); },
                            [state] { showOnce(bareView(new ProductsModel(state->salesReport->topProducts))); }};
        },
        tableOptions);
  }
  return runRatioBenchmarks(argc, argv);
}
