// The lists whose length grows with the data, each against a bare Qt view showing the same texts
// in the same run, at 1,000, 10,000 and 50,000 rows of a generated shop:
//   - the inventory list (the kit's painted list over the inventory screen's own rows) against a
//     QListView over a model that joins the same texts as it is asked for them;
//   - the point of sale's product grid against a QListView in icon mode with the same texts;
//   - the sales history's list (the kit's list fed with rows made as the sales history page makes
//     its rows from the money history's events) against a QListView of the same texts.
// Paths, each in a 1366 × 768 right-to-left window: opening (from nothing to the first painted
// frame), a scroll of one page, one search keystroke (typed, then deleted: two filters and two
// paints) and the update after a sale (three products' stock, or one new event at the top).
// Ratios are timed by the process's CPU time, so other programs on a loaded machine fall on
// neither side.

#include "core/database/app_database.h"
#include "core/database/daos/products_dao.h"
#include "core/database/ledgers/money_event_projection.h"
#include "core/theme/app_theme.h"
#include "core/utils/arabic_format.h"
#include "core/utils/logger.h"
#include "core/media/managed_media_store.h"
#include "core/utils/audit_logger.h"
#include "core/widgets/card_grid_view.h"
#include "core/widgets/dense_list.h"
#include "core/widgets/dense_list_view.h"
#include "features/audit/data/repositories/audit_repository_impl.h"
#include "features/inventory/data/datasources/inventory_value_pool_store.h"
#include "features/inventory/data/datasources/mwa_stock_writer.h"
#include "features/inventory/data/models/inventory_models.h"
#include "features/inventory/data/repositories/inventory_repository_impl.h"
#include "features/inventory/presentation/pages/inventory_screen.h"
#include "features/inventory/presentation/widgets/product_form_rules.h"
#include "features/inventory/presentation/widgets/product_list_item.h"
#include "features/pos/presentation/widgets/pos_widgets.h"
#include "features/sales_history/presentation/pages/sales_history_labels.h"
#include "l10n/app_localizations.h"
#include "ratio_runner.h"

#include "support/generated_bench_file.h"
#include "support/inventory_screen_dependencies.h"
#include "support/loop_watch.h"
#include "support/process_memory.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QListView>
#include <QPixmap>
#include <QScrollBar>
#include <QVBoxLayout>

#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

using namespace orvanta;

const QSize kWindow(1366, 768);

// A shown right-to-left window around `content`, not on the screen.
struct Window {
  QWidget window;
  explicit Window(QWidget* content) {
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(content);
    window.resize(kWindow);
    window.show();
    QCoreApplication::sendPostedEvents();
  }
  void paint() {
    QCoreApplication::sendPostedEvents();
    const QPixmap frame = window.grab();
    benchmark::DoNotOptimize(frame.cacheKey());
  }
};

// Texts joined for the bare view, made when asked.
class TextsModel final : public QAbstractListModel {
 public:
  explicit TextsModel(std::function<QString(int)> text, int count) : text_(std::move(text)), count_(count) {}
  void reset(int count) {
    beginResetModel();
    count_ = count;
    endResetModel();
  }
  void changed(int row) { emit dataChanged(index(row), index(row)); }
  [[nodiscard]] int rowCount(const QModelIndex& = {}) const override { return count_; }
  [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole) return {};
    return text_(index.row());
  }

 private:
  std::function<QString(int)> text_;
  int count_;
};

QListView* bareList(TextsModel* model, bool grid) {
  auto* view = new QListView;
  view->setModel(model);
  model->setParent(view);
  if (grid) {
    view->setViewMode(QListView::IconMode);
    view->setGridSize(QSize(168, 120));
    view->setUniformItemSizes(true);
    view->setResizeMode(QListView::Adjust);
    view->setWordWrap(true);
  }
  return view;
}

QString inventoryTexts(const Product& p) {
  return p.name + QLatin1Char('\n') + p.barcode.value_or(p.id.left(8)) + QStringLiteral(" · عام · ") +
         posMoneyText(p.price) + QStringLiteral(" · ") + formatNumber(p.quantity) + QLatin1Char(' ') +
         productUnitLabel(p.unit) + QStringLiteral(" · ") + stockStatusLabel(stockStatusOf(p));
}

QString cardTexts(const Product& p) {
  return p.name + QLatin1Char('\n') + posMoneyText(p.price) + QStringLiteral("  ") + ProductCard::stockLabel(p);
}

