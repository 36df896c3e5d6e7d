#include "core/database/ledgers/ledger_support.h"

#include "core/database/daos/dao_support.h"

#include <QSet>

namespace orvanta::ledger {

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
