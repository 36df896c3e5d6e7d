#pragma once

#include "core/widgets/app_screen.h"
#include "features/sessions/presentation/cubit/sessions_cubit.h"
#include "features/sessions/presentation/widgets/session_dialogs.h"
#include "core/security/user.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QTimer;
class QVBoxLayout;

namespace orvanta {

class AppRouter;
class AppText;
class ActionPill;
class Clock;
class SessionsLoadedBody;

// The lounge's operating board at "/sessions": one tile (wide) or row (narrow) per resource with
// its live state, and the start, pause, resume, end and void commands. The screen owns its state
// holder and its two timers: every 30 seconds the running sessions' times are saved and the board
// reloads; while a session is active the loaded body redraws every second.
class SessionsScreen : public AppScreen {
  Q_OBJECT

 public:
  static constexpr int kSnapshotIntervalMs = 30'000;
  static constexpr int kRedrawIntervalMs = 1'000;

  // `dialogs`: what the board's dialogs are built from. `router` may be null (a screen shown on
  // its own in a test).
  SessionsScreen(std::shared_ptr<SessionsCubit> cubit, std::optional<User> user, std::shared_ptr<const Clock> clock,
                 SessionDialogSources dialogs, AppRouter* router = nullptr, QWidget* parent = nullptr);
  ~SessionsScreen() override;

  [[nodiscard]] SessionsCubit* cubit() const { return cubit_.get(); }
  [[nodiscard]] QTimer* snapshotTimer() const { return snapshotTimer_; }
  [[nodiscard]] SessionsLoadedBody* loadedBody() const { return body_; }
  [[nodiscard]] const QString& filterKey() const { return filter_; }
  [[nodiscard]] AppText* subtitleText() const { return subtitle_; }

  // The actions of the board, public for the tests.
  void openStart(std::vector<Resource> resources);
  void openEnd(const Session& session);
  void openVoid(const Session& session);
  void openHistory();
  void pause(const QString& sessionId);
  void resume(const QString& sessionId);
  void handleResourceTap(const Resource& resource);
  void selectFilter(const QString& key);

 private:
  void render() override;
  void renderContent();
  void runToggle(const QString& sessionId, bool pausing);
  void snapshotTick();
  [[nodiscard]] QString subtitle() const;

  std::shared_ptr<SessionsCubit> cubit_;
  std::optional<User> user_;
  std::shared_ptr<const Clock> clock_;
  SessionDialogSources dialogs_;
  QPointer<AppRouter> router_;
  QString filter_ = QStringLiteral("all");
  std::optional<QString> lastTapped_;
  QTimer* snapshotTimer_;
  AppText* subtitle_ = nullptr;
  ActionPill* startPill_ = nullptr;
  QVBoxLayout* contentLayout_ = nullptr;
  QWidget* content_ = nullptr;
  SessionsLoadedBody* body_ = nullptr;
  // What the content shows now, so a state that changes only bills keeps the body.
  enum class Shown { none, loading, error, body } shown_ = Shown::none;
};

// The loaded board: the summary strip, the title with the filter bar and the resource grid or
// list. It redraws every second while a session is active (clocks, live costs, "إيراد الآن").
class SessionsLoadedBody : public QWidget {
  Q_OBJECT

 public:
  SessionsLoadedBody(SessionsScreen* screen, std::shared_ptr<const Clock> clock, QWidget* parent = nullptr);

  void setData(const SessionsState& state, const QString& filter);
  [[nodiscard]] bool isTicking() const;
  [[nodiscard]] QTimer* ticker() const { return ticker_; }
  // Grid columns in use; 0 for the dense list.
  [[nodiscard]] int columns() const { return columns_; }
  void redraw();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct LiveCell {
    QString sessionId;
    QPointer<AppText> clock;
    QPointer<AppText> cost;
    std::function<QString(const Session&, const DateTime&)> clockText;
  };
  void rebuild();
  [[nodiscard]] int boardWidth() const;
  QWidget* buildTile(const Resource& resource, const Session* session, QWidget* parent);
  QWidget* buildDenseRow(const Resource& resource, const Session* session, QWidget* parent);
  QWidget* buildOverflow(const Session& session, const QString& resourceId, QWidget* parent);
  [[nodiscard]] DateTime now() const;

  SessionsScreen* screen_;
  std::shared_ptr<const Clock> clock_;
  SessionsState state_;
  QString filter_;
  int columns_ = -1;
  bool wide_ = false;
  QTimer* ticker_;
  QVBoxLayout* layout_;
  QWidget* inner_ = nullptr;
  AppText* revenue_ = nullptr;
  std::vector<LiveCell> cells_;
};

}  // namespace orvanta