DenseListRow historyRow(const MoneyEvent& e) {
  DenseListRow row;
  row.id = e.id;
  row.key = QStringLiteral("history-row:");
  row.title = historyKind(e.kind);
  QStringList parts{historyDate(e.occurredAt) + QLatin1Char(' ') + historyTime(e.occurredAt), historyMethod(e.paymentMethod)};
  if (e.customerId) parts << QStringLiteral("عميل ") + e.customerId->left(6);
  row.subtitle = parts.join(QStringLiteral(" · "));
  row.subtitleMaxLines = 2;
  row.titleWidth = 160;
  row.trailing.push_back(ListPart::figure({}, historyMoney(e.amount), AppTextStyles::bodyStrong()));
  row.trailingSpacing = 2;
  row.tappable = true;
  return row;
}

QString historyTexts(const MoneyEvent& e) {
  return historyKind(e.kind) + QLatin1Char('\n') + historyDate(e.occurredAt) + QLatin1Char(' ') +
         historyTime(e.occurredAt) + QStringLiteral(" · ") + historyMethod(e.paymentMethod) + QStringLiteral("  ") +
         historyMoney(e.amount);
}

// The products a keystroke leaves: those whose name holds `query` (all for an empty one).
template <class T, class Name>
std::vector<T> filtered(const std::vector<T>& all, const QString& query, Name name) {
  if (query.isEmpty()) return all;
  std::vector<T> out;
  for (const T& item : all) {
    if (name(item).contains(query)) out.push_back(item);
  }
  return out;
}

// What one kind of list needs: its data, how the kit shows it and how the bare view shows it.
struct Lists {
  std::vector<Product> products;
  std::vector<MoneyEvent> events;
};

enum class Kind { inventory, grid, history };

// One list, shown, with its data: the kit's side or the bare side.
class Shown {
 public:
  Shown(Kind kind, std::shared_ptr<const Lists> data, bool kit) : kind_(kind), data_(std::move(data)), kit_(kit) {
    products_ = data_->products;
    events_ = data_->events;
    QWidget* content = nullptr;
    if (kit_ && kind_ == Kind::grid) {
      grid_ = new ProductGrid;
      grid_->setProducts(products_);
      content = grid_;
    } else if (kit_) {
      model_ = new DenseListModel;
      panel_ = new DenseListPanel({}, kind_ == Kind::inventory ? ProductListItem::tableHeader() : nullptr);
      model_->setParent(panel_);
      fill();
      panel_->setModel(model_);
      content = panel_;
    } else {
      bareModel_ = new TextsModel([this](int i) { return text(i); }, count());
      bare_ = bareList(bareModel_, kind_ == Kind::grid);
      content = bare_;
    }
    window_ = std::make_unique<Window>(content);
    window_->paint();
  }

  void scrollPage() {
    QAbstractScrollArea* area = grid_ ? static_cast<QAbstractScrollArea*>(grid_->view())
                                : panel_ ? static_cast<QAbstractScrollArea*>(panel_->view())
                                         : bare_;
    QScrollBar* bar = area->verticalScrollBar();
    bar->setValue(bar->value() + bar->pageStep() > bar->maximum() ? 0 : bar->value() + bar->pageStep());
    window_->paint();
  }

  void keystroke() {
    for (const QString& query : {QStringLiteral("7"), QString()}) {
      products_ = filtered(data_->products, query, [](const Product& p) { return p.name; });
      events_ = filtered(data_->events, query, [](const MoneyEvent& e) { return e.id; });
      show();
    }
  }

  void sale() {
    if (kind_ == Kind::history) {
      MoneyEvent e = events_.front();
      e.id = QStringLiteral("new-%1").arg(++sales_);
      events_.insert(events_.begin(), e);
      show();
      return;
    }
    const size_t n = products_.size();
    for (const size_t i : {size_t{0}, n / 2, n - 1}) products_[i].quantity = std::max(0.0, products_[i].quantity - 1);
    if (kit_ && kind_ == Kind::grid) {
      grid_->setProducts(products_);
    } else if (kit_) {
      fill();
    } else if (kind_ == Kind::grid) {
      for (const size_t i : {size_t{0}, n / 2, n - 1}) bareModel_->changed(static_cast<int>(i));
    } else {
      bareModel_->reset(count());
      bare_->doItemsLayout();
    }
    window_->paint();
  }

