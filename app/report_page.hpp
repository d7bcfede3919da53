#pragma once
// The run report's page: fixed HTML, style and script around the run's data.

#include <string>
#include <string_view>

namespace zoq::app {

/// The whole self-contained page for the run data `dataJson` (a JSON object, see run_report.cpp).
std::string reportPage(std::string_view dataJson);

} // namespace zoq::app
