#pragma once
// The rebuild descriptor the main window hands to the table utility: zero-filled, naming the
// table, its type and the error table, with the seven blocks of element records sized from the
// counts the table utility reported and owned here until Release.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/records.h"

// The seven counts, in the order TUGetCRTblDescCount gives them.
struct TRebuildCounts {
  std::uint16_t fields = 0;
  std::uint16_t indexes = 0;
  std::uint16_t securityDescs = 0;
  std::uint16_t validityChecks = 0;
  std::uint16_t refIntegrityDescs = 0;
  std::uint16_t optParams = 0;
  std::uint16_t optData = 0;
};

class TRebuildDescriptor {
 public:
  // Builds the descriptor for the table at `location` (its bytes as the table utility gets
  // them). A location longer than szTblName holds raises rtl::Exception before anything is
  // allocated; a failed allocation raises std::bad_alloc, and the blocks allocated so far are
  // released.
  TRebuildDescriptor(const std::string& location, const TRebuildCounts& counts);
  ~TRebuildDescriptor();
  TRebuildDescriptor(const TRebuildDescriptor&) = delete;
  TRebuildDescriptor& operator=(const TRebuildDescriptor&) = delete;

  engine::CRTblDesc* Desc() { return &desc_; }

  // Releases the seven blocks in row order and clears their pointers; the destructor does the
  // same for blocks not released yet.
  void Release();

 private:
  engine::CRTblDesc desc_;
  std::array<std::unique_ptr<std::uint8_t[]>, 7> blocks_;
};
