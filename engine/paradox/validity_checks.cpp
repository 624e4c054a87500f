/*
 * Tests a record's stored bytes against each check in turn and returns the text for the first one
 * broken.
 */
#include "engine/paradox/validity_checks.h"

#include <cstring>

#include "engine/paradox/field_types.h"
#include "engine/paradox/sort_orders.h"

namespace engine::paradox {

namespace {

bool Blank(const std::uint8_t* p, unsigned n) {
  for (unsigned i = 0; i < n; ++i) {
    if (p[i] != 0) return false;
  }
  return true;
}

}  // namespace

std::string BrokenValidityCheck(const std::vector<ValidityCheck>& checks,
                                const TableStructure& table, const std::uint8_t* record) {
  // Under these sort orders alpha values are ordered by their bytes, so alpha bounds hold.
  const bool bytesOrder = KeyOrderGuard(table.header.sortOrderName).alwaysCertain();
  for (const ValidityCheck& c : checks) {
    const FieldDef& f = table.header.fields[c.field];
    const unsigned width = FieldWidth(f.type, f.size);
    const std::uint8_t* v = record + table.offsets[c.field];
    // Blank is settled before the bounds: all-zero bytes would compare below a minimum such as 80
    // 00 00 05, though an optional field may be left empty.
    if (Blank(v, width)) {
      if (c.required) return "valor obrigatório ausente no campo " + f.name;
      continue;
    }
    if (f.type == FieldType::Alpha && !bytesOrder) continue;
    // Both bounds are inclusive, as only a strict difference fails. Each must hold at least
    // `width` bytes, which ReadValidityChecks ensures by cutting them to the field's width.
    if (c.minimum && std::memcmp(v, c.minimum->data(), width) < 0) {
      return "valor abaixo do mínimo do campo " + f.name;
    }
    if (c.maximum && std::memcmp(v, c.maximum->data(), width) > 0) {
      return "valor acima do máximo do campo " + f.name;
    }
  }
  return {};
}

}  // namespace engine::paradox
