#pragma once
// JSON written on one line the way scenario output shows it ({"path": "/A", "active": true}),
// floats in their shortest exact form, so the same run prints the same bytes.
#include <nlohmann/json.hpp>
#include <string>

namespace app::scenario {

std::string json_line(const nlohmann::json& value);

// A number as the output shows it: an int as is, a float (most fields are single precision)
// in the shortest form that reads back to the same value.
std::string format_number(double value);

}  // namespace app::scenario
