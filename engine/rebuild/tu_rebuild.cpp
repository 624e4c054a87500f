// TURebuildTable: makes a table anew from every record that can still be read, with a backup
// of the old files first, and puts the new files in place of the old ones so that a stop at
// any moment leaves one whole table.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/dbi.h"
#include "engine/paradox/blob_file.h"
#include "engine/paradox/block_source.h"
#include "engine/paradox/companions.h"
#include "engine/paradox/file_io.h"
#include "engine/paradox/secondary_build.h"
#include "engine/paradox/secondary_index.h"
#include "engine/paradox/table_lock.h"
#include "engine/paradox/table_writer.h"
#include "engine/paradox/val_file.h"
#include "engine/paradox/validity_checks.h"
#include "engine/paradox/value_checks.h"
#include "engine/paradox/value_codec.h"
#include "engine/progress.h"
#include "engine/rebuild/tu_rebuild_backup.h"
#include "engine/rebuild/tu_rebuild_checks.h"
#include "engine/rebuild/tu_rebuild_header_size.h"
#include "engine/rebuild/tu_rebuild_keep_order.h"
#include "engine/rebuild/tu_rebuild_salvage.h"
#include "engine/rebuild/tu_rebuild_swap.h"
#include "engine/session/findings.h"
#include "engine/session/names.h"
#include "engine/session/tu_descriptor.h"
#include "engine/session/tu_session.h"

namespace engine {

namespace {

namespace fs = std::filesystem;
using paradox::FieldDef;
using paradox::Value;

// The new table's structure: the descriptor's fields, which must be the table's own (a rebuild
// keeps the structure; only names may differ), and the table's key, level, blocks and order,
// with the old header kept. Names in the descriptor are in the table's code page; one that
// fills the descriptor's field is taken for the stored name it begins, which may be longer.
DBIResult SpecFromDescriptor(const CRTblDesc& desc, const fs::path& db,
                             const paradox::TableStructure& t,
                             paradox::TableSpec& spec) {
  const paradox::TableHeader& h = t.header;
  if (desc.iFldCount != h.numFields || desc.pfldDesc == nullptr) return DBIERR_INVALIDPARAM;
  const auto* fields = static_cast<const FLDDesc*>(desc.pfldDesc);
  spec.fields.clear();
  for (std::size_t i = 0; i < h.numFields; ++i) {
    const FLDDesc& f = fields[i];
    if (f.iFldType != static_cast<std::uint16_t>(h.fields[i].type) || f.iUnits1 != h.fields[i].size) {
      return DBIERR_INVALIDPARAM;
    }
    FieldDef def = h.fields[i];
    const std::string& stored = h.fieldNameBytes.at(i);
    const std::string given(f.szName, strnlen(f.szName, sizeof f.szName));
    const bool cut = given.size() == sizeof f.szName - 1 && stored.starts_with(given);
    def.name = given.empty() || cut ? stored : given;
    spec.fields.push_back(def);
  }
  std::uint16_t keyFields = 0;
  if (desc.iIdxCount > 0 && desc.pidxDesc != nullptr) {
    const auto* idx = static_cast<const IDXDesc*>(desc.pidxDesc);
    if (idx[0].bPrimary) keyFields = idx[0].iFldsInKey;
  }
  if (keyFields != h.primaryKeyFields) return DBIERR_INVALIDPARAM;
  spec.keyFieldCount = keyFields;
  spec.level = h.tableLevel();
  spec.blockSizeKB = h.blockSizeCode;
  spec.sortOrderName = h.sortOrderName;
  spec.codePage = h.codePage;
  spec.tableName = db.filename().string();
  spec.keptHeader = std::make_shared<const paradox::TableHeader>(h);
  return DBIERR_NONE;
}

// The file of the table for `ext` as spelled on disk, or the spelling the new one gets.
fs::path InstalledName(const fs::path& db, const std::string& ext) {
  if (auto found = paradox::FindCompanion(db, ext)) return *found;
  return db.parent_path() / (db.stem().string() + "." + ext);
}

// A sort order as the operator can find it: its name, or the code of one the engine cannot name.
std::string SortOrderLabel(const paradox::TableHeader& h) {
  if (!h.sortOrderName.empty()) return h.sortOrderName;
  char code[8];
  std::snprintf(code, sizeof code, "0x%02X", h.sortOrderCode);
  return std::string("de código ") + code;
}

class Rebuild {
 public:
  // `found`: what was already found about the table, reported whatever the passes find.
  Rebuild(const fs::path& db, const paradox::TableStructure& t, const paradox::ReadOnlyFile& file,
          const FindingList& found)
      : db_(db), t_(t), file_(file), found_(found), errors_(found) {}

