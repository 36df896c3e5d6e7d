#pragma once

// OrderedJson by name, for headers that only pass it by reference or return it: the JSON library
// itself (and the QString conversion) is in core/utils/ordered_json.h, which the sources include.

#include <nlohmann/json_fwd.hpp>

namespace orvanta {

using OrderedJson = nlohmann::ordered_json;

}  // namespace orvanta
