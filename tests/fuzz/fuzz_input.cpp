/*
 * Splits one fuzz input into the bytes of a table's files and joins such files back into an input
 * that splits the same way.
 */
#include "tests/fuzz/fuzz_input.h"

#include <algorithm>

namespace fuzz {

TableFiles SplitInput(const std::uint8_t* data, std::size_t size) {
  TableFiles files;
  if (size == 0) return files;
  const char* bytes = reinterpret_cast<const char*>(data);
  files.hasMb = (data[0] & 1) != 0;
  if (!files.hasMb) {
    files.db.assign(bytes + 1, size - 1);
    return files;
  }
  std::size_t pos = 1;
  std::uint32_t dbLength = 0;
  for (int i = 0; i < 4 && pos < size; ++i, ++pos) dbLength |= std::uint32_t(data[pos]) << (8 * i);
  // A length past the end is cut to what is left: 01 FF FF FF FF 41 gives a one-byte db and an
  // empty mb.
  std::size_t take = std::min<std::size_t>(dbLength, size - pos);
  files.db.assign(bytes + pos, take);
  files.mb.assign(bytes + pos + take, size - pos - take);
  return files;
}

std::string JoinInput(const TableFiles& files) {
  std::string out(1, files.hasMb ? '\1' : '\0');
  if (files.hasMb) {
    std::uint32_t n = static_cast<std::uint32_t>(files.db.size());
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
  }
  out += files.db;
  if (files.hasMb) out += files.mb;
  return out;
}

}  // namespace fuzz
