#pragma once
// Rebuilding a table as the main window does it: verify, count, size and fill the descriptor,
// rebuild with the five result-table names; the descriptor alone, for a test that rebuilds later. Free of the test framework, for the fuzz targets
// too.
#include <cstring>
#include <filesystem>
#include <vector>

#include "engine/dbi.h"
#include "engine/session/tu_descriptor.h"

namespace engine::testing {

// The rebuild descriptor of `db` as the main window makes it: counted, sized and filled. It owns
// the blocks its pointers lead to.
struct WindowDescriptor {
  CRTblDesc desc;
  std::vector<std::vector<std::uint8_t>> blocks;
};

inline DBIResult FillDescriptorAsTheWindowDoes(hTUSes session, const std::filesystem::path& db,
                                               WindowDescriptor& out) {
  std::uint16_t c[7];
  if (DBIResult rc = TUGetCRTblDescCount(session, db.c_str(), &c[0], &c[1], &c[2], &c[3], &c[4],
                                         &c[5], &c[6]);
      rc != DBIERR_NONE) {
    return rc;
  }
  CRTblDesc& desc = out.desc;
  std::memset(&desc, 0, sizeof desc);
  std::strncpy(desc.szTblName, db.c_str(), sizeof desc.szTblName - 1);
  std::strcpy(desc.szTblType, "PARADOX");
  std::strcpy(desc.szErrTblName, "Rebuild.DB");
  const std::size_t sizes[] = {kFLDDescSize, kIDXDescSize, kSECDescSize, kVCHKDescSize,
                               kRINTDescSize, kFLDDescSize, kOptDataUnitSize};
  out.blocks.assign(7, {});
  for (int i = 0; i < 7; ++i) out.blocks[i].resize(c[i] * sizes[i]);
  auto ptr = [&](int i) -> void* { return c[i] ? out.blocks[i].data() : nullptr; };
  desc.iFldCount = c[0];
  desc.pfldDesc = ptr(0);
  desc.iIdxCount = c[1];
  desc.pidxDesc = ptr(1);
  desc.iSecRecCount = c[2];
  desc.psecDesc = ptr(2);
  desc.iValChkCount = c[3];
  desc.pvchkDesc = ptr(3);
  desc.iRintCount = c[4];
  desc.printDesc = ptr(4);
  desc.iOptParams = c[5];
  desc.pfldOptParams = ptr(5);
  desc.pOptData = ptr(6);
  return TUFillCRTblDesc(session, &desc, db.c_str(), 0);
}

inline DBIResult RebuildAsTheWindowDoes(hTUSes session, const std::filesystem::path& db) {
  std::int32_t level = 0;
  if (DBIResult rc = TUVerifyTable(session, db.c_str(), "PARADOX", "VERIFY.DB", 0, 0, &level);
      rc != DBIERR_NONE) {
    return rc;
  }
  WindowDescriptor filled;
  if (DBIResult rc = FillDescriptorAsTheWindowDoes(session, db, filled); rc != DBIERR_NONE) {
    return rc;
  }
  return TURebuildTable(session, db.c_str(), "PARADOX", "Backup.Db", "KEYVIOL.DB", "PROBLEM.DB",
                        &filled.desc);
}

}  // namespace engine::testing