 private:
  [[nodiscard]] int count() const {
    return static_cast<int>(kind_ == Kind::history ? events_.size() : products_.size());
  }
  [[nodiscard]] QString text(int i) const {
    switch (kind_) {
      case Kind::inventory: return inventoryTexts(products_[static_cast<size_t>(i)]);
      case Kind::grid: return cardTexts(products_[static_cast<size_t>(i)]);
      case Kind::history: return historyTexts(events_[static_cast<size_t>(i)]);
    }
    return {};
  }
  void fill() {
    if (kind_ == Kind::inventory) {
      model_->setUniformRowHeights(true);
      model_->setSource(count(), [this](int i) {
        return ProductListItem::row(products_[static_cast<size_t>(i)], QStringLiteral("عام"), {true, true, false});
      });
    } else {
      model_->setSource(count(), [this](int i) { return historyRow(events_[static_cast<size_t>(i)]); });
    }
  }
  void show() {
    if (grid_) {
      grid_->setProducts(products_);
    } else if (model_) {
      fill();
    } else {
      bareModel_->reset(count());
      // A reset view lays its rows out on a timer of its own, which the program's event loop runs
      // before the next frame: the frame taken here shows the filtered rows only when it has run.
      bare_->doItemsLayout();
    }
    window_->paint();
  }

  Kind kind_;
  std::shared_ptr<const Lists> data_;
  bool kit_;
  std::vector<Product> products_;
  std::vector<MoneyEvent> events_;
  ProductGrid* grid_ = nullptr;
  DenseListPanel* panel_ = nullptr;
  DenseListModel* model_ = nullptr;
  QListView* bare_ = nullptr;
  TextsModel* bareModel_ = nullptr;
  std::unique_ptr<Window> window_;
  int sales_ = 0;
};

// The shown lists of one path, kept for its repetitions: a scroll or a keystroke leaves a list as
// it found it, and showing 50,000 rows again for every repetition would be most of the run. One
// path's at a time; released before the application goes.
struct KeptLists {
  std::string path;
  std::shared_ptr<Shown> kit;
  std::shared_ptr<Shown> bare;
};
KeptLists& keptLists() {
  static KeptLists kept;
  return kept;
}

const char* nameOf(Kind kind) {
  switch (kind) {
    case Kind::inventory: return "inventory list";
    case Kind::grid: return "pos grid";
    case Kind::history: return "sales history";
  }
  return "";
}

double residentMegabytes() { return static_cast<double>(statusKilobytes("VmRSS")) / 1024.0; }

