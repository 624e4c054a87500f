#pragma once
// How one fuzz input holds a table: a flag byte, then either the .DB file alone, or a 4-byte
// little-endian length, that many .DB bytes and the .MB file after them.
#include <cstdint>
#include <string>

namespace fuzz {

struct TableFiles {
  std::string db;
  std::string mb;
  bool hasMb = false;
};

TableFiles SplitInput(const std::uint8_t* data, std::size_t size);
std::string JoinInput(const TableFiles& files);

}  // namespace fuzz
