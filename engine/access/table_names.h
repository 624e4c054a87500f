#pragma once
// The tables of a folder, as a Standard alias lists them.
#include <string>
#include <string_view>
#include <vector>

#include "engine/status.h"

namespace engine {

// The engine's writers give their temporary work files names that begin with this prefix
// (matched without regard to case); such files are the engine's system tables.
inline constexpr std::string_view kEngineWorkFilePrefix = "~rx";

// True when fileName is one of the engine's own work files.
bool IsEngineWorkFile(std::string_view fileName);

// Fills names (emptied first) with the Paradox tables of folder: the regular files whose name
// ends in ".DB" without regard to case, damaged ones included, sorted by their case-folded name
// and, between names that differ only in case, by their bytes. A pattern with "." is matched
// against the file name with its extension, one without "." against the name without it; an
// empty pattern matches every table. With extensions the names keep their extension as it is
// on disk, else they come without it. The engine's work files are listed only with
// systemTables. DBIERR_DIRNOTFOUND when the folder cannot be opened.
DBIResult ListTables(const std::string& folder, std::string_view pattern, bool extensions,
                     bool systemTables, std::vector<std::string>& names);

}  // namespace engine
