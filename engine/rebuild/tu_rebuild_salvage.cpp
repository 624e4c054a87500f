#include "engine/rebuild/tu_rebuild_salvage.h"

#include <string>
#include <vector>

#include "engine/paradox/bytes.h"
#include "engine/paradox/table_reader.h"

namespace engine {

DBIResult SalvageRecords(const paradox::ReadOnlyFile& file, const paradox::TableStructure& t,
                         const std::string& fileName, FindingReporter& lost,
                         const SalvageVisitor& visit,
                         const SalvageProgress& progress) {
  const paradox::TableHeader& h = t.header;
  const unsigned rs = h.recordSize;
  const unsigned capacity = h.blockCapacity();
  const std::uint32_t blocks = t.blocksInFile;
  paradox::BlockSource source(file, t);
  std::vector<bool> done(std::size_t(blocks) + 2, false);
  std::uint32_t finished = 0;
  const std::uint32_t total = blocks + (t.partialBytes ? 1 : 0);

  auto name = [&](std::string what, std::uint32_t block) {
    lost.Report(Finding{FindingLevel::Repairable, std::move(what), fileName, block, -1});
  };
  // The records of one block; `count` as declared, judged against what the block can hold.
  auto take = [&](std::uint32_t number, const std::uint8_t* b, int declared,
                  unsigned available) -> DBIResult {
    if (declared < 0) {
      name("bloco com contagem de registros ilegível: os seus registros não foram aproveitados",
           number);
      return DBIERR_NONE;
    }
    unsigned count = std::min<unsigned>(static_cast<unsigned>(declared), capacity);
    if (count > available) {
      name("bloco truncado: " + std::to_string(count - available) + " registros perdidos", number);
      count = available;
    }
    SalvagedRecord rec;
    rec.block = number;
    for (unsigned r = 0; r < count; ++r) {
      rec.data = b + paradox::kBlockHeaderSize + std::size_t(r) * rs;
      rec.position = r + 1;
      if (DBIResult rc = visit(rec); rc != DBIERR_NONE) return rc;
    }
    return DBIERR_NONE;
  };
  auto advance = [&]() {
    ++finished;
    if (progress) progress(finished, total);
  };

  // The chain, as far as it holds. Whether a block is data or free is told by what it holds,
  // not by the header's free list, which may name data blocks (and so lose them all).
  paradox::ChainWalk walk(source, h.firstBlock, blocks, rs, capacity);
  paradox::ChainStep step;
  while (walk.Next(step)) {
    const int declared =
        step.countFault == paradox::CountFault::NoWholeRecords ? -1 : static_cast<int>(step.count);
    if (DBIResult rc = take(step.number, step.block, declared, capacity); rc != DBIERR_NONE) {
      return rc;
    }
    advance();
  }
  if (walk.stop() == paradox::ChainStop::ReadFailed) return walk.readStatus();
  for (std::uint32_t n = 1; n <= blocks; ++n) {
    if (walk.reached()[n]) done[n] = true;
  }
  std::vector<bool> listedFree(std::size_t(blocks) + 2, false);
  paradox::WalkFreeList(source, h.firstFreeBlock, blocks, walk.reached(), listedFree);
  // Every other block, in block order: one that holds records is a data block, listed free or not.
  for (std::uint32_t n = 1; n <= blocks; ++n) {
    if (done[n]) continue;
    done[n] = true;
    const std::uint8_t* b = nullptr;
    if (DBIResult rc = source.Read(n, b); rc != DBIERR_NONE) return rc;
    const paradox::BlockHead head = paradox::ReadBlockHead(b, rs);
    if (head.declared > 0) {
      if (listedFree[n]) {
        name("bloco na lista de blocos livres que guarda registros: aproveitados", n);
      }
      if (DBIResult rc = take(n, b, head.declared, capacity); rc != DBIERR_NONE) return rc;
    }
    advance();
  }
  // A last block the file holds only part of.
  if (t.partialBytes >= paradox::kBlockHeaderSize && blocks < 0xFFFF) {
    std::vector<std::uint8_t> part(t.partialBytes);
    const std::uint64_t at = h.headerSize + std::uint64_t(blocks) * h.blockSize();
    if (DBIResult rc = file.ReadAt(at, part.data(), part.size()); rc != DBIERR_NONE) return rc;
    const paradox::BlockHead head = paradox::ReadBlockHead(part.data(), rs);
    const unsigned available = (t.partialBytes - paradox::kBlockHeaderSize) / rs;
    if (head.declared != 0) {
      if (DBIResult rc = take(blocks + 1, part.data(), head.declared, available); rc != DBIERR_NONE) {
        return rc;
      }
    }
    advance();
  }
  return DBIERR_NONE;
}

}  // namespace engine