  // Writes the new table under its work names, and the key-violation, problem and error
  // tables; leaves the swap to the caller.
  DBIResult Run(const paradox::TableSpec& spec, const fs::path& keyviolPath,
                const fs::path& problemPath, const fs::path& errorPath);
  // One walk over the old file into the new table, keeping the file's order or sorting.
  DBIResult Pass(const paradox::TableSpec& spec, bool keepOrder, const fs::path& keyviolPath,
                 const fs::path& problemPath);
  // Notes of what the new table does not carry over (its secondary indexes).
  FindingList& errors() { return errors_; }
  // Whether the new table's blob references point into the table's own .MB, which stays.
  bool keepsBlobFile() const { return keepMb_; }
  // The checks of the .VAL no record can meet, which the new table is to lose.
  const std::vector<paradox::ValidityCheck>& impossibleChecks() const { return impossible_; }

 private:
  void Lost(std::string what, std::int64_t block = -1, std::int64_t record = -1) {
    errors_.Report(Finding{FindingLevel::Repairable, std::move(what), db_.filename().string(),
                           block, record});
  }
  DBIResult Carry(const SalvagedRecord& rec);
  // Whether every record the blocks hold went somewhere; a new table shorter than the header
  // or the blocks promise is named.
  DBIResult Account();
  // The record's values with each blob field's stored bytes in place of its value.
  const std::vector<Value>& WithStoredBlobs(const SalvagedRecord& rec);
  // One field's value; false when the stored bytes hold none the type can have.
  bool Decode(std::size_t field, const std::uint8_t* at, Value& out, std::string& why);

