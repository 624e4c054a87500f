#include "repair/rebuild_descriptor.h"

#include <cstring>
#include <string_view>

#include "rtl/exceptions.h"

namespace {

constexpr const char* kTableType = "PARADOX";
constexpr const char* kErrorTable = "Rebuild.DB";

// Writes text into a zero-filled character field, leaving the rest of the field zero.
template <std::size_t N>
void SetField(char (&field)[N], std::string_view text) {
  static_assert(N > 0);
  std::memcpy(field, text.data(), text.size() < N ? text.size() : N - 1);
}

// A block of count × size bytes, left as allocated (the table utility fills it), or none.
std::unique_ptr<std::uint8_t[]> NewBlock(std::uint16_t count, std::size_t elementSize) {
  const std::uint32_t bytes = std::uint32_t{count} * static_cast<std::uint32_t>(elementSize);
  if (bytes == 0) return nullptr;
  return std::make_unique_for_overwrite<std::uint8_t[]>(bytes);
}

}  // namespace

TRebuildDescriptor::TRebuildDescriptor(const std::string& location, const TRebuildCounts& counts) {
  if (location.size() > engine::kMaxPathChars) {
    throw rtl::Exception("O local da tabela é longo demais para a reorganização: tem " +
                         std::to_string(location.size()) + " bytes e cabem " +
                         std::to_string(engine::kMaxPathChars) + ".");
  }
  std::memset(&desc_, 0, sizeof desc_);
  SetField(desc_.szTblName, location);
  SetField(desc_.szTblType, kTableType);
  SetField(desc_.szErrTblName, kErrorTable);

  // Rows 1 to 7: the count field (none for the optional data) and a block of that many
  // elements. The record is byte-packed, so its fields are assigned, never bound to pointers.
  const std::uint16_t perRow[] = {
      counts.fields,         counts.indexes,           counts.securityDescs,
      counts.validityChecks, counts.refIntegrityDescs, counts.optParams,
      counts.optData};
  const std::size_t elementSizes[] = {
      engine::kFLDDescSize,  engine::kIDXDescSize, engine::kSECDescSize,    engine::kVCHKDescSize,
      engine::kRINTDescSize, engine::kFLDDescSize, engine::kOptDataUnitSize};
  for (std::size_t i = 0; i < blocks_.size(); ++i) {
    blocks_[i] = NewBlock(perRow[i], elementSizes[i]);
  }
  desc_.iFldCount = counts.fields;
  desc_.pfldDesc = blocks_[0].get();
  desc_.iIdxCount = counts.indexes;
  desc_.pidxDesc = blocks_[1].get();
  desc_.iSecRecCount = counts.securityDescs;
  desc_.psecDesc = blocks_[2].get();
  desc_.iValChkCount = counts.validityChecks;
  desc_.pvchkDesc = blocks_[3].get();
  desc_.iRintCount = counts.refIntegrityDescs;
  desc_.printDesc = blocks_[4].get();
  desc_.iOptParams = counts.optParams;
  desc_.pfldOptParams = blocks_[5].get();
  desc_.pOptData = blocks_[6].get();
}

TRebuildDescriptor::~TRebuildDescriptor() { Release(); }

void TRebuildDescriptor::Release() {
  for (auto& block : blocks_) block.reset();
  desc_.pfldDesc = nullptr;
  desc_.pidxDesc = nullptr;
  desc_.psecDesc = nullptr;
  desc_.pvchkDesc = nullptr;
  desc_.printDesc = nullptr;
  desc_.pfldOptParams = nullptr;
  desc_.pOptData = nullptr;
}
