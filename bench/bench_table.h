#pragma once
// The table the reading, verification and rebuild benchmarks share: customer records of 101
// bytes in 4 KB blocks, keyed on a long integer, and the plain sequential read they are
// measured against.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/paradox/table_writer.h"

namespace bench {

inline engine::paradox::TableSpec CustomerSpec() {
  using namespace engine::paradox;
  TableSpec spec;
  spec.level = 7;
  spec.blockSizeKB = 4;
  spec.keyFieldCount = 1;
  spec.fields = {MakeField("Id", FieldType::Long),        MakeField("Name", FieldType::Alpha, 40),
                 MakeField("Amount", FieldType::Number),  MakeField("Day", FieldType::Date),
                 MakeField("City", FieldType::Alpha, 30), MakeField("Price", FieldType::Money),
                 MakeField("Qty", FieldType::Short),      MakeField("Paid", FieldType::Logical),
                 MakeField("At", FieldType::Time)};
  return spec;
}

// Ascending: the keys come in key order. Shuffled: a permutation of 1..records, so that the
// writer has to sort.
enum class KeyOrder { Ascending, Shuffled };

inline bool WriteCustomerTable(const std::filesystem::path& db, std::uint64_t records,
                               KeyOrder order) {
  using namespace engine::paradox;
  TableWriter writer;
  if (writer.Create(db, CustomerSpec(), IfExists::Replace) != engine::DBIERR_NONE) return false;
  static const char* cities[] = {"SAO PAULO", "RIO DE JANEIRO", "BELO HORIZONTE", "CURITIBA"};
  for (std::uint64_t i = 0; i < records; ++i) {
    const std::uint64_t key = order == KeyOrder::Ascending ? i : (i * 7919) % records;
    std::vector<Value> row{Value::Int(static_cast<std::int64_t>(key) + 1),
                           Value::Bytes("CLIENTE " + std::to_string(i)),
                           Value::Double(i * 0.25),
                           Value::Int(730000 + static_cast<std::int64_t>(i % 5000)),
                           Value::Bytes(cities[i % 4]),
                           Value::Double(static_cast<double>(i % 1000) + 0.5),
                           Value::Int(static_cast<std::int64_t>(i % 30000)),
                           Value::Bool(i % 2 == 0),
                           Value::Int(static_cast<std::int64_t>(i % 86400000))};
    if (writer.Append(row) != engine::DBIERR_NONE) return false;
  }
  return writer.Finish() == engine::DBIERR_NONE;
}

// Reads each file in 1 MiB chunks, touching one byte in 64 so the reads cannot be skipped.
inline std::uint64_t PlainRead(const std::vector<std::filesystem::path>& files) {
  std::vector<unsigned char> buffer(1 << 20);
  std::uint64_t sum = 0;
  for (const auto& path : files) {
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) std::exit(1);
    ssize_t n;
    while ((n = read(fd, buffer.data(), buffer.size())) > 0) {
      for (ssize_t i = 0; i < n; i += 64) sum += buffer[i];
    }
    close(fd);
  }
  return sum;
}

}  // namespace bench
