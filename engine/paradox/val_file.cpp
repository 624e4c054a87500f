/*
 * Collects three counts from the .VAL file beside a table, bounding the section offset and the
 * link counts by the file size. The header gives the validity-check count and the offset of the
 * link section; the word at that offset counts child links, and only when it is zero does the code
 * go on to the dependents count. `out` is filled step by step, so after an error it may still hold
 * the earlier results.
 */
#include "engine/paradox/val_file.h"

#include <vector>

#include "engine/paradox/bytes.h"
#include "engine/paradox/companions.h"
#include "engine/paradox/file_io.h"

namespace engine::paradox {

namespace {
constexpr std::size_t kValHeaderSize = 0x35;
constexpr std::size_t kChildLinkSize = 0x1E0;
constexpr std::size_t kDependentsCountAt = 0xBA;
constexpr std::size_t kDependentSize = 0x12A;
}  // namespace

DBIResult ReadValCounts(const std::filesystem::path& tablePath, ValCounts& out) {
  out = ValCounts{};
  auto valPath = FindCompanion(tablePath, "VAL");
  if (!valPath) return DBIERR_NONE;
  ReadOnlyFile file;
  if (DBIResult rc = file.Open(*valPath, DBIERR_NOSUCHFILE); rc != DBIERR_NONE) return rc;
  out.present = true;
  const std::uint64_t size = file.size();
  if (size < kValHeaderSize) return DBIERR_VALFILECORRUPT;
  std::uint8_t head[kValHeaderSize];
  if (DBIResult rc = file.ReadAt(0, head, sizeof head); rc != DBIERR_NONE) return rc;
  out.validityChecks = head[0x02];

  const std::uint32_t riAt = LoadU32(head + 0x0D);
  if (riAt == 0) return DBIERR_NONE;
  // The sum is done in 64 bits, as a 32-bit offset near its maximum would wrap and pass.
  if (riAt < kValHeaderSize || std::uint64_t(riAt) + 2 > size) return DBIERR_VALFILECORRUPT;
  std::uint8_t word[2];
  if (DBIResult rc = file.ReadAt(riAt, word, 2); rc != DBIERR_NONE) return rc;
  const std::uint16_t children = LoadU16(word);
  if (children != 0) {
    if (std::uint64_t(riAt) + 2 + std::uint64_t(children) * kChildLinkSize > size) {
      return DBIERR_VALFILECORRUPT;
    }
    out.childLinks = children;
    return DBIERR_NONE;
  }
  // Parent side: the number of dependent tables sits further on, then their records.
  const std::uint64_t countAt = std::uint64_t(riAt) + kDependentsCountAt;
  if (countAt + 2 > size) return DBIERR_VALFILECORRUPT;
  if (DBIResult rc = file.ReadAt(countAt, word, 2); rc != DBIERR_NONE) return rc;
  const std::uint16_t dependents = LoadU16(word);
  // With riAt 53 and one dependent, the count sits at 53 + 186 = 239 and the file needs 239 + 2 +
  // 298 = 539 bytes.
  if (countAt + 2 + std::uint64_t(dependents) * kDependentSize > size) {
    return DBIERR_VALFILECORRUPT;
  }
  out.dependents = dependents;
  return DBIERR_NONE;
}

}  // namespace engine::paradox
