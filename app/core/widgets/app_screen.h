#pragma once

#include "core/state/cubit.h"
#include "core/widgets/page_header.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QVBoxLayout;

namespace orvanta {

class AppIconButton;

// The scaffold of a working screen: a right-to-left column keyed by the screen's key, on the
// canvas colour where the screen asks for it; a header that stays (a PageHeader whose texts the
// screen changes) or one the screen draws anew with each body; the refresh action of that
// header; a redraw on every state of the state holders the screen follows, which are closed when
// the screen goes; the first load, right away or once the screen is set up; and a redraw when a
// resize takes the width across one of the screen's width steps.
//
//   class ShiftsScreen : public AppScreen {
//    public:
//     explicit ShiftsScreen(std::shared_ptr<ShiftsCubit> cubit)
//         : AppScreen(QStringLiteral("shifts-screen")), cubit_(std::move(cubit)) {
//       setHeader({.title = QStringLiteral("الورديات"),
//                  .actions = {refreshAction(QStringLiteral("shifts-refresh"), [this] { cubit_->load(); })}});
//       follow(cubit_);
//       switchByWidth({760});               // widthStep(): 0 below 760, 1 from 760 on
//       start([this] { cubit_->load(); });  // the first render, then the first load
//     }
//
//    private:
//     void render() override { setBody(widthStep() == 0 ? buildList() : buildTable()); }
//     std::shared_ptr<ShiftsCubit> cubit_;
//   };
//
// render() runs first from start(), then on every state and step change; it reads the holders'
// state and draws, keeping no business state. Until the first resize widthStep() is -1 (the
// screen has not been laid out yet), and that first resize always redraws.
class AppScreen : public QWidget {
  Q_OBJECT

 public:
  enum class FirstLoad { now, afterSetUp };

  ~AppScreen() override;

  // The header placed by setHeader, or null.
  [[nodiscard]] PageHeader* header() const { return header_; }
  // How many of the width steps the width has reached at the last resize; -1 before the first.
  [[nodiscard]] int widthStep() const { return widthStep_; }

 protected:
  explicit AppScreen(const QString& key, QWidget* parent = nullptr);

  // Draws the screen from its holders' state.
  virtual void render() = 0;

  // Fills the screen with the canvas colour (otherwise it shows what is behind it).
  void fillWithCanvas();
  // The column the header and the body stand in; no margins or spacing unless the screen sets them.
  [[nodiscard]] QVBoxLayout* column() const { return column_; }

  // Puts a header that stays at the top of the column. Takes ownership of its widgets.
  PageHeader* setHeader(PageHeaderOptions options);
  // A header's refresh action: the "تحديث" icon button, keyed `key`, running `refresh`.
  [[nodiscard]] AppIconButton* refreshAction(const QString& key, std::function<void()> refresh);

  // Puts `body` at the end of the column in place of the previous one, which is hidden and
  // deleted later (a handler of one of its widgets may still be running).
  void setBody(QWidget* body, int stretch = 1);
  [[nodiscard]] QWidget* body() const { return body_; }

  // Redraws on every state `holder` publishes, and closes it when the screen goes.
  template <class Holder>
  void follow(std::shared_ptr<Holder> holder) {
    connect(holder.get(), &CubitSignals::stateChanged, this, &AppScreen::render);
    holders_.push_back({holder.get(), [holder] { holder->close(); }});
  }

  // Width steps in logical pixels of the screen's width, ascending. A resize that changes how
  // many of them the width reaches runs `onChange`, by default render().
  void switchByWidth(std::vector<int> steps, std::function<void()> onChange = {});

  // The first render, then `firstLoad`: at once, or after the code that built the screen has run
  // (a page frame placed around it, a test's geometry) and only while the screen is still there.
  void start(std::function<void()> firstLoad = {}, FirstLoad when = FirstLoad::now);

  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Followed {
    QPointer<CubitSignals> holder;
    std::function<void()> close;
  };

  [[nodiscard]] int stepOf(int width) const;

  QVBoxLayout* column_;
  PageHeader* header_ = nullptr;
  QWidget* body_ = nullptr;
  std::vector<Followed> holders_;
  std::vector<int> steps_;
  std::function<void()> onStepChange_;
  int widthStep_ = -1;
  bool started_ = false;
};

}  // namespace orvanta
