#pragma once

#include "core/edition/app_edition.h"

#include <QLatin1StringView>
#include <QString>

namespace orvanta {

// What an edition shows of the kinds of business the program keeps. Both editions keep the same
// tables; a shop leaves the lounge's kinds (timed sessions with their tabs and corrections, the
// cafeteria, play packages, tournaments) out of its reports, filters and customer pages, and a
// figure that adds those kinds to its own keeps its sum under a shop's label. Screens and exports
// read this description instead of testing the edition themselves.
struct EditionKinds {
  bool sessions = true;
  bool cafeteria = true;
  bool packages = true;
  bool tournaments = true;

  [[nodiscard]] static EditionKinds of(AppEdition edition) {
    if (edition == AppEdition::retail) return {.sessions = false, .cafeteria = false, .packages = false, .tournaments = false};
    return {};
  }

  // Whether a money event kind ("sale", "session_settlement", "package_sale", ...) belongs to
  // what the edition does. A kind it does not know counts as the edition's own.
  [[nodiscard]] bool showsMoneyKind(const QString& kind) const {
    static constexpr QLatin1StringView sessionKinds[] = {
        QLatin1StringView("session_revenue"),        QLatin1StringView("session_settlement"),
        QLatin1StringView("session_charge"),         QLatin1StringView("settlement_correction"),
        QLatin1StringView("settlement_credit_note"), QLatin1StringView("on_account_session_settlement")};
    for (const QLatin1StringView k : sessionKinds) {
      if (kind == k) return sessions;
    }
    if (kind == QLatin1StringView("tournament_entry_fee") || kind == QLatin1StringView("tournament_entry_refund")) {
      return tournaments;
    }
    if (kind.startsWith(QLatin1StringView("package_"))) return packages;
    return true;
  }

  // Whether a payment method ("cash", "session_tab", ...) belongs to what the edition does.
  [[nodiscard]] bool showsPaymentMethod(const QString& method) const {
    return method != QLatin1StringView("session_tab") || sessions;
  }

  friend bool operator==(const EditionKinds&, const EditionKinds&) = default;
};

}  // namespace orvanta
