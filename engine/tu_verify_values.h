#pragma once
// Whether the stored bytes of one field are a value its type can hold.
#include <cstdint>

#include "engine/paradox/field_types.h"

namespace engine {

// nullptr when the bytes hold a value of the field's type (or are blank), else what is wrong
// with them (UTF-8). Blob fields are judged by their reference, elsewhere.
const char* FieldValueProblem(const paradox::FieldDef& field, const std::uint8_t* bytes);

}  // namespace engine
