#pragma once
// How one fuzz input holds a table: a flag byte (1: an .MB follows, 2: a .PX follows), then the
// files in the order .DB, .MB, .PX, each but the last preceded by its 4-byte little-endian
// length; the last takes the rest. With no flag the .DB is the rest of the input.
#include <cstdint>
#include <filesystem>
#include <string>

namespace fuzz {

struct TableFiles {
  std::string db;
  std::string mb;
  std::string px;
  bool hasMb = false;
  bool hasPx = false;
};

TableFiles SplitInput(const std::uint8_t* data, std::size_t size);
std::string JoinInput(const TableFiles& files);

// A folder of the fuzzing process's own, on a memory file system where there is one.
std::filesystem::path WorkFolder();

// Writes the files of `files` as FUZZ.DB, FUZZ.MB and FUZZ.PX in `folder`, removing those it
// does not hold, and gives the .DB's path.
std::filesystem::path WriteTableFiles(const std::filesystem::path& folder, const TableFiles& files);

}  // namespace fuzz
