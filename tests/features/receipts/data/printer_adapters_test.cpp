/*
 * Drives receipts through the TCP, spooler and PDF printing paths and checks the bytes, command
 * arguments and error texts that come out. Most tests set preferences through PrinterPreferences,
 * run an adapter or transport, and compare what a loopback printer or a fake lp script captured
 * with the receipt encoded again. Errors are read through failureOf, where an empty string means
 * the print succeeded. FakeLp swaps the process-wide PATH while it lives and spool files are named
 * by job id in the shared temp folder, so these tests must not overlap within one process.
 */
#include "features/receipts/data/repositories/printer_settings_repository.h"
#include "features/receipts/data/services/escpos/escpos_encoder.h"
#include "features/receipts/data/services/escpos/escpos_transport.h"
#include "features/receipts/data/services/escpos/receipt_rasterizer.h"
#include "features/receipts/data/services/escpos_printer_adapter.h"
#include "features/receipts/data/services/local_command_printer_adapter.h"

#include "features/receipts/support/printer_fixture.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QtConcurrentRun>

#include <sys/stat.h>

namespace orvanta {
namespace {

using testing::await;
using testing::failureOf;
using testing::FakeLp;
using testing::FakeNetworkPrinter;
using testing::PrinterPreferences;
using testing::SilentNetworkPrinter;

const QString kText = QStringLiteral("  Orvanta\n--------\nالإجمالي  30.00 ج.م\n");

TEST(PrinterSettingsRepository, DefaultsAndTheStoredForms) {
  PrinterPreferences p;
  EXPECT_EQ(p.settings->load(), (PrinterSettings{true, 80, std::nullopt, PrinterConnection::driver}));
  // An empty or unknown token falls back to driver instead of failing the load. DRIVER gives the
  // same result whether it is matched or falls back, so this does not settle case sensitivity.
  for (const char* token : {"", "usb", "DRIVER"}) {
    p.store->setString(QStringLiteral("receipts.connection"), QString::fromUtf8(token));
    EXPECT_EQ(p.settings->load().connection, PrinterConnection::driver) << token;
  }
  // The blanks around the name are cut on saving: the raw stored value is checked first, so
  // trimming in load alone would not pass.
  EXPECT_TRUE(p.settings->save({false, 58, QStringLiteral("  10.0.0.5:9101 "), PrinterConnection::escPosNetwork}));
  EXPECT_EQ(p.store->getString(QStringLiteral("receipts.printerName")), "10.0.0.5:9101");
  EXPECT_EQ(p.store->getString(QStringLiteral("receipts.connection")), "escpos_network");
  EXPECT_EQ(p.settings->load(),
            (PrinterSettings{false, 58, QStringLiteral("10.0.0.5:9101"), PrinterConnection::escPosNetwork}));
  // The earlier save left a name in the store, so a blank one has to remove the key rather than
  // merely skip writing it.
  EXPECT_TRUE(p.settings->save({true, 80, QStringLiteral("   "), PrinterConnection::escPosSpooler}));
  EXPECT_FALSE(p.store->containsKey(QStringLiteral("receipts.printerName")));
  EXPECT_EQ(p.settings->load().printerName, std::nullopt);
  EXPECT_EQ(p.settings->load().connection, PrinterConnection::escPosSpooler);
}

TEST(PrinterSettingsRepository, PlaceholderBusinessNamesCountAsUnset) {
  PrinterPreferences p;
  EXPECT_EQ(p.settings->businessName(), std::nullopt);
  // The brand name itself counts as no name, just as blanks do.
  for (const char* name : {"   ", "Orvanta"}) {
    p.store->setString(QStringLiteral("cafeName"), QString::fromUtf8(name));
    EXPECT_EQ(p.settings->businessName(), std::nullopt) << name;
  }
  p.store->setString(QStringLiteral("cafeName"), QStringLiteral("  Game Hub "));
  EXPECT_EQ(p.settings->businessName(), "Game Hub");
}

TEST(PrinterAddress, ParsesHostsPortsAndBracketedV6) {
  struct Case {
    const char* text;
    const char* host;
    int port;  // 0: invalid
  };
  // A leading colon or several colons without brackets leave the whole text as the host with port
  // 9100. Once a port is split off it must be plain digits from 1 to 65535, so "+91" is refused
  // although an integer parser would take the sign. After a closing bracket only a colon and a
  // port may follow.
  const Case cases[] = {
      {"printer.local", "printer.local", 9100}, {" 10.0.0.5:9101 ", "10.0.0.5", 9101},
      {":9100", ":9100", 9100},                  {"10.0.0.5:0", "", 0},
      {"10.0.0.5:70000", "", 0},                 {"10.0.0.5:", "", 0},
      {"10.0.0.5:abc", "", 0},                   {"10.0.0.5:+91", "", 0},
      {"fe80::1", "fe80::1", 9100},              {"[fe80::1]", "fe80::1", 9100},
      {"[fe80::1]:9200", "fe80::1", 9200},       {"[fe80::1]:x", "", 0},
      {"[fe80::1", "", 0},                       {"[fe80::1]9200", "", 0},
  };
  for (const Case& c : cases) {
    const QString text = QString::fromUtf8(c.text);
    // An invalid text that parses without throwing still fails here, since its expected port 0 and
    // empty host cannot match a parsed address.
    try {
      const PrinterAddress a = PrinterAddress::parse(text);
      EXPECT_EQ(a.host, c.host) << c.text;
      EXPECT_EQ(a.port, c.port) << c.text;
    } catch (const PrinterAdapterException& e) {
      EXPECT_EQ(c.port, 0) << c.text;
      EXPECT_EQ(e.message(), QStringLiteral("عنوان الطابعة غير صالح: ") + text.trimmed());
    }
  }
}

TEST(TcpEscPosTransport, APrinterReceivesExactlyTheEncodedReceipt) {
  FakeNetworkPrinter printer;
  PrinterPreferences p;
  p.use(PrinterConnection::escPosNetwork, printer.address());
  EscPosPrinterAdapter adapter(p.settings);
  EXPECT_EQ(failureOf(adapter.print({QStringLiteral("job-1"), kText, 58, false})), QString());
  // The expected bytes are drawn afresh from the same text and width, so the comparison holds only
  // while drawing and encoding give the same result each time.
  const QByteArray expected = EscPosEncoder().encode(ReceiptRasterizer().rasterizeNow(kText, 58));
  // received() waits until the connection has closed, so the buffer is complete when it is
  // compared.
  EXPECT_EQ(printer.received().front(), expected);
}

TEST(TcpEscPosTransport, AClosedPortSaysThePrinterIsOffline) {
  const quint16 port = testing::closedPort();
  TcpEscPosTransport transport(QStringLiteral("127.0.0.1:%1").arg(port));
  // send blocks and reports by throwing, so it runs on a pool thread whose future carries the
  // exception. Capturing by reference works because failureOf waits for the end before the locals
  // go.
  const QString message = failureOf(QtConcurrent::run([&] { transport.send("x", QStringLiteral("j")); }));
  const QString lead = QStringLiteral("الطابعة غير متصلة (127.0.0.1:%1): ").arg(port);
  EXPECT_TRUE(message.startsWith(lead)) << message.toStdString();
  // Something must follow the lead, namely the reason for the failed connection.
  EXPECT_GT(message.size(), lead.size());
}

// Bytes the kernel took are not yet printed: a printer that never reads keeps them queued here.
TEST(TcpEscPosTransport, APrinterThatNeverReadsTimesOutInsteadOfCountingAsPrinted) {
  SilentNetworkPrinter printer;
  TcpEscPosTransport transport(printer.address(), 300);
  const QByteArray receipt(40000, '\x55');  // the size of a long raster receipt
  QElapsedTimer elapsed;
  elapsed.start();
  const QString message = failureOf(QtConcurrent::run([&] { transport.send(receipt, QStringLiteral("j")); }));
  EXPECT_EQ(message, QStringLiteral("انتهت مهلة الاتصال بالطابعة (127.0.0.1:%1)").arg(printer.port()));
  // The lower bound sits a little under the 300 ms limit to allow for timer rounding; the upper
  // one shows that the given limit ended the wait.
  EXPECT_GE(elapsed.elapsed(), 250);
  EXPECT_LT(elapsed.elapsed(), 5000);
}

// The timed-out connection is reset: what the kernel still held of the receipt is dropped, so a
// printer that reads again later prints the retry only, not the failed job besides.
TEST(TcpEscPosTransport, ATimedOutReceiptIsNotPrintedLaterBesideItsRetry) {
  SilentNetworkPrinter printer;
  TcpEscPosTransport transport(printer.address(), 300);
  const QByteArray receipt(40000, '\x55');
  EXPECT_EQ(failureOf(QtConcurrent::run([&] { transport.send(receipt, QStringLiteral("j")); })),
            QStringLiteral("انتهت مهلة الاتصال بالطابعة (127.0.0.1:%1)").arg(printer.port()));
  // Reading starts after the first send has failed, so the first connection can yield just what
  // had already reached the printer's small buffer.
  printer.startReading();
  EXPECT_EQ(failureOf(QtConcurrent::run([&] { transport.send(receipt, QStringLiteral("j")); })), QString());
  const std::vector<QByteArray> connections = printer.ended(2);
  ASSERT_EQ(connections.size(), 2u);
  // Whole receipts are counted: the retry's 40000 bytes match once, while the first connection,
  // listed first by order of acceptance, must hold fewer.
  EXPECT_EQ(std::count(connections.begin(), connections.end(), receipt), 1);
  EXPECT_LT(connections[0].size(), receipt.size());
}

TEST(EscPosPrinterAdapter, RefusesBeforeDrawingWhenItCannotPrint) {
  PrinterPreferences p;
  p.use(PrinterConnection::escPosNetwork, std::nullopt);
  EscPosPrinterAdapter adapter(p.settings);
  // The request's last field is false, so the automatic printing switch applies. Here it is on,
  // and the missing printer name is what stops the job.
  EXPECT_EQ(failureOf(adapter.print({QStringLiteral("j"), kText, 80, false})), "حدد الطابعة في إعدادات الطباعة");
  p.use(PrinterConnection::escPosNetwork, QStringLiteral("printer"), false);
  EXPECT_EQ(failureOf(adapter.print({QStringLiteral("j"), kText, 80, false})), "Automatic receipt printing is off");
}

TEST(EscPosPrinterAdapter, TheSpoolerPrintsRawThroughLp) {
  FakeLp lp;
  PrinterPreferences p;
  p.use(PrinterConnection::escPosSpooler, QStringLiteral("Thermal"));
  EscPosPrinterAdapter adapter(p.settings);
  EXPECT_EQ(failureOf(adapter.print({QStringLiteral("job-2"), kText, 80, false})), QString());
  const QString path = SystemTempReceiptSpoolFileStore::pathFor(QStringLiteral("job-2"), QStringLiteral(".bin"));
  // "-o raw" asks the print system to pass the bytes on unfiltered; without it the ESC/POS
  // commands could be converted as if they were a document.
  EXPECT_EQ(lp.arguments(), (QStringList{"-o", "raw", "-d", "Thermal", path}));
  // The comparison uses the copy the fake made while it ran, because the adapter has removed its
  // spool file by now.
  EXPECT_EQ(lp.keptFile(), EscPosEncoder().encode(ReceiptRasterizer().rasterizeNow(kText, 80)));
  EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(LocalCommandPrinterAdapter, SpoolsAShapedPdfAndPassesTheDRule) {
  PrinterPreferences p;
  LocalCommandPrinterAdapter adapter(p.settings);
  // The path is spelled out instead of taken from pathFor, so the naming rule is tested too: in
  // "a/b c" the slash and the blank each become an underscore.
  const QString path = QDir::tempPath() + QStringLiteral("/tolvenik_a_b_c.pdf");
  for (const std::optional<QString>& name : {std::optional<QString>(), std::optional<QString>("Office")}) {
    // A new fake for each pass starts with an empty log; the script appends, so a shared one would
    // mix both calls' arguments.
    FakeLp lp;
    p.use(PrinterConnection::driver, name);
    EXPECT_EQ(failureOf(adapter.print({QStringLiteral("a/b c"), kText, 58, false})), QString());
    const QStringList expected = name ? QStringList{"-d", "Office", path} : QStringList{path};
    EXPECT_EQ(lp.arguments(), expected);
    EXPECT_TRUE(lp.keptFile().startsWith("%PDF"));
    EXPECT_FALSE(QFileInfo::exists(path));
  }
}

TEST(LocalCommandPrinterAdapter, FailuresCarryTheCommandsWordsAndLeaveNoFile) {
  PrinterPreferences p;
  LocalCommandPrinterAdapter adapter(p.settings);
  const QString path = SystemTempReceiptSpoolFileStore::pathFor(QStringLiteral("j9"), QStringLiteral(".pdf"));
  {
    // Blank error output says nothing to the cashier, so the message falls back to the exit code.
    FakeLp lp(1, QStringLiteral("  \n "));
    EXPECT_EQ(failureOf(adapter.print({QStringLiteral("j9"), kText, 80, false})), "أمر الطباعة لم ينجح (رمز الخروج 1)");
  }
  {
    FakeLp lp(2, QStringLiteral(" lp: No such printer \n"));
    EXPECT_EQ(failureOf(adapter.print({QStringLiteral("j9"), kText, 80, false})), "أمر الطباعة لم ينجح (lp: No such printer)");
  }
  {
    // No print command at all: the reason at the till is Arabic, the system's words go to the log.
    const QByteArray path = qgetenv("PATH");
    // An empty folder as the whole PATH leaves no lp to find. The saved PATH is put back below,
    // before the next fake puts its own folder in front of it.
    QTemporaryDir empty;
    qputenv("PATH", QFile::encodeName(empty.path()));
    EXPECT_EQ(failureOf(adapter.print({QStringLiteral("j9"), kText, 80, false})), "تعذر تشغيل أمر الطباعة (lp)");
    qputenv("PATH", path);
  }
  // This is the outer spool path again, checked once after all three failures.
  EXPECT_FALSE(QFileInfo::exists(path));
  FakeLp lp;
  p.use(PrinterConnection::driver, std::nullopt, false);
  EXPECT_EQ(failureOf(adapter.print({QStringLiteral("j9"), kText, 80, false})), "Automatic receipt printing is off");
  EXPECT_TRUE(lp.arguments().isEmpty());
  // The request's last field set to true prints even though automatic printing is off.
  EXPECT_EQ(failureOf(adapter.print({QStringLiteral("j9"), kText, 80, true})), QString());
  EXPECT_EQ(lp.arguments(), QStringList{path});
}

// Alive and not a zombie waiting for its reaper.
bool processRuns(qint64 pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return false;
  const QByteArray text = stat.readAll();
  // The process name stands in parentheses and may itself hold blanks or parentheses, so the last
  // one is sought. In "812 (sleep) S 1" it is at index 10 and the state letter at 12.
  const qsizetype close = text.lastIndexOf(')');
  return close > 0 && text.size() > close + 2 && text.at(close + 2) != 'Z' && text.at(close + 2) != 'X';
}

TEST(LocalCommandPrinterAdapter, AHungPrintCommandIsEndedWithWhatItStartedAndItsPrintFails) {
  PrinterPreferences p;
  LocalCommandPrinterAdapter adapter(p.settings, std::make_shared<PrintCommandRunner>(std::chrono::milliseconds(300)));
  const QString path = SystemTempReceiptSpoolFileStore::pathFor(QStringLiteral("hung"), QStringLiteral(".pdf"));
  FakeLp lp(0, QString(), /*hang=*/true, /*startsChild=*/true);
  QElapsedTimer elapsed;
  elapsed.start();
  // A command that was ended for taking too long is reported with exit code -1.
  EXPECT_EQ(failureOf(adapter.print({QStringLiteral("hung"), kText, 80, false})), "أمر الطباعة لم ينجح (رمز الخروج -1)");
  EXPECT_LT(elapsed.elapsed(), 10000);  // the command sleeps a minute
  EXPECT_EQ(lp.arguments(), QStringList{path});
  EXPECT_FALSE(QFileInfo::exists(path));
  const qint64 child = lp.childPid();
  // Without a recorded process id the check below would pass for nothing, as no process 0 is
  // listed under /proc.
  ASSERT_GT(child, 0);
  // The child's end and its reaping come some time after the print has failed, so the state is
  // polled.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !processRuns(child); }, 5000)) << "child " << child << " still runs";
}

TEST(SystemTempReceiptSpoolFileStore, ReplacesAPlantedLinkAndKeepsTheFilePrivate) {
  QTemporaryDir dir;
  const QString victim = dir.filePath(QStringLiteral("victim"));
  {
    QFile f(victim);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("keep");
  }
  const QString path = SystemTempReceiptSpoolFileStore::pathFor(QStringLiteral("planted"), QStringLiteral(".pdf"));
  // A leftover from an earlier run would make creating the link fail.
  QFile::remove(path);
  ASSERT_TRUE(QFile::link(victim, path));
  SystemTempReceiptSpoolFileStore store;
  EXPECT_EQ(store.write(QStringLiteral("planted"), "receipt", QStringLiteral(".pdf")), path);
  QFile victimFile(victim);
  ASSERT_TRUE(victimFile.open(QIODevice::ReadOnly));
  // Writing through the link would have changed this file, so its old content shows that the link
  // itself was replaced.
  EXPECT_EQ(victimFile.readAll(), "keep");
  struct stat info {};
  // lstat looks at the path itself; stat would follow a link and report its target as a regular
  // file.
  ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  store.remove(path);
  EXPECT_FALSE(QFileInfo::exists(path));
}

}  // namespace
}  // namespace orvanta