// The real inventory screen with its state holder over a generated file of `products` products,
// in a shown window (run under a display server for the window's figures): prints the time from
// showing the screen to its list drawn, the longest the event loop went unanswered meanwhile, and
// the resident memory the shown screen holds. Returns that memory in megabytes.
double inventoryScreenFigures(int products) {
  // The shop's first ten days, with fewer customers.
  LoungeDataOptions options = aShopsFirstMonth(products, 200);
  options.customers = 50;
  options.days = 10;
  auto db = generatedBenchFile(QStringLiteral("inventory_screen_%1.db").arg(products), options);
  const QTemporaryDir media;
  const auto now = [] { return DateTime::local(2024, 2, 1, 10); };
  auto audit = std::make_shared<AuditRepositoryImpl>(*db);
  auto pool = std::make_shared<InventoryValuePoolStore>(*db, now);
  auto repository = std::make_shared<InventoryRepositoryImpl>(
      db, std::make_shared<AuditLogger>(*audit), std::make_shared<MwaStockWriter>(*db, pool),
      std::make_shared<ManagedMediaStore>([path = media.path()] { return path; }), now);
  malloc_trim(0);
  const double before = residentMegabytes();
  double held = 0;
  {
    User user;
    user.id = QStringLiteral("u-1");
    user.username = QStringLiteral("manager");
    user.role = UserRole::admin;
    InventoryScreen::Dependencies deps = inventoryScreenDependencies(repository, user);
    LoopWatch loop;
    QElapsedTimer clock;
    clock.start();
    QWidget window;
    window.setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* screen = new InventoryScreen(std::move(deps));
    layout->addWidget(screen);
    window.resize(kWindow);
    window.show();
    const auto drawn = [&] {
      for (DenseListView* view : window.findChildren<DenseListView*>()) {
        if (view->isVisible() && view->model() && view->model()->rowCount() == products && view->paintedRows().first == 0)
          return true;
      }
      return false;
    };
    (void)waitFor(drawn, 120000);
    const qint64 shownAt = clock.elapsed();
    const qint64 stall = loop.longest();
    malloc_trim(0);
    held = residentMegabytes() - before;
    std::printf("inventory screen of %d products: list drawn %lld ms after the window was shown; the event loop "
                "waited at most %lld ms meanwhile; the shown screen holds %.1f MB resident\n",
                products, static_cast<long long>(shownAt), static_cast<long long>(stall), held);
    std::fflush(stdout);
  }
  return held;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  installArabicLocale();
  AppTheme::install(app);
  Logger::setSinkForTesting([](const LogRecord&) {});

  if (argc > 1 && std::strcmp(argv[1], "--screen-figures") == 0) {
    const double small = inventoryScreenFigures(100);
    (void)inventoryScreenFigures(10000);
    const double large = inventoryScreenFigures(50000);
    std::printf("the screen with 50,000 products holds %.1f MB more than with 100\n", large - small);
    return 0;
  }

  const RatioOptions options{
      .repetitions = 7, .minSeconds = 0.3, .batch = 1, .clock = RatioClock::processCpu, .target = 1.5};
  // A call of the sales history at 50,000 rows takes seconds on the bare side (its view lays out
  // every row): fewer repetitions of two pairs each keep the run inside the harness's time.
  RatioOptions longOptions = options;
  longOptions.repetitions = 3;
  longOptions.minPairs = 2;
  for (const int rows : {1000, 10000, 50000}) {
    auto db = generatedBenchFile(QStringLiteral("list_views_%1.db").arg(rows), aShopsFirstMonth(rows, rows));
    auto lists = std::make_shared<Lists>();
    lists->products = db->run([](AppDatabase& d) {
                          std::vector<Product> out;
                          for (const ProductModel& m : ProductsDao(d).getAllProducts()) out.push_back(toEntity(m));
                          return out;
                        }).result();
    std::vector<MoneyEvent> events = db->run([](AppDatabase& d) {
                                         return MoneyEventProjection(d)
                                             .load(DateTime::local(2023, 12, 1), DateTime::local(2024, 3, 1))
                                             .events();
                                       }).result();
    if (events.size() > static_cast<size_t>(rows)) events.resize(static_cast<size_t>(rows));
    lists->events = std::move(events);
    std::printf("%d rows: %zu products, %zu events\n", rows, lists->products.size(), lists->events.size());
    std::fflush(stdout);
    std::shared_ptr<const Lists> data = lists;
    const std::string count = std::to_string(rows);
    for (const Kind kind : {Kind::inventory, Kind::grid, Kind::history}) {
      const std::string name = std::string(nameOf(kind)) + " of " + count;
      const RatioOptions& chosen = kind == Kind::history && rows >= 50000 ? longOptions : options;
      registerRatio(
          name + ": open / bare QListView",
          [kind, data] {
            keptLists() = {};
            return RatioSides{[kind, data] { Shown(kind, data, true); }, [kind, data] { Shown(kind, data, false); }};
          },
          chosen);
      using Step = void (Shown::*)();
      const std::pair<const char*, Step> steps[] = {
          {": scroll a page", &Shown::scrollPage}, {": search keystroke", &Shown::keystroke}, {": after a sale", &Shown::sale}};
      for (const auto& [label, step] : steps) {
        const std::string path = name + label + " / bare QListView";
        // A sale adds to the list: each repetition starts from the list as loaded.
        const bool keeps = step != &Shown::sale;
        registerRatio(
            path,
            [kind, data, step, path, keeps] {
              KeptLists& kept = keptLists();
              if (!keeps || kept.path != path) {
                kept = {};
                kept.kit = std::make_shared<Shown>(kind, data, true);
                kept.bare = std::make_shared<Shown>(kind, data, false);
                kept.path = keeps ? path : std::string();
              }
              auto kit = kept.kit;
              auto bare = kept.bare;
              if (!keeps) kept = {};
              return RatioSides{[kit, step] { ((*kit).*step)(); }, [bare, step] { ((*bare).*step)(); }};
            },
            chosen);
      }
    }
  }
  const int code = runRatioBenchmarks(argc, argv);
  keptLists() = {};
  return code;
}
