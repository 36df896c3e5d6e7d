#pragma once

#include "core/widgets/app_screen.h"
#include "core/widgets/page_header.h"
#include "features/purchasing/presentation/widgets/purchasing_responsive.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

namespace orvanta {

// A purchasing page that the hub or a route opens over one state holder: it takes the holder the
// opening page hands in and redraws on its states, or else makes one from its context, follows
// it, loads it at once and closes it when it goes. Its back button ("رجوع") is kept across
// redraws, so the page frame sees a leading control, and goes back to the page below or to
// `backFallback`; its layouts switch at the widths 600 and 1024.
class PurchasingPage : public AppScreen {
  Q_OBJECT

 protected:
  PurchasingPage(const QString& key, PurchasingPageContext context, const QString& backKey, QString backFallback,
                 QWidget* parent);

  // Sets `holder` before it follows it, since loading a made holder already draws the page.
  template <class Holder>
  void holdOrMake(std::shared_ptr<Holder>& holder, std::shared_ptr<Holder> handed,
                  const std::function<std::shared_ptr<Holder>()>& make) {
    if (handed) {
      holder = std::move(handed);
      connect(holder.get(), &CubitSignals::stateChanged, this, [this] { render(); });
      return;
    }
    holder = make();
    follow(holder);
    (void)holder->load();
  }
  // The first render, then, once the page is set up, `loadIfEmpty`.
  void startPage(std::function<void()> loadIfEmpty);
  // Shows `header`, led by the back button, over the pane `makePane` puts in the padded body.
  void showPage(PageHeaderOptions header, const std::function<QWidget*(QWidget* body)>& makePane);
  void leave();

  PurchasingPageContext context_;
  QPointer<QWidget> back_;

 private:
  QString backFallback_;
};

}  // namespace orvanta
