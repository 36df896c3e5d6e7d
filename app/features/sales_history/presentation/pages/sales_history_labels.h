#pragma once

#include "core/database/tender_split.h"
#include "core/edition/edition_kinds.h"
#include "core/utils/date_time.h"

#include <QString>

#include <optional>
#include <vector>

namespace orvanta {

// The kinds of the kind filter, in order, and their labels; any other kind is "عملية أخرى".
[[nodiscard]] const std::vector<std::pair<QString, QString>>& historyKinds();
[[nodiscard]] QString historyKind(const QString& kind);
// The methods of the method filter, in order; an absent method is "غير مسجل", an unknown one its
// own text.
[[nodiscard]] const std::vector<std::pair<QString, QString>>& historyMethods();
[[nodiscard]] QString historyMethod(const std::optional<QString>& method);
// The filters' entries of the kinds and methods the edition shows, in the same order.
[[nodiscard]] std::vector<std::pair<QString, QString>> historyKinds(const EditionKinds& kinds);
[[nodiscard]] std::vector<std::pair<QString, QString>> historyMethods(const EditionKinds& kinds);
[[nodiscard]] QString historyDate(const DateTime& moment);  // dd/MM/yyyy, Western digits
[[nodiscard]] QString historyTime(const DateTime& moment);  // HH:mm
[[nodiscard]] QString historyMoney(int64_t piastres);
[[nodiscard]] QString historyTenders(const std::vector<TenderShare>& tenders);

}  // namespace orvanta
