// Rebuilds a table made of the fuzzer's bytes the way the main window does: verification,
// the descriptor's counts, the descriptor, then the rebuild with its salvage of every record
// that can be read. Every outcome must be a status; the sanitizers and libFuzzer's limits catch
// crashes, hangs and unbounded allocations.
#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/fuzz/fuzz_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace engine;
  const auto db = fuzz::FreshTable(fuzz::SplitInput(data, size));
  const hTUSes session = fuzz::Session();
  std::int32_t level = 0;
  if (TUVerifyTable(session, db.c_str(), "PARADOX", "VERIFY.DB", 0, 0, &level) != DBIERR_NONE) {
    return 0;
  }
  std::uint16_t c[7];
  if (TUGetCRTblDescCount(session, db.c_str(), &c[0], &c[1], &c[2], &c[3], &c[4], &c[5],
                          &c[6]) != DBIERR_NONE) {
    return 0;
  }
  CRTblDesc desc;
  std::memset(&desc, 0, sizeof desc);
  std::strncpy(desc.szTblName, db.c_str(), sizeof desc.szTblName - 1);
  std::strcpy(desc.szTblType, "PARADOX");
  std::strcpy(desc.szErrTblName, "Rebuild.DB");
  const std::size_t sizes[] = {kFLDDescSize, kIDXDescSize, kSECDescSize, kVCHKDescSize,
                               kRINTDescSize, kFLDDescSize, kOptDataUnitSize};
  std::vector<std::vector<std::uint8_t>> blocks(7);
  for (int i = 0; i < 7; ++i) blocks[i].resize(std::size_t(c[i]) * sizes[i]);
  auto ptr = [&](int i) -> void* { return c[i] ? blocks[i].data() : nullptr; };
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
  if (TUFillCRTblDesc(session, &desc, db.c_str(), 0) != DBIERR_NONE) return 0;
  (void)TURebuildTable(session, db.c_str(), "PARADOX", "Backup.Db", "KEYVIOL.DB", "PROBLEM.DB",
                       &desc);
  return 0;
}