  const fs::path& db_;
  const paradox::TableStructure& t_;
  const paradox::ReadOnlyFile& file_;
  paradox::TableWriter table_;
  std::vector<paradox::ValidityCheck> checks_;
  std::vector<paradox::ValidityCheck> impossible_;  // their bounds taken out of checks_
  OrderKeepingWriter kept_;
  bool keepOrder_ = false;
  unsigned lastPct_ = 0;
  paradox::TableWriter keyviol_;
  paradox::TableWriter problem_;
  const FindingList found_;
  FindingList errors_;
  enum class Mb { Untried, Open, Missing } mbState_ = Mb::Untried;
  paradox::ReadOnlyFile mb_;
  std::vector<Value> values_;
  bool keepMb_ = false;
  bool anyBlob_ = false;
  paradox::RecordValueChecks valueChecks_;  // the value tests of a record, for carrying it as it is
  std::vector<Value> stored_;
  std::vector<bool> unread_;    // fields of the record in hand that could not be decoded
  std::uint64_t visited_ = 0;   // records the blocks hold
  std::uint64_t carried_ = 0;   // into the new table
  std::uint64_t setAside_ = 0;  // into the key-violation or problem table only
  std::string keyviolName_;
  std::string problemName_;
};

bool Rebuild::Decode(std::size_t i, const std::uint8_t* at, Value& out, std::string& why) {
  const FieldDef& f = t_.header.fields[i];
  if (!paradox::IsBlobType(f.type)) {
    if (const char* problem = paradox::FieldValueProblem(f, at)) {
      // Stray bytes past an alpha value's end are dropped; the value itself is sound.
      if (f.type != paradox::FieldType::Alpha) {
        why = problem;
        out = Value::Null();
        return false;
      }
    }
    paradox::DecodeFieldInto(f, at, out);
    return true;
  }
  const paradox::BlobRef ref = paradox::DecodeBlobRef(f, at);
  out = Value::Null();
  if (ref.is_blank()) return true;
  if (ref.in_leader()) {
    if (ref.length > ref.leader.size()) {
      why = "valor de blob perdido";
      return false;
    }
    out = Value::Bytes(std::string(ref.leader.substr(0, ref.length)));
    return true;
  }
  if (mbState_ == Mb::Untried) {
    auto path = paradox::FindCompanion(db_, "MB");
    mbState_ = path && mb_.Open(*path, DBIERR_NOBLOBFILE) == DBIERR_NONE ? Mb::Open : Mb::Missing;
  }
  std::string bytes;
  if (mbState_ != Mb::Open || paradox::ReadMbBlob(mb_, f, ref, bytes) != DBIERR_NONE) {
    why = "valor de blob ilegível";
    return false;
  }
  out = Value::Bytes(std::move(bytes));
  return true;
}

const std::vector<Value>& Rebuild::WithStoredBlobs(const SalvagedRecord& rec) {
  stored_ = values_;
  const auto& fields = t_.header.fields;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (!paradox::IsBlobType(fields[i].type) || unread_[i]) continue;
    stored_[i].SetBytes(reinterpret_cast<const char*>(rec.data + t_.offsets[i]),
                        paradox::FieldWidth(fields[i].type, fields[i].size));
  }
  return stored_;
}

// A record that could be read goes into the new table, each field that could not be decoded
// left blank there (and the record as it was also into the problem table); it is set aside
// only when it cannot be placed: its key cannot be read, it repeats a key, or it breaks a
// validity check.
DBIResult Rebuild::Carry(const SalvagedRecord& rec) {
  ++visited_;
  // A record of a table without blobs whose every value is sound, and which keeps the
  // validity checks, goes over as its stored bytes. One the new table does not take so (a
  // repeated key) is decoded below, as any other record.
  if (!keepOrder_ && !anyBlob_ && valueChecks_.RecordSound(rec.data) &&
      (checks_.empty() || paradox::BrokenValidityCheck(checks_, t_, rec.data).empty())) {
    values_.resize(t_.header.fields.size());  // consulted for blobs only, which it has none of
    const DBIResult rc = table_.AppendStored(rec.data, values_);
    if (rc == DBIERR_NONE) {
      ++carried_;
      return DBIERR_NONE;
    }
    if (rc != DBIERR_KEYVIOL) return rc;
  }
  const auto& fields = t_.header.fields;
  values_.resize(fields.size());
  unread_.assign(fields.size(), false);
  bool whole = true, keyRead = true;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    std::string why;
    if (Decode(i, rec.data + t_.offsets[i], values_[i], why)) continue;
    whole = false;
    unread_[i] = true;
    const bool key = i < t_.header.primaryKeyFields;
    keyRead = keyRead && !key;
    Lost(why + " no campo " + fields[i].name +
             (key ? ", que é da chave: registro em " + problemName_
                  : ": deixado em branco; o registro como estava também em " + problemName_),
         rec.block, rec.position);
  }
  bool placed = false;
  if (keyRead && !checks_.empty()) {
    const std::string broken = paradox::BrokenValidityCheck(checks_, t_, rec.data);
    if (!broken.empty()) {
      keyRead = false;  // not placed, as if its key could not be read
      Lost("registro que não cumpre as regras de validade (" + broken + "): registro em " +
               problemName_,
           rec.block, rec.position);
    }
  }
  if (keyRead) {
    // With the .MB kept, the new table keeps each readable blob's reference into it; only a
    // record that goes elsewhere takes the blob's contents.
    const std::vector<Value>& row = keepMb_ ? WithStoredBlobs(rec) : values_;
    const DBIResult rc = keepOrder_ ? kept_.Append(row) : table_.Append(row);
    if (rc == DBIERR_UNKNOWNCOLLATION || rc == DBIERR_TABLEFULL || rc == DBIERR_WRITEERR ||
        rc == DBIERR_READERR) {
      return rc;
    }
    if (rc == DBIERR_NONE) {
      ++carried_;
      placed = true;
    } else if (rc == DBIERR_KEYVIOL) {
      if (keyviol_.Append(values_) == DBIERR_NONE) {
        ++setAside_;
        placed = true;
      } else {
        Lost("registro com chave repetida que não pôde ir para " + keyviolName_, rec.block,
             rec.position);
      }
    } else {
      Lost("registro com um valor que a tabela não aceita: registro em " + problemName_,
           rec.block, rec.position);
    }
  }
  if (placed && whole) return DBIERR_NONE;
  // The record as it was: its fields as stored, its blobs as far as they could be read.
  if (problem_.AppendStored(rec.data, values_) == DBIERR_NONE) {
    if (!placed) ++setAside_;
  } else if (!placed) {
    Lost("registro que não pôde ser aproveitado", rec.block, rec.position);
  }
  return DBIERR_NONE;
}

