#include "engine/verify/tu_verify_validity.h"

#include <cstring>

#include "engine/session/names.h"
#include "engine/paradox/bytes.h"
#include "engine/paradox/companions.h"
#include "engine/paradox/file_io.h"

namespace engine {

namespace {

constexpr std::size_t kHeaderSize = 0x35;
constexpr std::size_t kRecordHead = 0x1C;
constexpr std::size_t kLookupSize = 0x1A + 0x36;

bool Blank(const std::uint8_t* p, unsigned n) {
  for (unsigned i = 0; i < n; ++i) {
    if (p[i] != 0) return false;
  }
  return true;
}

}  // namespace

DBIResult ReadValidityChecks(const std::filesystem::path& dbPath, const paradox::TableStructure& table,
                             std::vector<ValidityCheck>& out) {
  out.clear();
  auto path = paradox::FindCompanion(dbPath, "VAL");
  if (!path) return DBIERR_NONE;
  paradox::ReadOnlyFile file;
  if (DBIResult rc = file.Open(*path, DBIERR_NOSUCHFILE); rc != DBIERR_NONE) return rc;
  const std::uint64_t size = file.size();
  if (size < kHeaderSize) return DBIERR_VALFILECORRUPT;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min<std::uint64_t>(size, 1u << 24)));
  if (DBIResult rc = file.ReadAt(0, bytes.data(), bytes.size()); rc != DBIERR_NONE) return rc;
  if (bytes[0] != table.header.changeCount2) return DBIERR_NONE;  // out of date
  const unsigned count = bytes[0x02];
  std::size_t at = kHeaderSize;
  for (unsigned c = 0; c < count; ++c) {
    if (at + kRecordHead > bytes.size()) return DBIERR_VALFILECORRUPT;
    const std::uint8_t* r = bytes.data() + at;
    ValidityCheck check;
    check.field = r[0];
    if (check.field >= table.header.fields.size()) return DBIERR_VALFILECORRUPT;
    const paradox::FieldDef& f = table.header.fields[check.field];
    const unsigned width = paradox::FieldWidth(f.type, f.size);
    check.required = r[2] != 0;
    std::size_t item = at + kRecordHead;
    if (paradox::LoadU32(r + 4) != 0) item += kLookupSize;
    auto take = [&](std::uint32_t marker, std::optional<std::string>* into) {
      if (marker == 0) return true;
      if (item + width > bytes.size()) return false;
      if (into && !paradox::IsBlobType(f.type)) {
        *into = std::string(reinterpret_cast<const char*>(bytes.data() + item), width);
      }
      item += width;
      return true;
    };
    if (!take(paradox::LoadU32(r + 0x0C), &check.minimum) ||
        !take(paradox::LoadU32(r + 0x10), &check.maximum) ||
        !take(paradox::LoadU32(r + 0x14), nullptr)) {
      return DBIERR_VALFILECORRUPT;
    }
    if (paradox::LoadU32(r + 0x18) != 0) item += r[1];
    if (item > bytes.size()) return DBIERR_VALFILECORRUPT;
    // Bounds in a blank encoding bound nothing.
    if (check.minimum && Blank(reinterpret_cast<const std::uint8_t*>(check.minimum->data()), width)) {
      check.minimum.reset();
    }
    if (check.maximum && Blank(reinterpret_cast<const std::uint8_t*>(check.maximum->data()), width)) {
      check.maximum.reset();
    }
    out.push_back(std::move(check));
    at = item;
  }
  return DBIERR_NONE;
}

std::string BrokenValidityCheck(const std::vector<ValidityCheck>& checks,
                                const paradox::TableStructure& table, const std::uint8_t* record) {
  const bool bytesOrder = SameText(table.header.sortOrderName, "ascii") ||
                          SameText(table.header.sortOrderName, "DBWINUS0");
  for (const ValidityCheck& c : checks) {
    const paradox::FieldDef& f = table.header.fields[c.field];
    const unsigned width = paradox::FieldWidth(f.type, f.size);
    const std::uint8_t* v = record + table.offsets[c.field];
    if (Blank(v, width)) {
      if (c.required) return "valor obrigatório ausente no campo " + f.name;
      continue;
    }
    if (f.type == paradox::FieldType::Alpha && !bytesOrder) continue;
    if (c.minimum && std::memcmp(v, c.minimum->data(), width) < 0) {
      return "valor abaixo do mínimo do campo " + f.name;
    }
    if (c.maximum && std::memcmp(v, c.maximum->data(), width) > 0) {
      return "valor acima do máximo do campo " + f.name;
    }
  }
  return {};
}

}  // namespace engine
