#pragma once
// What a rebuilt table keeps of its old header: the restructure counter, the update time and
// the highest field number that its .VAL file (and Paradox software) match the table by, and
// an autoincrement counter never lower than the old one, so that no number is handed out
// twice.
#include <filesystem>

#include "engine/paradox/header.h"
#include "engine/status.h"

namespace engine {

// Writes those values of `old` into the header of the new data file at `newDb` and flushes it.
DBIResult KeepHeaderCounters(const paradox::TableHeader& old, const std::filesystem::path& newDb);

}  // namespace engine