DBIResult Rebuild::Pass(const paradox::TableSpec& spec, bool keepOrder,
                        const fs::path& keyviolPath, const fs::path& problemPath) {
  keepOrder_ = keepOrder;
  visited_ = carried_ = setAside_ = 0;
  paradox::TableSpec loose = spec;  // the same fields, without a key: repeated keys fit
  loose.keyFieldCount = 0;
  const fs::path work = RebuildWorkFile(db_, "DB");
  if (DBIResult rc = keepOrder ? kept_.Create(work, spec)
                               : table_.Create(work, spec, paradox::IfExists::Replace);
      rc != DBIERR_NONE) {
    return rc;
  }
  // Every blob the new table carries is one read soundly from the table's .MB: the file stays
  // as it is and the new records point into it, so the data file and the blob file beside it
  // match at every moment of the swap.
  anyBlob_ = false;
  for (const FieldDef& f : t_.header.fields) anyBlob_ = anyBlob_ || paradox::IsBlobType(f.type);
  keepMb_ = anyBlob_ && paradox::FindCompanion(db_, "MB").has_value();
  valueChecks_ = paradox::RecordValueChecks(t_.header.fields, t_.offsets);
  if (keepMb_ && keepOrder) kept_.KeepBlobFile();
  if (keepMb_ && !keepOrder) table_.KeepBlobFile();
  if (DBIResult rc = keyviol_.Create(keyviolPath, loose, paradox::IfExists::Replace); rc != DBIERR_NONE) {
    return rc;
  }
  if (DBIResult rc = problem_.Create(problemPath, loose, paradox::IfExists::Replace); rc != DBIERR_NONE) {
    return rc;
  }
  const DBIResult walk = SalvageRecords(
      file_, t_, db_.filename().string(), errors_, [this](const SalvagedRecord& rec) { return Carry(rec); },
      [&](std::uint32_t done, std::uint32_t total) {
        // Reading is most of the work; writing the files takes the rest.
        const unsigned pct = total == 0 ? 80 : static_cast<unsigned>(std::uint64_t(done) * 80 / total);
        if (pct > lastPct_) ReportProgress(kPhaseRebuild, static_cast<std::uint16_t>(lastPct_ = pct));
      });
  if (walk != DBIERR_NONE) return walk;
  // A key repeated across the records the new table sorted on disk comes back here: the later
  // record goes to the key-violation table.
  auto repeated = [this](const std::uint8_t* stored) {
    --carried_;
    const auto& fields = t_.header.fields;
    values_.resize(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
      std::string why;
      (void)Decode(i, stored + t_.offsets[i], values_[i], why);  // sound when it was taken
    }
    if (keyviol_.Append(values_) == DBIERR_NONE) {
      ++setAside_;
    } else {
      Lost("registro com chave repetida que não pôde ir para " + keyviolName_);
    }
  };
  if (DBIResult rc = keepOrder ? kept_.Finish() : table_.Finish(repeated); rc != DBIERR_NONE) {
    return rc;
  }
  if (DBIResult rc = keyviol_.Finish(); rc != DBIERR_NONE) return rc;
  return problem_.Finish();
}

DBIResult Rebuild::Account() {
  const std::string file = db_.filename().string();
  if (carried_ + setAside_ < visited_) {
    errors_.Report(Finding{FindingLevel::Repairable,
                           std::to_string(visited_ - carried_ - setAside_) + " dos " +
                               std::to_string(visited_) +
                               " registros que os blocos guardam não iriam para a tabela nova "
                               "nem para " + keyviolName_ + " ou " + problemName_ +
                               ": a tabela não foi alterada",
                           file, -1, -1});
    return DBIERR_REBUILDFAILED;
  }
  const std::uint64_t promised = std::max<std::uint64_t>(t_.header.numRecords, visited_);
  if (carried_ < promised) {
    errors_.Report(Finding{FindingLevel::Repairable,
                           "a tabela nova tem " + std::to_string(carried_) +
                               " registros; o cabeçalho contava " +
                               std::to_string(t_.header.numRecords) + " e os blocos guardavam " +
                               std::to_string(visited_) + " (" + std::to_string(setAside_) +
                               " postos à parte em " + keyviolName_ + " e " + problemName_ + ")",
                           file, -1, -1});
  }
  return DBIERR_NONE;
}

