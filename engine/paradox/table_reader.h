#pragma once
// Reads a Paradox file: its header, then the blocks along the chain and the records in them,
// in large chunks. Works for .DB files and the other files that share their block layout
// (.PX, .X, .Y: their "records" are the index entries). Blob values are read from the .MB.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/paradox/blob_file.h"
#include "engine/paradox/block_source.h"
#include "engine/paradox/file_io.h"
#include "engine/paradox/header.h"
#include "engine/paradox/value.h"
#include "engine/paradox/value_codec.h"
#include "engine/status.h"

namespace engine::paradox {

// One block of the chain as read.
struct BlockView {
  std::uint16_t number = 0;  // 1-based
  std::uint16_t next = 0;
  std::uint16_t prev = 0;
  std::int16_t addDataSize = 0;
  unsigned recordCount = 0;
  const std::uint8_t* records = nullptr;  // recordCount * recordSize bytes
};

// One record as read: its bytes (valid only during the visit) and where it sits.
struct RecordView {
  const std::uint8_t* data = nullptr;  // header.recordSize bytes
  std::uint16_t block = 0;
  unsigned indexInBlock = 0;
  std::uint64_t ordinal = 0;  // 0-based position along the chain
};

// Visitors return true to go on, false to stop (the walk then returns DBIERR_NONE).
using BlockVisitor = std::function<bool(const BlockView&)>;
using RecordVisitor = std::function<bool(const RecordView&)>;

class TableReader {
 public:
  TableReader();
  ~TableReader();
  TableReader(const TableReader&) = delete;
  TableReader& operator=(const TableReader&) = delete;

  // Opens the file read-only, reads and checks its header against the file. Succeeds for an
  // encrypted table too (its header is plain); its blocks then give DBIERR_PASSWORDPROTECTED.
  DBIResult Open(const std::filesystem::path& path);
  void Close();

  const TableHeader& header() const { return header_; }
  const std::vector<FieldDef>& fields() const { return header_.fields; }
  const std::filesystem::path& path() const { return path_; }

  // Walks the chain from the first block, at most fileBlocks steps. DBIERR_BLOCKCORRUPT for a
  // link out of range, a block met twice, a wrong back link or a record count the block cannot
  // hold; after a full walk, also when the records found differ from the header's count.
  DBIResult ForEachBlock(const BlockVisitor& visit);
  DBIResult ForEachRecord(const RecordVisitor& visit);

  // All fields of a record, blob contents read from the .MB (DBIERR_NOBLOBFILE when it is
  // missing, DBIERR_BLOBCORRUPT when a reference does not fit it).
  DBIResult DecodeRecord(const std::uint8_t* record, std::vector<Value>& out);
  // One blob value, through the .MB when it is not wholly in the leader.
  DBIResult ReadBlob(const FieldDef& field, const BlobRef& ref, std::string& out);
  // Where each field starts in a record.
  const std::vector<unsigned>& fieldOffsets() const { return offsets_; }

 private:
  std::filesystem::path path_;
  TableHeader header_;
  std::vector<unsigned> offsets_;
  // How each field is decoded, worked out when the table is opened.
  struct DecodeStep {
    unsigned offset;
    FieldType type;
    std::uint8_t size;
    bool blob;
  };
  std::vector<DecodeStep> plan_;
  ReadOnlyFile file_;
  std::unique_ptr<BlockSource> blocks_;
  LazyBlobFile mb_;
};

}  // namespace engine::paradox
