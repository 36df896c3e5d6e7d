#include "core/database/ledgers/ledger_support.h"

#include "core/database/daos/dao_support.h"

#include <QSet>

#include <cstring>

namespace orvanta::ledger {

namespace {
// The key prefixes isSettlementCorrectionKey looks for.
constexpr const char* kSettlementReversalPrefix = "settlement-reversal:";
constexpr const char* kSettlementCreditNotePrefix = "settlement-credit-note:";
}  // namespace

std::string settlementCorrectionKeySql(std::string_view column) {
  const std::string c(column);
  return "(substr(" + c + ", 1, ?) = ? OR substr(" + c + ", 1, ?) = ?)";
}

SqlArgs settlementCorrectionKeyArgs() {
  return {SqlValue(int64_t(std::strlen(kSettlementReversalPrefix))), SqlValue(kSettlementReversalPrefix),
          SqlValue(int64_t(std::strlen(kSettlementCreditNotePrefix))), SqlValue(kSettlementCreditNotePrefix)};
}

std::string inList(const char* column, std::span<const QString> ids, SqlArgs& args) {
  dao::appendArgs(args, ids);
  return std::string(column) + " IN (" + dao::placeholders(ids.size()) + ")";
}

std::vector<QString> distinct(const std::vector<QString>& ids) {
  std::vector<QString> out;
  QSet<QString> seen;
  for (const QString& id : ids) {
    if (!seen.contains(id)) {
      seen.insert(id);
      out.push_back(id);
    }
  }
  return out;
}

std::optional<QString> optionalText(const SqlValue& v) {
  if (v.isNull()) return std::nullopt;
  return v.toText();
}

std::optional<int64_t> optionalInt(const SqlValue& v) {
  if (v.isNull()) return std::nullopt;
  return v.toInt();
}

}  // namespace orvanta::ledger

#include "core/utils/ordered_json.h"

namespace orvanta::ledger {

SqlValue idSet(const std::vector<QString>& ids) {
  OrderedJson array = OrderedJson::array();
  for (const QString& id : ids) array.push_back(id.toStdString());
  return SqlValue(QString::fromStdString(array.dump()));
}

}  // namespace orvanta::ledger
