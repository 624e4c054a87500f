/*
 * Walks the checks in the order given and returns at the first one broken, comparing the record's
 * raw bytes without decoding them. A blank field is settled by its required flag alone, so only
 * fields that hold a value reach the bounds.
 */
#include "engine/verify/tu_verify_validity.h"

#include <cstring>

#include "engine/session/names.h"
#include "engine/paradox/bytes.h"

namespace engine {

namespace {

bool Blank(const std::uint8_t* p, unsigned n) {
  for (unsigned i = 0; i < n; ++i) {
    if (p[i] != 0) return false;
  }
  return true;
}

}  // namespace

namespace {

bool BytesOrder(const paradox::TableStructure& table) {
  return SameText(table.header.sortOrderName, "ascii") ||
         SameText(table.header.sortOrderName, "DBWINUS0");
}

}  // namespace

std::string BrokenValidityCheck(const std::vector<paradox::ValidityCheck>& checks,
                                const paradox::TableStructure& table, const std::uint8_t* record) {
  const bool bytesOrder = BytesOrder(table);
  for (const paradox::ValidityCheck& c : checks) {
    // The same index picks the field and its offset, with no range test here, so the checks must
    // belong to this table.
    const paradox::FieldDef& f = table.header.fields[c.field];
    const unsigned width = paradox::FieldWidth(f.type, f.size);
    const std::uint8_t* v = record + table.offsets[c.field];
    if (Blank(v, width)) {
      if (c.required) return "valor obrigatório ausente no campo " + f.name;
      continue;
    }
    if (f.type == paradox::FieldType::Alpha && !bytesOrder) continue;
    // Both bounds are inclusive: equal bytes compare as 0 and pass. A bound must hold at least
    // `width` bytes.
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
