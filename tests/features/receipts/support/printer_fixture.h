#pragma once

#include "core/config/preferences_store.h"
#include "features/receipts/data/repositories/printer_settings_repository.h"
#include "features/receipts/domain/services/printer_adapter.h"

#include "support/await_future.h"
#include "support/fake_platform_channels.h"

#include <QByteArray>
#include <QPromise>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orvanta::testing {

// Printer settings over an in-memory preferences store.
struct PrinterPreferences {
  std::shared_ptr<InMemoryPreferencesChannel> channel = std::make_shared<InMemoryPreferencesChannel>();
  std::shared_ptr<PreferencesStore> store = std::make_shared<PreferencesStore>(channel);
  std::shared_ptr<PrinterSettingsRepository> settings = std::make_shared<PrinterSettingsRepository>(store);

  void use(PrinterConnection connection, std::optional<QString> name, bool autoPrint = true, int mm = 80) {
    settings->save({autoPrint, mm, std::move(name), connection});
  }
};

// A printer on 127.0.0.1 that keeps every byte of each connection, on this thread's events.
class FakeNetworkPrinter {
 public:
  FakeNetworkPrinter() {
    EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        auto* received = &connections_.emplace_back();
        QObject::connect(socket, &QTcpSocket::readyRead, [socket, received] { received->append(socket->readAll()); });
        QObject::connect(socket, &QTcpSocket::disconnected, [this, socket] {
          ++closed_;
          socket->deleteLater();
        });
      }
    });
  }

  [[nodiscard]] QString address() const { return QStringLiteral("127.0.0.1:%1").arg(server_.serverPort()); }
  // Waits until `n` connections have closed.
  const std::list<QByteArray>& received(int n = 1) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return closed_ >= n; }, 10000));
    return connections_;
  }

 private:
  QTcpServer server_;
  std::list<QByteArray> connections_;
  int closed_ = 0;
};

// A printer on 127.0.0.1 that accepts the connection and never reads from it, with a receive
// buffer of a few kilobytes: a receipt larger than that stays in the sender's kernel queue.
class SilentNetworkPrinter {
 public:
  SilentNetworkPrinter() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    const int tiny = 1;  // the kernel raises it to its minimum
    ::setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &tiny, sizeof tiny);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::listen(listener_, 4), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] {
      while (!stop_) {
        pollfd watched{listener_, POLLIN, 0};
        if (::poll(&watched, 1, 20) > 0) {
          const int connection = ::accept(listener_, nullptr, nullptr);
          if (connection >= 0) {
            std::lock_guard lock(mutex_);
            accepted_.push_back({connection, {}});
          }
        }
        if (reading_) readWhatCame();
      }
    });
  }
  ~SilentNetworkPrinter() {
    stop_ = true;
    acceptor_.join();
    for (const Connection& connection : accepted_) {
      if (connection.fd >= 0) ::close(connection.fd);
    }
    ::close(listener_);
  }

  [[nodiscard]] quint16 port() const { return port_; }
  [[nodiscard]] QString address() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }

  // From now on it reads every connection, the ones it let wait included, until each ends.
  void startReading() { reading_ = true; }
  // Waits until `n` connections have ended (closed or reset) and gives what each brought.
  std::vector<QByteArray> ended(std::size_t n) {
    const auto count = [&] {
      std::lock_guard lock(mutex_);
      return std::count_if(accepted_.begin(), accepted_.end(), [](const Connection& c) { return c.fd < 0; });
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::size_t(count()) >= n; }, 10000));
    std::lock_guard lock(mutex_);
    std::vector<QByteArray> out;
    for (const Connection& c : accepted_) {
      if (c.fd < 0) out.push_back(c.received);
    }
    return out;
  }

 private:
  struct Connection {
    int fd = -1;  // -1 once it ended
    QByteArray received;
  };

  void readWhatCame() {
    std::lock_guard lock(mutex_);
    for (Connection& c : accepted_) {
      if (c.fd < 0) continue;
      char buffer[16384];
      for (;;) {
        pollfd watched{c.fd, POLLIN, 0};
        if (::poll(&watched, 1, 0) <= 0) break;
        const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
        if (n > 0) {
          c.received.append(buffer, n);
          continue;
        }
        ::close(c.fd);  // the end of the stream, or a reset
        c.fd = -1;
        break;
      }
    }
  }

  int listener_ = -1;
  quint16 port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<bool> reading_{false};
  std::mutex mutex_;
  std::vector<Connection> accepted_;
  std::thread acceptor_;
};

