#pragma once

// The JSON form of a row: each field under its field name, a date as milliseconds since the
// epoch and an absent optional as null. A row's toJson() needs this header where it is called.

#include "core/database/table.h"

#include <nlohmann/json.hpp>

namespace orvanta {

namespace detail {
template <class T>
nlohmann::ordered_json jsonValue(const std::optional<T>& v) {
  return v ? jsonValue(*v) : nlohmann::ordered_json(nullptr);
}
}  // namespace detail

template <class Row>
nlohmann::ordered_json rowToJson(const Row& row) {
  const TableDef& table = Row::Table::definition();
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  size_t i = 0;
  Row::visit(row, [&](const auto& field) {
    json[table.column(i++).fieldName.toStdString()] = detail::jsonValue(field);
  });
  return json;
}

}  // namespace orvanta
