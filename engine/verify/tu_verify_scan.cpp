/*
 * Walks a table file, its .MB and .VAL files and its indexes, and reports what is wrong to a
 * FindingReporter. VerifyTableFiles builds a Verifier for one run: Run opens the structure, loads
 * the validity rules, then checks the header, the data blocks and at last the indexes. That order
 * matters, because the data pass fills chain_, chainSound_ and damageFound_, which decide how an
 * index can be compared with the data. Damage becomes a finding and the check goes on; a status
 * other than DBIERR_NONE means that the table could not be examined.
 */
#include "engine/verify/tu_verify_scan.h"

#include <bit>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/paradox/blob_file.h"
#include "engine/paradox/block_source.h"
#include "engine/paradox/bytes.h"
#include "engine/paradox/companions.h"
#include "engine/paradox/index_tree.h"
#include "engine/paradox/secondary_check.h"
#include "engine/paradox/secondary_index.h"
#include "engine/paradox/sort_orders.h"
#include "engine/paradox/table_reader.h"
#include "engine/paradox/validity_checks.h"
#include "engine/paradox/value_checks.h"
#include "engine/paradox/value_codec.h"
#include "engine/progress.h"
#include "engine/rebuild/tu_rebuild_swap.h"
#include "engine/session/names.h"

