#pragma once
// `zoq types` and `zoq schema`: what the reflection tables say about the content format
// (docs/reference.md is made from `zoq types`).

#include "command_line.hpp"

#include <cstdio>
#include <string>

namespace zoq::app {

/// Every reflected type (or one), as text or JSON.
int runTypes(const TypesOptions& options, std::FILE* out = stdout, std::FILE* err = stderr);
/// The JSON Schema of the content format.
int runSchema(std::FILE* out = stdout);

/// The reference text of `zoq types` for every registered type (the content of docs/reference.md).
std::string typesText(const std::string& name = {});
std::string typesJson(const std::string& name = {});
std::string contentSchema();
/// docs/reference.md: a short introduction, then typesText().
std::string referenceDocument();

} // namespace zoq::app