DBIResult Rebuild::Run(const paradox::TableSpec& spec, const fs::path& keyviolPath,
                       const fs::path& problemPath, const fs::path& errorPath) {
  keyviolName_ = keyviolPath.filename().string();
  problemName_ = problemPath.filename().string();
  const bool checksRead = paradox::ReadValidityChecks(db_, t_.header, checks_) == DBIERR_NONE;
  if (!checksRead) checks_.clear();
  impossible_ = paradox::TakeOutImpossibleChecks(checks_, t_.header);
  DBIResult rc = Pass(spec, false, keyviolPath, problemPath);
  if (rc == DBIERR_UNKNOWNCOLLATION) {
    // The keys cannot be ordered under the table's sort order: once more, keeping the order
    // the file holds them in. The first pass's findings will be found again.
    errors_ = found_;
    rc = Pass(spec, true, keyviolPath, problemPath);
    if (rc == DBIERR_NONE) {
      errors_.Report(Finding{FindingLevel::Note,
                             "o motor não conhece a ordenação " + SortOrderLabel(t_.header) +
                                 " destas chaves: os registros ficaram na ordem em que o "
                                 "arquivo os guardava e só chaves idênticas byte a byte "
                                 "foram tratadas como repetidas",
                             db_.filename().string(), -1, -1});
    }
  }
  for (const paradox::ValidityCheck& c : impossible_) {
    errors_.Report(Finding{FindingLevel::Repairable,
                           "regra de validade impossível (" + paradox::ImpossibleValidityCheck(c, t_.header) +
                               "): não foi aplicada e a tabela nova fica sem ela",
                           InstalledName(db_, "VAL").filename().string(), -1, -1});
  }
  if (!checksRead) {
    errors_.Report(Finding{FindingLevel::Note,
                           "o arquivo .VAL está danificado: as regras de validade não foram "
                           "aplicadas",
                           db_.filename().string(), -1, -1});
  }
  if (rc == DBIERR_NONE) rc = Account();
  if (rc != DBIERR_NONE) {
    WriteFindingTable(errorPath, errors_.rows());
    return rc;
  }
  RebuildStep("new-written");
  ReportProgress(kPhaseRebuild, 90);
  return DBIERR_NONE;
}

// Why the keys of a secondary index over the table at `db` have no certain order: the folding
// of a case-insensitive index where its keys would be certain with case kept, else the sort
// order `sortOrder`.
std::string WhyKeysCannotBeOrdered(const fs::path& db, const paradox::SecondaryIndexSpec& spec,
                                   const std::string& sortOrder) {
  paradox::SecondaryIndexSpec withCase = spec;
  withCase.caseInsensitive = false;
  std::string unused;
  if (spec.caseInsensitive && paradox::CheckKeysCanBeOrdered(db, withCase, unused) == DBIERR_NONE) {
    return "sem distinção de maiúsculas e minúsculas, a ordem das chaves depende da caixa das "
           "letras, que o motor não sabe igualar";
  }
  return "a ordem das chaves sob a ordenação " + sortOrder + " não é certa";
}


}  // namespace