namespace engine {

namespace {

// memcmp's order of two keys, a word at a time: keys are short and compared once a record.
// The bytes past the last whole word are compared as the key's final word (or, under 8 bytes,
// its first and last four), which overlaps bytes already found equal.
[[gnu::always_inline]] inline int CompareKeys(const std::uint8_t* a, const std::uint8_t* b, unsigned n) {
  unsigned i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    auto order = [](std::uint64_t x, std::uint64_t y) { return x == y ? 0 : x < y ? -1 : 1; };
    auto load64 = [](const std::uint8_t* p) {
      std::uint64_t v;
      std::memcpy(&v, p, 8);
      // Swapping puts the key's first byte in the highest position, so that comparing two integers
      // gives the order memcmp gives; without it the last byte would weigh most.
      return __builtin_bswap64(v);
    };
    auto load32 = [](const std::uint8_t* p) {
      std::uint32_t v;
      std::memcpy(&v, p, 4);
      return std::uint64_t(__builtin_bswap32(v));
    };
    if (n >= 8) {
      for (; i + 8 <= n; i += 8) {
        if (int c = order(load64(a + i), load64(b + i)); c != 0) return c;
      }
      // For n = 10 the loop compares bytes 0 to 7 and this compares bytes 2 to 9: bytes 2 to 7 are
      // known to be equal, so only 8 and 9 can decide.
      return i == n ? 0 : order(load64(a + n - 8), load64(b + n - 8));
    }
    if (n >= 4) {
      // For n = 6 this joins bytes 0 to 3 and 2 to 5 into one number. Keys under 4 bytes, and
      // every key on a big-endian machine, fall through to the byte loop.
      return order(load32(a) << 32 | load32(a + n - 4), load32(b) << 32 | load32(b + n - 4));
    }
  }
  for (; i < n; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

namespace fs = std::filesystem;
using paradox::FieldDef;
using paradox::FieldType;

std::string N(std::uint64_t v) { return std::to_string(v); }

// Reports a phase's progress only when the percentage changes.
class PhaseProgress {
 public:
  PhaseProgress(std::uint8_t phase, std::uint64_t total) : phase_(phase), total_(total) {
    ReportProgress(phase_, 0);
  }
  void At(std::uint64_t done) {
    // An empty phase counts as complete instead of dividing by zero. With a total of 300, 150 done
    // gives 50, and anything past the total stays at 100.
    const unsigned pct = total_ == 0 ? 100 : static_cast<unsigned>(std::min<std::uint64_t>(
                                                 100, done * 100 / total_));
    if (pct != last_) {
      last_ = pct;
      ReportProgress(phase_, static_cast<std::uint16_t>(pct));
    }
  }
  void Done() { At(total_); }

 private:
  std::uint8_t phase_;
  std::uint64_t total_;
  unsigned last_ = 0;
};

// One run over one table: the fields gather state from step to step and are not reset for another
// Run, so each table needs a new object. db_ is a copy, while out_ is borrowed and must outlive
// the run.
class Verifier {
 public:
  Verifier(const fs::path& db, FindingReporter& out) : db_(db), out_(out), mb_(db) {}
  DBIResult Run();

 private:
  // Any Repairable finding sets damageFound_, whichever file it names, and CheckSecondaryIndexes
  // reads that flag to choose the level of a finding. An empty file name stands for the table
  // itself; -1 for block or record means that the finding has none.
  void Report(FindingLevel level, std::string what, std::int64_t block = -1,
              std::int64_t record = -1, std::string file = {}) {
    damageFound_ = damageFound_ || level == FindingLevel::Repairable;
    out_.Report(Finding{level, std::move(what), file.empty() ? db_.filename().string() : file,
                        block, record});
  }
  void Damage(std::string what, std::int64_t block = -1, std::int64_t record = -1) {
    Report(FindingLevel::Repairable, std::move(what), block, record);
  }
  void CheckLeftovers();
  void CheckLockFiles();
  void CheckHeader();
  DBIResult CheckData();
  void CheckRecords(std::uint32_t block, const std::uint8_t* records, unsigned count);
  void CheckBlob(const FieldDef& field, const std::uint8_t* at, std::uint32_t block, unsigned pos);
  // `previous`: the record before in the same block, or nullptr for the key kept from the
  // block before.
  void CheckKey(const std::uint8_t* record, const std::uint8_t* previous, std::uint32_t block,
                unsigned pos);
  void CheckPrimaryIndex();
  void CheckSecondaryIndexes();

  fs::path db_;
  FindingReporter& out_;
  paradox::ReadOnlyFile file_;
  paradox::TableStructure t_;
  unsigned capacity_ = 0;
  // The tests of the values each record holds, and the blob fields, judged by their reference.
  paradox::RecordValueChecks values_;
  std::vector<std::size_t> blobs_;
  std::vector<paradox::ValidityCheck> checks_;

  // The chain as walked: each block with its record count and first key.
  std::vector<paradox::IndexedBlock> chain_;
  // Goes false at the first fault in a link or in a block's record count and never back to true;
  // from then on chain_ may be incomplete and the indexes are not compared with it.
  bool chainSound_ = true;
  bool damageFound_ = false;
  std::uint64_t chainRecords_ = 0;

  // Key order.
  std::vector<std::size_t> alphaKeys_;
  paradox::KeyOrderGuard guard_{"ascii"};
  bool orderChecked_ = true;
  std::vector<std::uint8_t> prevKey_;
  bool hasPrev_ = false;

  // Blobs.
  paradox::LazyBlobFile mb_;
  bool mbJudged_ = false;  // its absence or failure reported
};

void Verifier::CheckLeftovers() {
  for (const fs::path& left : FindRebuildLeftovers(db_)) {
    Report(FindingLevel::Interrupted,
           "restos de uma reorganização que não terminou (a tabela não foi reorganizada)", -1, -1,
           left.filename().string());
  }
}

void Verifier::CheckLockFiles() {
  // Lock files of Paradox software: the table may be open in a program that does not take the
  // engine's locks.
  for (const fs::path& lockFile : paradox::ListParadoxLockFiles(db_)) {
    Report(FindingLevel::Note, "arquivo de bloqueio do Paradox: a tabela pode estar em uso por "
                               "um programa Paradox", -1, -1, lockFile.filename().string());
  }
}

void Verifier::CheckHeader() {
  const paradox::TableHeader& h = t_.header;
  PhaseProgress progress(kPhaseHeader, 1);
  // With fileBlocks 10 and 8 whole blocks in the file, the finding names block 9, the first one
  // missing. The opposite case, more bytes than the header counts, is only a note.
  if (h.fileBlocks > t_.blocksInFile) {
    Damage("arquivo truncado: o cabeçalho conta " + N(h.fileBlocks) + " blocos e o arquivo tem " +
               N(t_.blocksInFile) + (t_.partialBytes ? " e parte de outro" : ""),
           t_.blocksInFile + 1);
  } else if (t_.partialBytes != 0 || h.fileBlocks < t_.blocksInFile) {
    Report(FindingLevel::Note, "o arquivo tem bytes depois do último bloco que o cabeçalho conta");
  }
  if (h.fileBlocks == 0) {
    if (h.firstBlock != 0 || h.lastBlock != 0 || h.numRecords != 0) {
      Damage("o cabeçalho de uma tabela sem blocos conta registros ou blocos da cadeia");
    }
  } else {
    if (h.firstBlock == 0 || h.firstBlock > h.fileBlocks) {
      Damage("o primeiro bloco da cadeia (" + N(h.firstBlock) + ") está fora do arquivo");
    }
    if (h.lastBlock == 0 || h.lastBlock > h.fileBlocks) {
      Damage("o último bloco da cadeia (" + N(h.lastBlock) + ") está fora do arquivo");
    }
  }
  // An upper bound that needs no block to be read: 10 blocks of 40 records hold at most 400. The
  // product is taken in 64 bits so that it cannot wrap.
  if (std::uint64_t(h.numRecords) > std::uint64_t(h.fileBlocks) * capacity_) {
    Damage("o cabeçalho conta " + N(h.numRecords) + " registros, mais do que os blocos comportam");
  }
  if (h.modifiedFlags1 != 0 || h.modifiedFlags2 != 0 || h.indexUpdateRequired != 0) {
    Damage("o cabeçalho marca a tabela como precisando de reorganização");
  }
  progress.Done();
}

// Compares a record's key with the one before it, by bytes. Records must come in chain order,
// since with `previous` null the key that CheckRecords kept from the last non-empty block is used;
// the very first record has nothing to be compared with. Byte order counts as key order only while
// the guard accepts the alpha values.
void Verifier::CheckKey(const std::uint8_t* record, const std::uint8_t* previous,
                        std::uint32_t block, unsigned pos) {
  if (orderChecked_ && !alphaKeys_.empty()) {
    for (std::size_t i : alphaKeys_) {
      const char* at = reinterpret_cast<const char*>(record + t_.offsets[i]);
      // An alpha value that fills its whole field has no zero byte after it, so the search must
      // stop at the field size.
      const std::size_t len = strnlen(at, t_.header.fields[i].size);
      if (!guard_.Accept(std::string_view(at, len))) {
        orderChecked_ = false;
        Report(FindingLevel::Note,
               "a ordem das chaves não foi verificada daqui em diante: na ordenação " +
                   t_.header.sortOrderName + " a ordem destas chaves não é conhecida",
               block, pos);
        break;
      }
    }
  }
  if (previous == nullptr && hasPrev_) previous = prevKey_.data();
  if (previous == nullptr) return;
  const int cmp = CompareKeys(previous, record, t_.keyWidth);
  if (cmp < 0) return;
  // Equal bytes are a repeated key under any sort order, so this is reported even when
  // orderChecked_ is false.
  if (cmp == 0) {
    Damage("chave repetida: o registro repete a chave do anterior", block, pos);
  } else if (orderChecked_) {
    Damage("registro fora da ordem das chaves", block, pos);
  }
}

// Judges one blob reference: a blank one needs no check, one held in the record must have its
// whole length in the leader, and any other is read from the .MB file. For example, a length of 30
// with 10 leader bytes is a lost value.
void Verifier::CheckBlob(const FieldDef& field, const std::uint8_t* at, std::uint32_t block,
                         unsigned pos) {
  const paradox::BlobRef ref = paradox::DecodeBlobRef(field, at);
  if (ref.is_blank()) return;
  if (ref.in_leader()) {
    if (ref.length > ref.leader.size()) {
      Damage("valor de blob perdido: o campo " + field.name + " não guarda no registro o que diz ter",
             block, pos);
    }
    return;
  }
  // A missing or unopenable .MB file is reported once, at the first record that needs it; later
  // references return silently below. A missing file is damage, since the values are gone, while
  // one that exists but cannot be opened only leaves the check incomplete.
  if (!mbJudged_) {
    mbJudged_ = true;
    if (mb_.Open() != DBIERR_NONE) {
      if (!mb_.found()) {
        Damage("a tabela tem valores de blob e não tem arquivo .MB", block, pos);
      } else {
        Report(FindingLevel::Incomplete,
               "o arquivo .MB não pôde ser aberto: os valores de blob não foram verificados", -1,
               -1, mb_.path().filename().string());
      }
    }
  }
  if (mb_.Open() != DBIERR_NONE) return;
  std::string value;
  const DBIResult rc = mb_.Read(field, ref, value);
  if (rc == DBIERR_BLOBCORRUPT) {
    Damage("referência de blob do campo " + field.name + " que não cabe no arquivo .MB", block, pos);
  } else if (rc != DBIERR_NONE) {
    Report(FindingLevel::Incomplete, "um valor de blob não pôde ser lido do arquivo .MB", block,
           pos, mb_.path().filename().string());
  }
}

// Blocks must be passed in chain order, because the last key of each is kept for the first record
// of the next. Record positions in findings start at 1.
void Verifier::CheckRecords(std::uint32_t block, const std::uint8_t* records, unsigned count) {
  const auto& fields = t_.header.fields;
  const unsigned rs = t_.header.recordSize;
  // One pass over the block's values first: in most blocks every one is sound, and the walk
  // below, which reports in record order, has only blobs, rules and keys to judge; from the
  // first record with an impossible value on, it names each field.
  const unsigned firstUnsound = values_.FirstUnsound(records, count, rs);
  const bool keyed = t_.header.isKeyed();
  if (firstUnsound == count && blobs_.empty() && checks_.empty() && alphaKeys_.empty()) {
    // Nothing but the keys' order to judge, as in most tables: each key against the one before,
    // reported through CheckKey only when it is not above it.
    if (!keyed || count == 0) return;
    // The loop below looks one record back, which the first record does not have in this block:
    // its neighbour is the key kept from an earlier one.
    if (hasPrev_) CheckKey(records, nullptr, block, 1);
    for (unsigned r = 1; r < count; ++r) {
      const std::uint8_t* rec = records + std::size_t(r) * rs;
      if (CompareKeys(rec - rs, rec, t_.keyWidth) >= 0) CheckKey(rec, rec - rs, block, r + 1);
    }
  } else {
    for (unsigned r = 0; r < count; ++r) {
      const std::uint8_t* rec = records + std::size_t(r) * rs;
      const unsigned pos = r + 1;
      if (r >= firstUnsound && !values_.RecordSound(rec)) {
        for (std::size_t i = 0; i < fields.size(); ++i) {
          if (paradox::IsBlobType(fields[i].type)) continue;
          if (const char* problem = paradox::FieldValueProblem(fields[i], rec + t_.offsets[i])) {
            Damage(std::string(problem) + " no campo " + fields[i].name, block, pos);
          }
        }
      }
      for (std::size_t i : blobs_) CheckBlob(fields[i], rec + t_.offsets[i], block, pos);
      if (!checks_.empty()) {
        const std::string broken = paradox::BrokenValidityCheck(checks_, t_, rec);
        if (!broken.empty()) Damage("registro que não cumpre as regras de validade: " + broken, block, pos);
      }
      if (keyed) CheckKey(rec, r > 0 ? rec - rs : nullptr, block, pos);
    }
  }
  // The key is copied because the block's bytes last only until another block is read. Key fields
  // come first, so the first keyWidth bytes of the record are the key. An empty block leaves the
  // earlier key in place.
  if (keyed && count > 0) {
    prevKey_.resize(t_.keyWidth);
    std::memcpy(prevKey_.data(), records + std::size_t(count - 1) * rs, t_.keyWidth);
    hasPrev_ = true;
  }
}

// Follows the chain from the header's first block, then the free list, then looks at the blocks
// that neither reached, so that each readable block is accounted for. Damage found on the way does
// not end the function; a block that cannot be read during the chain walk does.
DBIResult Verifier::CheckData() {
  const paradox::TableHeader& h = t_.header;
  // Blocks that the header counts and the file also holds: 10 counted and 8 present make 8. The
  // chain walk gets fileBlocks instead, so a link to block 9, which was cut off, can be told from
  // one to block 11, which is out of range.
  const std::uint32_t readable = std::min<std::uint32_t>(h.fileBlocks, t_.blocksInFile);
  PhaseProgress progress(kPhaseData, readable);
  paradox::BlockSource blocks(file_, t_);
  std::vector<bool> free(std::size_t(h.fileBlocks) + 1, false);
  const unsigned rs = h.recordSize;

  if (h.isKeyed()) {
    for (std::size_t i = 0; i < h.primaryKeyFields; ++i) {
      if (h.fields[i].type == FieldType::Alpha) alphaKeys_.push_back(i);
    }
    guard_ = paradox::KeyOrderGuard(h.sortOrderName);
    // Under a sort order that is byte order, every alpha key is ordered by its bytes.
    if (guard_.alwaysCertain()) alphaKeys_.clear();
    // Reported once here; with orderChecked_ already false, CheckKey no longer asks the guard and
    // looks only for repeated keys.
    if (!alphaKeys_.empty() && guard_.neverCertain()) {
      orderChecked_ = false;
      Report(FindingLevel::Note, "a ordem das chaves não foi verificada: o motor não conhece a "
                                 "ordenação " + h.sortOrderName);
    }
  }

  std::uint64_t walked = 0;
  if (h.isKeyed()) chain_.reserve(readable);
  paradox::ChainWalk walk(blocks, h.fileBlocks == 0 ? 0 : h.firstBlock, h.fileBlocks, rs,
                          capacity_);
  paradox::ChainStep step;
  while (walk.Next(step)) {
    const std::uint32_t current = step.number;
    if (step.wrongBackLink) {
      Damage("a ligação anterior do bloco aponta para o bloco " + N(step.head.prev) +
                 " e não para o " + N(step.previous),
             current);
      chainSound_ = false;
    }
    if (step.countFault == paradox::CountFault::NoWholeRecords) {
      Damage("o bloco declara um tamanho de dados que não é um número inteiro de registros",
             current);
      chainSound_ = false;
    } else if (step.countFault == paradox::CountFault::OverCapacity) {
      Damage("o bloco declara " + N(step.head.declared) + " registros e comporta " + N(capacity_),
             current);
      chainSound_ = false;
    }
    const unsigned count = step.count;
    const std::uint8_t* b = step.block;
    if (count == 0 && h.numRecords > 0) {
      Report(FindingLevel::Note, "bloco vazio dentro da cadeia", current);
    }
    CheckRecords(current, b + paradox::kBlockHeaderSize, count);
    if (h.isKeyed()) {
      // An empty block gets an entry too, with no first key, so that chain_ lists the blocks
      // exactly as the walk met them.
      paradox::IndexedBlock& entry = chain_.emplace_back();
      entry.number = static_cast<std::uint16_t>(current);
      entry.count = count;
      if (count > 0) {
        entry.firstKey.assign(b + paradox::kBlockHeaderSize,
                              b + paradox::kBlockHeaderSize + t_.keyWidth);
      }
    }
    chainRecords_ += count;
    progress.At(++walked);
  }
  const std::uint32_t link = walk.stopLink();
  const std::uint32_t from = walk.last();
  switch (walk.stop()) {
    case paradox::ChainStop::End: break;
    case paradox::ChainStop::OutOfFile:
      Damage("a cadeia aponta para o bloco " + N(link) + ", fora do arquivo", from);
      chainSound_ = false;
      break;
    case paradox::ChainStop::PastEnd:
      Damage("a cadeia chega ao bloco " + N(link) + ", que o arquivo truncado não contém", from);
      chainSound_ = false;
      break;
    case paradox::ChainStop::Loop:
      Damage("laço na cadeia de blocos: o bloco " + N(link) + " é alcançado duas vezes", from);
      chainSound_ = false;
      break;
    case paradox::ChainStop::ReadFailed:
      Report(FindingLevel::Incomplete,
             "o bloco não pôde ser lido: o resto da cadeia não foi verificado", link);
      chainSound_ = false;
      // What was walked is only part of the chain, so comparing it with the header's totals would
      // report damage that may not exist. The call still succeeds, with an Incomplete finding to
      // show the gap.
      return DBIERR_NONE;
  }
  const std::vector<bool>& reached = walk.reached();
  // Only a chain that ended by itself has a last block worth comparing; after a broken link `from`
  // is just where the walk stopped.
  if (chainSound_ && h.fileBlocks > 0 && from != h.lastBlock) {
    Damage("o cabeçalho diz que a cadeia termina no bloco " + N(h.lastBlock) +
           " e ela termina no bloco " + N(from));
  }
  if (chainRecords_ != h.numRecords) {
    Damage("o cabeçalho conta " + N(h.numRecords) + " registros e a cadeia tem " +
           N(chainRecords_));
  }

  // Free blocks: a list through their next links, apart from the chain.
  std::uint32_t badLink = 0;
  if (paradox::WalkFreeList(blocks, h.firstFreeBlock, readable, reached, free, &badLink) ==
      paradox::FreeListEnd::Damaged) {
    Damage("a lista de blocos livres está danificada", badLink);
  }
  // The used count is compared only when there is no free list and the chain is sound, since a
  // broken chain may have ended the walk early.
  if (h.firstFreeBlock == 0 && chainSound_ && walked != h.usedBlocks) {
    Damage("o cabeçalho conta " + N(h.usedBlocks) + " blocos em uso e a cadeia tem " + N(walked));
  }

  // Blocks the chain never reached.
  for (std::uint32_t n = 1; n <= readable; ++n) {
    if (reached[n] || free[n]) continue;
    const std::uint8_t* b = nullptr;
    if (blocks.Read(n, b) != DBIERR_NONE) {
      Report(FindingLevel::Incomplete, "o bloco não pôde ser lido", n);
      continue;
    }
    const paradox::BlockHead head = paradox::ReadBlockHead(b, rs);
    // A believable count in a block off the chain means records that following the links does not
    // reach, so it is damage: with a capacity of 40, counts of 1 to 40 qualify. Zero, -1 or 41
    // earn only a note.
    if (head.declared > 0 && static_cast<unsigned>(head.declared) <= capacity_) {
      Damage("o bloco guarda " + N(head.declared) + " registros e a cadeia não passa por ele", n);
    } else {
      Report(FindingLevel::Note, "bloco fora da cadeia e da lista de blocos livres", n);
    }
    progress.At(++walked);
  }
  progress.Done();
  return DBIERR_NONE;
}

// Tests in steps and stops at the first failure: whether the .PX file is there, its header against
// the table's, then its tree against chain_. For a table without a key the rule is reversed, and a
// .PX file that exists is itself the finding.
void Verifier::CheckPrimaryIndex() {
  const paradox::TableHeader& h = t_.header;
  auto pxPath = paradox::FindCompanion(db_, "PX");
  if (!h.isKeyed()) {
    if (pxPath) {
      Report(FindingLevel::Repairable, "índice primário de uma tabela sem chave", -1, -1,
             pxPath->filename().string());
    }
    return;
  }
  if (!pxPath) {
    Damage("a tabela tem chave e não tem índice primário (.PX)");
    return;
  }
  const std::string pxName = pxPath->filename().string();
  auto stale = [&](const paradox::TreeVerdict& v) {
    Report(FindingLevel::Repairable, "índice primário danificado ou desatualizado: " + v.what,
           v.block, -1, pxName);
  };
  if (paradox::TreeVerdict v = paradox::JudgePrimaryIndexHeader(h, *pxPath);
      v.status != DBIERR_NONE) {
    stale(v);
    return;
  }
  const std::vector<FieldDef> keyFields(h.fields.begin(), h.fields.begin() + h.primaryKeyFields);
  // With a damaged chain the tree is judged by itself only.
  const paradox::TreeVerdict v =
      paradox::JudgeIndexTree(*pxPath, keyFields, chainSound_ ? &chain_ : nullptr);
  if (v.status != DBIERR_NONE) {
    stale(v);
    return;
  }
  if (!chainSound_) {
    Report(FindingLevel::Note,
           "o índice primário não foi comparado com os dados, cuja cadeia está danificada", -1, -1,
           pxName);
  }
}

// Judges each index on its own, so that a fault in one does not keep the rest from being checked.
// Both files must be present and the chain sound before an index is compared with the records.
void Verifier::CheckSecondaryIndexes() {
  for (const paradox::SecondaryIndex& index : paradox::ListSecondaryIndexes(db_, t_.header)) {
    const std::string file = (index.data.empty() ? index.tree : index.data).filename().string();
    auto damaged = [&](const std::string& what) {
      Report(FindingLevel::Repairable, "índice secundário " + what, -1, -1, file);
    };
    if (index.data.empty() || index.tree.empty()) {
      damaged("sem um dos seus dois arquivos (.X ou .Y)");
      continue;
    }
    if (!chainSound_) {
      Report(FindingLevel::Note,
             "o índice secundário não foi comparado com os dados, cuja cadeia está danificada", -1,
             -1, file);
      continue;
    }
    const DBIResult rc = paradox::CheckSecondaryIndex(db_, index);
    if (rc == DBIERR_NONE) continue;
    if (rc == DBIERR_INDEXCORRUPT) {
      damaged("danificado");
    } else if (rc == DBIERR_INDEXOUTOFDATE) {
      // A maintained index is meant to follow the changes of the table, so falling behind is
      // damage; one that is not maintained goes out of date in normal use.
      if (index.spec.maintained) {
        damaged("desatualizado: não corresponde aos registros da tabela");
      } else {
        Report(FindingLevel::Note, "índice secundário não mantido, desatualizado", -1, -1, file);
      }
    } else if (damageFound_ && rc != DBIERR_READERR && rc != DBIERR_OSACCESS) {
      // The table's own damage keeps the index from being read against it; the rebuild
      // builds the index anew.
      Report(FindingLevel::Note,
             "o índice secundário não foi comparado com os dados, que estão danificados", -1, -1,
             file);
    } else {
      Report(FindingLevel::Incomplete,
             "o índice secundário não pôde ser comparado com a tabela: " + StatusMessage(rc), -1,
             -1, file);
    }
  }
}

// A header that cannot be made out is itself a result: it becomes a Manual finding and the run
// succeeds. A file that cannot be opened or is no table gives back its status, and an encrypted
// table is refused before any record is read.
DBIResult Verifier::Run() {
  std::string problem;
  const DBIResult rc = paradox::OpenTableStructure(db_, file_, t_, &problem);
  if (rc == DBIERR_HEADERCORRUPT || rc == DBIERR_FLDDESCCORRUPT) {
    CheckLeftovers();
    Report(FindingLevel::Manual, "estrutura ilegível, a tabela deve ser reorganizada à mão: " + problem);
    return DBIERR_NONE;
  }
  if (rc != DBIERR_NONE) return rc;
  if (t_.header.encrypted()) return DBIERR_PASSWORDPROTECTED;
  capacity_ = t_.header.blockCapacity();
  values_ = paradox::RecordValueChecks(t_.header.fields, t_.offsets);
  for (std::size_t i = 0; i < t_.header.fields.size(); ++i) {
    if (paradox::IsBlobType(t_.header.fields[i].type)) blobs_.push_back(i);
  }
  // A failed read may leave some rules in checks_, so it is emptied; the records are then checked
  // without rules.
  if (paradox::ReadValidityChecks(db_, t_.header, checks_) != DBIERR_NONE) {
    checks_.clear();
    Report(FindingLevel::Incomplete,
           "o arquivo .VAL está danificado: as regras de validade não foram verificadas");
  }
  const std::string val =
      paradox::FindCompanion(db_, "VAL").value_or(db_.stem().string() + ".VAL").filename().string();
  // Impossible rules leave checks_ before CheckData uses it; left in, they could mark sound
  // records as damaged.
  for (const paradox::ValidityCheck& c : paradox::TakeOutImpossibleChecks(checks_, t_.header)) {
    Report(FindingLevel::Repairable,
           "regra de validade impossível no arquivo .VAL (" +
               paradox::ImpossibleValidityCheck(c, t_.header) + "): não foi aplicada aos registros",
           -1, -1, val);
  }
  CheckLeftovers();
  CheckLockFiles();
  CheckHeader();
  if (DBIResult data = CheckData(); data != DBIERR_NONE) return data;
  PhaseProgress progress(kPhaseIndexes, 2);
  CheckPrimaryIndex();
  progress.At(1);
  CheckSecondaryIndexes();
  progress.Done();
  return DBIERR_NONE;
}

}  // namespace

DBIResult VerifyTableFiles(const std::filesystem::path& dbPath, FindingReporter& out) {
  return Verifier(dbPath, out).Run();
}

}  // namespace engine
