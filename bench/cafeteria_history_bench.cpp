// The 30-day order history of a busy cafeteria (9,000 orders with 27,000 lines, a third of them
// walk-in orders collected by a sale) through the cafeteria data source, against one
// hand-written join of the orders and their lines over the same window that reads the fields the
// history shows; and the history half's view over those orders, opened and painted in a 1366 × 768
// right-to-left window, against a bare QListView of one joined text per order (rows of one height) in the same window
// (timed by the process's CPU time).

#include "core/database/app_database.h"
#include "core/database/cafeteria_settlement.h"
#include "core/utils/id_generator.h"
#include "core/utils/logger.h"
#include "core/theme/app_theme.h"
#include "features/cafeteria/data/datasources/cafeteria_local_data_source.h"
#include "features/cafeteria/presentation/widgets/cafeteria_order_parts.h"
#include "features/cafeteria/presentation/widgets/order_history_view.h"
#include "l10n/app_localizations.h"
#include "ratio_runner.h"
#include "support/lounge_data_generator.h"

#include <QApplication>
#include <QFile>
#include <QListView>
#include <QPixmap>
#include <QStringListModel>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>
#include <random>

namespace {

using namespace orvanta;

// The order count is part of the file's name, so a new count generates a new file. The lines per
// order and the other generated values are not: after changing those, delete the old file, or it
// is reused as it stands.
constexpr int64_t kOrders = 9000;
constexpr int64_t kLinesPerOrder = 3;
const DateTime kFrom = DateTime::local(2025, 1, 1);
// The last instant that counts, since the join's BETWEEN includes both ends. The generated times
// stop about four hours earlier, so all the orders fall inside the window and main can insist on
// the full line count.
const DateTime kTo = DateTime::local(2025, 1, 30, 23, 59, 59, 999);

// Returns the kept file, or fills a new one and waits until that is done, so callers always read
// finished data. Existence is tested before the database is opened, because opening may create the
// file and hide that it still needs filling.
std::shared_ptr<AppDatabase> cafeteriaFile() {
  const QString path = QString::fromStdString(benchScratchFolder()) + QStringLiteral("/cafeteria_history_%1.db").arg(kOrders);
  const bool exists = QFile::exists(path);
  auto db = AppDatabase::overFile(path);
  if (exists) return db;
  db->run([](AppDatabase& d) {
      (void)generateLoungeData(d, yearsOfALounge(2000, 500));
      std::vector<std::pair<QString, QString>> products;
      // Sorted by id, so that the seeded draws below index a list of settled order. The list must
      // not be empty, as its size is the divisor when a product is drawn.
      for (const SqlRow& row : d.select("SELECT id, name FROM products WHERE is_deleted = 0 ORDER BY id")) {
        products.emplace_back(row.at(0).toText(), row.at(1).toText());
      }
      const QString employee = d.selectOne("SELECT id FROM users LIMIT 1")->at(0).toText();
      // The fixed seed repeats the times, products, quantities and prices at each generation; the
      // ids come from newUuidV4 instead.
      std::mt19937_64 random(20250130);
      // One transaction around all 38,700 inserts (9,000 orders, 27,000 lines, 2,700 sales);
      // otherwise SQLite would commit after each statement.
      d.transaction([&] {
        for (int64_t n = 0; n < kOrders; ++n) {
          const QString order = newUuidV4();
          // The offset is below 2,577,600 seconds, which is 29 days and 20 hours, so the latest
          // possible order is at 19:59:59 on 30 January.
          const DateTime at = kFrom.addSeconds(static_cast<int64_t>(random() % (29LL * 86400 + 20 * 3600)));
          // The two patterns overlap at multiples of 30: order 30 is both a walk-in and cancelled.
          // That makes 3,000 walk-in orders, 300 of them cancelled, and 900 cancelled orders
          // altogether.
          const bool walkIn = n % 3 == 0;
          const char* status = n % 10 == 0 ? "cancelled" : "completed";
          // The lines are held back here because the order's row goes in before its lines yet
          // already needs their total.
          struct Line {
            QString productId, productName;
            int64_t quantity, price;
          };
          std::vector<Line> lines;
          int64_t total = 0;
          for (int64_t l = 0; l < kLinesPerOrder; ++l) {
            const auto& product = products[random() % products.size()];
            const int64_t quantity = 1 + static_cast<int64_t>(random() % 3);
            // Prices run from 500 to 2,450 in steps of 50. Two pieces at 700 add 1,400 to the
            // total.
            const int64_t price = 500 + static_cast<int64_t>(random() % 40) * 50;
            total += quantity * price;
            lines.push_back({product.first, product.second, quantity, price});
          }
          d.execute("INSERT INTO cafeteria_orders (id, session_id, customer_name, total, status, employee_id, "
                    "completed_at, created_at, updated_at) VALUES (?, NULL, ?, ?, ?, ?, ?, ?, ?)",
                    {order, walkIn ? QStringLiteral("زائر") : QStringLiteral("طاولة"), total, QString::fromLatin1(status),
                     employee, at, at, at});
          for (size_t l = 0; l < lines.size(); ++l) {
            const Line& line = lines[l];
            // The cost is half the line's total, exact because each total is a multiple of 50: 3 ×
            // 550 = 1,650 gives 825. Each line is a microsecond later than the one before, so
            // sorting by created_at keeps their order.
            d.execute("INSERT INTO cafeteria_order_items (id, order_id, product_id, product_name, quantity, unit_price, "
                      "total, total_cost_snapshot, cost_basis, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, "
                      "'moving_weighted_average_verified', ?)",
                      {newUuidV4(), order, line.productId, line.productName, line.quantity, line.price,
                       line.quantity * line.price, line.quantity * line.price / 2, at.addMicroseconds(int64_t(l))});
          }
          // The string_view compares the characters; a plain == on the pointer would compare
          // addresses. Cancelled walk-in orders get no sale.
          if (walkIn && std::string_view(status) == "completed") {
            d.execute("INSERT INTO transactions (id, type, amount, payment_method, idempotency_key, employee_id, notes, "
                      "created_at, updated_at) VALUES (?, 'sale', ?, 'cash', ?, ?, ?, ?, ?)",
                      {newUuidV4(), total, cafeteriaWalkInSaleIdempotencyKey(order), employee, cafeteriaWalkInSaleNote(order),
                       at, at});
          }
        }
      });
    }).waitForFinished();
  return db;
}

// What the history shows of each line, straight from the rows: the order's fields (its time
// read as a date-time, as the list shows it) beside the line's.
struct JoinedLine {
  QString orderId, sessionId, customerName, status, employeeId, productId, productName, lineId;
  int64_t orderTotal = 0, quantity = 0, unitPrice = 0, lineTotal = 0;
  DateTime createdAt;
};

// Gives one JoinedLine per order line and returns how many there were, the number main checks
// against history(). The inner join would drop an order without lines, but here each order has
// three.
size_t handWritten(AppDatabase& d) {
  std::vector<JoinedLine> lines;
  // julianday compares the times as instants rather than as text. The order id settles ties, so
  // the lines of two orders made at the same time don't mix.
  for (const SqlRow& row : d.select(
           "SELECT o.id, o.session_id, o.customer_name, o.total, o.status, o.employee_id, o.created_at, "
           "i.product_id, i.product_name, i.quantity, i.unit_price, i.total, i.id FROM cafeteria_orders o "
           "JOIN cafeteria_order_items i ON i.order_id = o.id "
           "WHERE o.is_deleted = 0 AND julianday(o.created_at) BETWEEN julianday(?) AND julianday(?) "
           "ORDER BY julianday(o.created_at) DESC, o.id, i.created_at ASC",
           {kFrom, kTo})) {
    JoinedLine line;
    // The positions follow the SELECT list above, where the line's own id comes last, at 12. A
    // column added in the middle shifts all those after it.
    line.orderId = row.at(0).toText();
    line.sessionId = row.at(1).toText();
    line.customerName = row.at(2).toText();
    line.orderTotal = row.at(3).toInt();
    line.status = row.at(4).toText();
    line.employeeId = row.at(5).toText();
    line.createdAt = row.at(6).toDateTime();
    line.productId = row.at(7).toText();
    line.productName = row.at(8).toText();
    line.quantity = row.at(9).toInt();
    line.unitPrice = row.at(10).toInt();
    line.lineTotal = row.at(11).toInt();
    line.lineId = row.at(12).toText();
    lines.push_back(std::move(line));
  }
  return lines.size();
}

// Counts lines rather than orders, so that the result can be compared with the join's row count.
// The null arguments are collaborators this read has to manage without.
size_t history(AppDatabase& d) {
  size_t lines = 0;
  for (const CafeteriaOrder& order : CafeteriaLocalDataSource(d, nullptr, nullptr, nullptr).getOrderHistory(kFrom, kTo)) {
    lines += order.items.size();
  }
  return lines;
}

// `content` in a shown right-to-left window off the screen, painted once.
void openAndPaint(QWidget* content) {
  QWidget window;
  window.setAttribute(Qt::WA_DontShowOnScreen);
  window.setLayoutDirection(Qt::RightToLeft);
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(16, 16, 16, 16);
  // The layout makes the window the parent of `content`, so the window deletes it on return.
  // Callers must pass a new heap widget each time and not touch it afterwards.
  layout->addWidget(content);
  window.resize(1366, 768);
  window.show();
  // Delivers the events already posted, such as layout requests, so that the frame is painted with
  // its final geometry.
  QCoreApplication::sendPostedEvents();
  const QPixmap frame = window.grab();
  benchmark::DoNotOptimize(frame.cacheKey());
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before QApplication, which picks its platform plugin when constructed. A platform
  // already set in the environment is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  installArabicLocale();
  AppTheme::install(app);
  Logger::setSinkForTesting([](const LogRecord&) {});
  auto db = cafeteriaFile();
  const size_t viaHistory = db->run([](AppDatabase& d) { return history(d); }).result();
  const size_t viaJoin = db->run([](AppDatabase& d) { return handWritten(d); }).result();
  std::printf("the history read %zu lines, the join %zu\n", viaHistory, viaJoin);
  // Both reads must find 9,000 × 3 = 27,000 lines; otherwise the sides would not be doing the same
  // work, and the program ends before timing anything.
  if (viaHistory != viaJoin || viaJoin != static_cast<size_t>(kOrders * kLinesPerOrder)) return 1;
  registerRatio("cafeteria 30-day history / one hand-written join (9,000 orders, 27,000 lines)", [db] {
    // Each side makes one database request and waits for it, so the cost of handing work over
    // falls on both.
    return RatioSides{[db] { (void)db->run([](AppDatabase& d) { return history(d); }).result(); },
                      [db] { (void)db->run([](AppDatabase& d) { return handWritten(d); }).result(); }};
  }, RatioOptions{.repetitions = 7, .minSeconds = 1.0, .target = 1.5});

  // The orders are read into the state once, before the runs, so the view's timing contains no
  // database work.
  auto state = std::make_shared<CafeteriaState>();
  state->view = CafeteriaView::history;
  state->historyPeriod = CafeteriaHistoryPeriod::last30Days;
  state->historyOrders = db->run([](AppDatabase& d) {
                             return CafeteriaLocalDataSource(d, nullptr, nullptr, nullptr).getOrderHistory(kFrom, kTo);
                           }).result();
  // Joined ahead of the runs too, which leaves the bare list only its model, layout and painting
  // to pay for.
  QStringList texts;
  for (const CafeteriaOrder& order : state->historyOrders) {
    texts << orderReference(order) + QLatin1Char(' ') + orderRelationLabel(order) + QLatin1Char(' ') +
                 orderItemsSummary(order) + QLatin1Char(' ') + QString::number(order.total);
  }
  registerRatio("cafeteria 30-day history view: open and paint (9,000 orders) / bare QListView of the same texts", [state, texts] {
    return RatioSides{[state] {
                        // 1334 is the window's width less the layout's margins: 1366 − 2 × 16. The
                        // callbacks do nothing, as nobody clicks in this window.
                        openAndPaint(new OrderHistoryView(*state, 1334, [](CafeteriaHistoryPeriod) {}, [] {}));
                      },
                      [texts] {
                        auto* list = new QListView;
                        // Lets the list measure one row and use its height for the rest, instead
                        // of measuring all 9,000.
                        list->setUniformItemSizes(true);
                        // A view does not own its model, so the list is made its parent and both
                        // go when the window does.
                        list->setModel(new QStringListModel(texts, list));
                        openAndPaint(list);
                      }};
  }, RatioOptions{.repetitions = 7, .minSeconds = 1.0, .clock = RatioClock::processCpu, .target = 1.5});
  return runRatioBenchmarks(argc, argv);
}