DBIResult TURebuildTable(hTUSes hTUSession, const char* pszTableName, const char* pszDriverType,
                         const char* pszBackupTblName, const char* pszKeyviolName,
                         const char* pszProblemTblName, CRTblDesc* pTblDesc) {
  if (!TUSessionOpen(hTUSession)) return DBIERR_INVALIDHNDL;
  if (pszTableName == nullptr || pszDriverType == nullptr || pTblDesc == nullptr) {
    return DBIERR_INVALIDPARAM;
  }
  if (!SameText(pszDriverType, "PARADOX")) return DBIERR_NOTSUPPORTED;
  const std::string errName(pTblDesc->szErrTblName,
                            strnlen(pTblDesc->szErrTblName, sizeof pTblDesc->szErrTblName));
  fs::path backupPath, keyviolPath, problemPath, errorPath;
  for (auto [name, path] : {std::pair{pszBackupTblName, &backupPath},
                            std::pair{pszKeyviolName, &keyviolPath},
                            std::pair{pszProblemTblName, &problemPath},
                            std::pair{errName.c_str(), &errorPath}}) {
    if (DBIResult rc = ResultTablePath(name, *path); rc != DBIERR_NONE) return rc;
  }

  const fs::path db(pszTableName);
  // A result table of the table's own name in its own folder would be written over it.
  for (const fs::path* result : {&backupPath, &keyviolPath, &problemPath, &errorPath}) {
    std::error_code ec;
    if (SameText(result->stem().string(), db.stem().string()) &&
        fs::equivalent(result->parent_path(), db.parent_path().empty() ? "." : db.parent_path(), ec)) {
      return DBIERR_INVALIDPARAM;
    }
  }
  TableLock lock;
  if (DBIResult rc = lock.Acquire(db, TableLock::Mode::Exclusive); rc != DBIERR_NONE) return rc;
  {
    FindingList refusal;
    if (DBIResult rc = CheckNoParadoxLockFiles(db, refusal); rc != DBIERR_NONE) {
      WriteFindingTable(errorPath, refusal.rows());
      return rc;
    }
  }
  if (DBIResult rc = RecoverInterruptedRebuild(db); rc != DBIERR_NONE) return rc;

  paradox::ReadOnlyFile file;
  paradox::TableStructure t;
  FindingList found;
  std::string headerProblem;
  if (DBIResult rc = paradox::OpenTableStructure(db, file, t, &headerProblem); rc != DBIERR_NONE) {
    if (!headerProblem.empty()) {
      found.Report(Finding{FindingLevel::Manual, headerProblem + ": a tabela não foi alterada",
                           db.filename().string(), -1, -1});
      WriteFindingTable(errorPath, found.rows());
    }
    return rc;
  }
  if (t.header.encrypted()) return DBIERR_PASSWORDPROTECTED;
  if (DBIResult rc = SettleHeaderSize(file, db.filename().string(), t, found); rc != DBIERR_NONE) {
    return rc;
  }
  paradox::TableSpec spec;
  if (DBIResult rc = SpecFromDescriptor(*pTblDesc, db, t, spec); rc != DBIERR_NONE) return rc;

  {
    FindingList refusal;
    if (DBIResult rc = CheckTableMayBeReplaced(db, {backupPath.parent_path(), errorPath.parent_path()},
                                               refusal);
        rc != DBIERR_NONE) {
      WriteFindingTable(errorPath, refusal.rows());
      return rc;
    }
  }
  ReportProgress(kPhaseRebuild, 0);
  std::vector<fs::path> linked;
  if (DBIResult rc = BackupTable(db, backupPath, &linked); rc != DBIERR_NONE) return rc;
  RebuildStep("backup-written");
  // Whatever way the rebuild ends, a backup file still linked to a file of the table gets
  // contents of its own: the table keeps using that file.
  struct DetachOnExit {
    const std::vector<fs::path>& linked;
    ~DetachOnExit() { (void)DetachBackup(linked); }
  } detach{linked};

  Rebuild rebuild(db, t, file, found);
  SwapPlan plan;
  const std::vector<paradox::SecondaryIndex> secondary = paradox::ListSecondaryIndexes(db, t.header);
  for (const fs::path& p : paradox::ListIndexFiles(db).unpaired) plan.removals.push_back(p);

  // Work files that will not be installed: all of them when the rebuild fails.
  auto discard = [&](const SwapPlan* keep) {
    for (const fs::path& left : FindRebuildLeftovers(db)) {
      bool planned = false;
      if (keep) {
        for (const auto& rename : keep->renames) planned |= rename.first.filename() == left.filename();
      }
      std::error_code ec;
      if (!planned) fs::remove(left, ec);
    }
  };
  if (DBIResult rc = rebuild.Run(spec, keyviolPath, problemPath, errorPath); rc != DBIERR_NONE) {
    discard(nullptr);
    return rc;
  }
  file.Close();

  // Each secondary index is built anew over the new table. A sound one whose keys the engine
  // cannot order refuses the rebuild while the table is still untouched: it would be lost
  // otherwise.
  // A damaged one leaves the table (its old files would not match the new blocks) and stays in
  // the backup.
  const fs::path workDb = RebuildWorkFile(db, "DB");
  for (const paradox::SecondaryIndex& index : secondary) {
    const std::string x = (index.spec.composite ? "XG" : "X") + index.suffix;
    const std::string y = (index.spec.composite ? "YG" : "Y") + index.suffix;
    std::string sortOrder;
    DBIResult built = index.data.empty() || index.tree.empty()
                          ? DBIResult(DBIERR_INDEXCORRUPT)
                          : paradox::BuildSecondaryIndex(workDb, index.spec, index.suffix, sortOrder);
    if (built == DBIERR_UNKNOWNCOLLATION) {
      rebuild.errors().Report(Finding{FindingLevel::Manual,
                                      "o índice " + index.spec.name + " não pode ser escrito de novo: " +
                                          WhyKeysCannotBeOrdered(workDb, index.spec, SortOrderLabel(t.header)) +
                                          "; a tabela não foi alterada",
                                      index.data.filename().string(), -1, -1});
      WriteFindingTable(errorPath, rebuild.errors().rows());
      discard(nullptr);
      return built;
    }
    std::error_code ec;
    if (built == DBIERR_NONE && fs::exists(RebuildWorkFile(db, x), ec) &&
        fs::exists(RebuildWorkFile(db, y), ec)) {
      for (const std::string& ext : {y, x}) {
        plan.renames.emplace_back(RebuildWorkFile(db, ext), InstalledName(db, ext));
      }
      continue;
    }
    for (const fs::path& old : {index.data, index.tree}) {
      if (old.empty()) continue;
      plan.removals.push_back(old);
      rebuild.errors().Report(Finding{FindingLevel::Repairable,
                                      "índice secundário não reconstruído (" + StatusMessage(built) +
                                          "): está na cópia de segurança " +
                                          backupPath.filename().string(),
                                      old.filename().string(), -1, -1});
    }
  }

  // A .VAL without the checks no record can meet.
  if (!rebuild.impossibleChecks().empty()) {
    const fs::path val = InstalledName(db, "VAL");
    std::vector<std::uint8_t> bytes;
    DBIResult rc = paradox::ValWithoutBounds(val, rebuild.impossibleChecks(), bytes);
    if (rc == DBIERR_NONE) {
      paradox::AtomicFile work;
      rc = work.Begin(RebuildWorkFile(db, "VAL"));
      if (rc == DBIERR_NONE) rc = work.Write(bytes.data(), bytes.size());
      if (rc == DBIERR_NONE) rc = work.Flush();
      if (rc == DBIERR_NONE) rc = work.Commit();
      if (rc != DBIERR_NONE) {
        discard(nullptr);
        return rc;
      }
      plan.renames.emplace_back(RebuildWorkFile(db, "VAL"), val);
    } else {
      rebuild.errors().Report(Finding{FindingLevel::Manual,
                                      "o arquivo .VAL não pôde ser escrito de novo (" +
                                          StatusMessage(rc) + "): a regra impossível ficou nele",
                                      val.filename().string(), -1, -1});
    }
  }

  if (DBIResult rc = WriteFindingTable(errorPath, rebuild.errors().rows()); rc != DBIERR_NONE) {
    discard(nullptr);
    return rc;
  }

  // The index and blob files go in before the data file; an old one the new table lacks goes.
  for (const std::string ext : {"PX", "MB"}) {
    if (ext == "MB" && rebuild.keepsBlobFile()) continue;
    const fs::path work = RebuildWorkFile(db, ext);
    std::error_code ec;
    if (fs::exists(work, ec)) {
      plan.renames.emplace_back(work, InstalledName(db, ext));
    } else if (auto old = paradox::FindCompanion(db, ext)) {
      plan.removals.push_back(*old);
    }
  }
  plan.renames.emplace_back(RebuildWorkFile(db, "DB"), db);
  discard(&plan);
  if (DBIResult rc = InstallRebuiltTable(db, plan, rebuild.errors()); rc != DBIERR_NONE) {
    discard(nullptr);
    WriteFindingTable(errorPath, rebuild.errors().rows());
    return rc;
  }
  ReportProgress(kPhaseRebuild, 100);
  return DBIERR_NONE;
}

}  // namespace engine
