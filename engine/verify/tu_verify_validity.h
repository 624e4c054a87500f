#pragma once
// Judges a record against the validity checks of the table's .VAL file (read by the format
// code): a required field must not be blank; a value must not be below its minimum or above
// its maximum.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/status.h"
#include "engine/paradox/block_source.h"
#include "engine/paradox/val_file.h"

namespace engine {

// The first check `record` breaks, as a text naming the field, or empty. Minimum and maximum
// are compared by the stored bytes, which is their order for every type but alpha; alpha
// bounds are compared only under the sort orders whose order is their bytes'.
std::string BrokenValidityCheck(const std::vector<paradox::ValidityCheck>& checks,
                                const paradox::TableStructure& table, const std::uint8_t* record);

// Why a check can hold no record, naming its field (a minimum above its maximum, a bound that is
// no value of the field's type), or empty. Such a check is damage of the .VAL, not of records.
std::string ImpossibleValidityCheck(const paradox::ValidityCheck& check,
                                    const paradox::TableStructure& table);

// Takes the bounds of the impossible checks of `checks` out (a required flag stays) and returns
// those checks as read, so that records are judged by what can hold only.
std::vector<paradox::ValidityCheck> TakeOutImpossibleChecks(std::vector<paradox::ValidityCheck>& checks,
                                                            const paradox::TableStructure& table);

}  // namespace engine
