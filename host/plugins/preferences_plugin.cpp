/*
 * Turns the preference map into a typed JSON file and back. A save encodes the whole map and
 * replaces the file; a load checks the size, parses the text, checks format and version, and then
 * decodes each value by its stored type. Decoding is strict: one bad entry fails the whole load,
 * so no preference is dropped silently and then lost at the next save. The file's path is worked
 * out once and shared by both directions.
 */
#include "plugins/preferences_plugin.h"

#include "core/utils/atomic_file.h"

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <unordered_set>

namespace orvanta {

namespace {

// An integer that fits in 64 signed bits, as written; none for anything else. The JSON reader
// keeps numbers above the signed range as unsigned, and a plain get<> would wrap them.
template <class Json>
std::optional<int64_t> exactInt64(const Json& value) {
  // Unsigned has to be tested first, because is_number_integer is also true for unsigned numbers.
  // 9223372036854775807 passes, while 9223372036854775808 gives none.
  if (value.is_number_unsigned()) {
    const auto u = value.template get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
    return static_cast<int64_t>(u);
  }
  if (value.is_number_integer()) return value.template get<int64_t>();
  return std::nullopt;
}

using nlohmann::ordered_json;

constexpr const char* kFormat = "orvanta-preferences";
// decode accepts versions from 1 up to this number, so raising it makes new files unreadable to
// programs built with the lower one.
constexpr int kVersion = 1;

std::string utf8(const QString& text) { return text.toStdString(); }
QString fromUtf8(const std::string& text) { return QString::fromStdString(text); }

ordered_json encodeValue(const QString& key, const PreferenceValue& value) {
  ordered_json entry;
  std::visit(
      [&](const auto& v) {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, bool>) {
          entry = {{"type", "bool"}, {"value", v}};
        } else if constexpr (std::is_same_v<V, int64_t>) {
          entry = {{"type", "int"}, {"value", v}};
        } else if constexpr (std::is_same_v<V, double>) {
          // JSON cannot express NaN or infinity; the library would write null, which decodeValue
          // refuses, and the file could no longer be loaded.
          if (!std::isfinite(v)) throw std::invalid_argument("The preference " + utf8(key) + " is not a finite number");
          entry = {{"type", "double"}, {"value", v}};
        } else if constexpr (std::is_same_v<V, QString>) {
          entry = {{"type", "string"}, {"value", utf8(v)}};
        } else {
          // The remaining alternative is the string list; a new type in PreferenceValue would land
          // here and needs its own branch, as well as one in decodeValue.
          ordered_json list = ordered_json::array();
          for (const QString& item : v) list.push_back(utf8(item));
          entry = {{"type", "stringList"}, {"value", list}};
        }
      },
      value);
  return entry;
}

// The file is read into the tree keyed by a search tree: the insertion-ordered object checks every
// new key against all earlier ones, so a file of many keys would take quadratic time.
using nlohmann::json;

PreferenceValue decodeValue(const std::string& key, const json& entry) {
  // Only builds the exception, with the key in its text; the caller throws it.
  auto bad = [&](const char* why) { return std::runtime_error("The preference \"" + key + "\" " + why); };
  if (!entry.is_object() || !entry.contains("type") || !entry.contains("value") || !entry["type"].is_string()) {
    throw bad("has no type and value");
  }
  const std::string type = entry["type"].get<std::string>();
  const json& value = entry["value"];
  if (type == "bool") {
    if (!value.is_boolean()) throw bad("is not a bool");
    return value.get<bool>();
  }
  if (type == "int") {
    // A number written as 5.0 is a floating-point value to the parser and is refused here, not
    // rounded.
    const auto exact = exactInt64(value);
    if (!exact) throw bad("is not a 64-bit int");
    return *exact;
  }
  if (type == "double") {
    // Whole numbers are accepted too, so a hand-edited 5 loads as 5.0.
    if (!value.is_number()) throw bad("is not a double");
    return value.get<double>();
  }
  if (type == "string") {
    if (!value.is_string()) throw bad("is not a string");
    return fromUtf8(value.get<std::string>());
  }
  if (type == "stringList") {
    if (!value.is_array()) throw bad("is not a list of strings");
    QStringList list;
    for (const auto& item : value) {
      if (!item.is_string()) throw bad("is not a list of strings");
      list << fromUtf8(item.get<std::string>());
    }
    return list;
  }
  throw bad("has an unknown type");
}

}  // namespace