// A printer that holds every print until the test releases it, as a network printer that does
// not answer. Thread-safe: the dispatcher asks from any thread.
class HeldPrinter final : public PrinterAdapter {
 public:
  ~HeldPrinter() override { release(); }
  QFuture<void> print(const PrinterPrintRequest&) override {
    std::lock_guard lock(mutex_);
    QPromise<void>& promise = held_.emplace_back();
    promise.start();
    return promise.future();
  }
  [[nodiscard]] int holding() {
    std::lock_guard lock(mutex_);
    return int(held_.size());
  }
  // Every print held so far ends as printed.
  void release() {
    std::list<QPromise<void>> done;
    {
      std::lock_guard lock(mutex_);
      done.swap(held_);
    }
    for (QPromise<void>& promise : done) promise.finish();
  }

 private:
  std::mutex mutex_;
  std::list<QPromise<void>> held_;
};

// A port that nobody listens on.
inline quint16 closedPort() {
  QTcpServer probe;
  EXPECT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
  const quint16 port = probe.serverPort();
  probe.close();
  return port;
}

// A fake "lp" first on PATH: it logs its arguments one a line and keeps a copy of the file it
// was given (its last argument); `exit` and `stderrText` set how it ends.
class FakeLp {
 public:
  // `hang`: it never ends by itself, as a print queue that does not answer; with `startsChild`
  // it first starts a process of its own that outlives it unless it is ended too. `holds`: it
  // waits until the test calls `release` (or the fake goes), as a queue that answers late.
  explicit FakeLp(int exitCode = 0, const QString& stderrText = {}, bool hang = false, bool startsChild = false,
                  bool holds = false)
      : oldPath_(qgetenv("PATH")) {
    QFile script(dir_.filePath(QStringLiteral("lp")));
    EXPECT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\n"
                                "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '%1'; last=\"$a\"; done\n"
                                "cp \"$last\" '%2'\n"
                                "printf '%s' '%3' >&2\n"
                                "%6"
                                "%5"
                                "exit %4\n")
                     .arg(logPath(), keptPath(), stderrText)
                     .arg(exitCode)
                     .arg(hang    ? QStringLiteral("exec sleep 60\n")
                          : holds ? QStringLiteral("while [ ! -e '%1' ]; do sleep 0.05; done\n").arg(releasePath())
                                  : QString())
                     .arg(startsChild ? QStringLiteral("sleep 60 &\necho $! > '%1'\n").arg(childPidPath()) : QString())
                     .toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PATH", QFile::encodeName(dir_.path()) + ":" + oldPath_);
  }
  ~FakeLp() {
    release();
    qputenv("PATH", oldPath_);
  }

  // A holding command ends now, and every later one at once.
  void release() const {
    QFile file(releasePath());
    (void)file.open(QIODevice::WriteOnly);
  }
  // How many times it was started (with the printer's name, each start logs one path line more).
  [[nodiscard]] int starts() const {
    QFile log(logPath());
    if (!log.open(QIODevice::ReadOnly)) return 0;
    return int(log.readAll().count('\n'));
  }

  [[nodiscard]] QStringList arguments() const {
    QFile log(logPath());
    if (!log.open(QIODevice::ReadOnly)) return {};
    QStringList lines = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'));
    lines.removeAll(QString());
    return lines;
  }
  // The process the command started, or 0.
  [[nodiscard]] qint64 childPid() const {
    QFile file(childPidPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
  }
  [[nodiscard]] QByteArray keptFile() const {
    QFile kept(keptPath());
    return kept.open(QIODevice::ReadOnly) ? kept.readAll() : QByteArray();
  }

 private:
  [[nodiscard]] QString logPath() const { return dir_.filePath(QStringLiteral("args.log")); }
  [[nodiscard]] QString keptPath() const { return dir_.filePath(QStringLiteral("kept")); }
  [[nodiscard]] QString childPidPath() const { return dir_.filePath(QStringLiteral("child.pid")); }
  [[nodiscard]] QString releasePath() const { return dir_.filePath(QStringLiteral("release")); }

  QTemporaryDir dir_;
  QByteArray oldPath_;
};

// The message a future failed with: a PrinterAdapterException's, another error's what(), or "".
inline QString failureOf(QFuture<void> future) {
  std::exception_ptr error;
  try {
    await(future);
    future.waitForFinished();
    return {};
  } catch (...) {
    error = unwrapTaskError(std::current_exception());
  }
  try {
    std::rethrow_exception(error);
  } catch (const PrinterAdapterException& e) {
    return e.message();
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  }
}

}  // namespace orvanta::testing
