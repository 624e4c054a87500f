#pragma once
// Judges a record against the validity checks of the table's .VAL file: a required field must
// not be blank; a value must not be below its minimum or above its maximum.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/paradox/block_source.h"
#include "engine/paradox/val_file.h"

namespace engine::paradox {

// The first check `record` breaks, as a text naming the field, or empty. Minimum and maximum
// are compared by the stored bytes, which is their order for every type but alpha; alpha
// bounds are compared only under the sort orders whose order is their bytes'.
std::string BrokenValidityCheck(const std::vector<ValidityCheck>& checks,
                                const TableStructure& table, const std::uint8_t* record);

}  // namespace engine::paradox