PreferencesPlugin::PreferencesPlugin(std::function<QString()> dataFolder) : dataFolder_(std::move(dataFolder)) {}

QString PreferencesPlugin::path() {
  // The folder is asked for once; if dataFolder_ would later give another one, this object keeps
  // using the first.
  if (!path_) path_ = QDir(dataFolder_()).filePath(fileName());
  return *path_;
}

QByteArray PreferencesPlugin::encode(const PreferenceMap& values) {
  // Appended in the map's order without the object's own key lookup, which is linear per key.
  ordered_json entries = ordered_json::object();
  // Writing to the vector beneath the ordered object also skips its check for duplicate keys, so
  // the `written` set has to do that job.
  auto& items = static_cast<ordered_json::object_t::Container&>(entries.get_ref<ordered_json::object_t&>());
  items.reserve(values.size());
  std::unordered_set<std::string> written;
  written.reserve(values.size());
  for (const auto& [key, value] : values) {
    std::string name = utf8(key);
    // Two keys that differ only in unpaired surrogates share one UTF-8 text: the later one wins,
    // as a keyed write would have it.
    if (!written.insert(name).second) {
      // The linear search runs only for a colliding name, so ordinary maps never pay for it. The
      // entry keeps its place and only its value changes.
      const auto same = std::find_if(items.begin(), items.end(), [&](const auto& item) { return item.first == name; });
      same->second = encodeValue(key, value);
      continue;
    }
    // Moving the name is fine because the set holds its own copy and encodeValue reads the
    // original key.
    items.emplace_back(std::move(name), encodeValue(key, value));
  }
  const ordered_json document = {{"format", kFormat}, {"version", kVersion}, {"values", entries}};
  return QByteArray::fromStdString(document.dump(2) + "\n");
}

PreferenceMap PreferencesPlugin::decode(const QByteArray& bytes) {
  // With exceptions turned off, a syntax error comes back as a discarded value, which the next
  // line reports together with a top level that is not an object.
  const json document = json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
  if (document.is_discarded() || !document.is_object()) throw std::runtime_error("The preferences file is not JSON");
  if (document.value("format", std::string()) != kFormat) throw std::runtime_error("The preferences file has another format");
  const auto version = document.contains("version") ? exactInt64(document["version"]) : std::nullopt;
  if (!version || *version < 1 || *version > kVersion) {
    throw std::runtime_error("The preferences file has an unknown version");
  }
  if (!document.contains("values") || !document["values"].is_object()) {
    throw std::runtime_error("The preferences file holds no values");
  }
  PreferenceMap values;
  for (const auto& [key, entry] : document["values"].items()) values[fromUtf8(key)] = decodeValue(key, entry);
  return values;
}

PreferenceMap PreferencesPlugin::load() {
  const QString file = path();
  QFile in(file);
  // No file yet is a normal first start, unlike a file that exists but cannot be opened, which
  // throws.
  if (!in.exists()) return {};
  if (!in.open(QIODevice::ReadOnly)) {
    throw std::runtime_error("Cannot read " + utf8(file) + ": " + utf8(in.errorString()));
  }
  // Checked before readAll, so an oversized file is never read into memory. The division turns the
  // limit into 8 for the message.
  if (in.size() > kMaxFileBytes) {
    throw std::runtime_error("The preferences file is larger than " + std::to_string(kMaxFileBytes / (1024 * 1024)) +
                             " MiB (" + utf8(file) + ")");
  }
  try {
    return decode(in.readAll());
  } catch (const std::exception& e) {
    // Adds the file's path, which decode does not know. Catching std::exception covers the JSON
    // library's own errors as well.
    throw std::runtime_error(std::string(e.what()) + " (" + utf8(file) + ")");
  }
}

// The map is fully encoded before the replacement begins, so a value that cannot be encoded throws
// while the old file is still untouched.
void PreferencesPlugin::save(const PreferenceMap& values) { replaceFileAtomically(path(), encode(values)); }

}  // namespace orvanta
