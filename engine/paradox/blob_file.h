#pragma once
// The .MB file that holds the blob values of a table: reading one value at a reference, and
// building a new file in memory as a writer adds values.
//
// The file is made of 4096-byte units. Unit 0 is the header; a value of more than 2048 bytes
// gets blocks of its own (type 2); smaller values share blocks of 64 slots and 16-byte chunks
// (type 3). A value no longer than its field's leader stays in the record.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/paradox/field_types.h"
#include "engine/paradox/file_io.h"
#include "engine/paradox/value_codec.h"
#include "engine/status.h"

namespace engine::paradox {

constexpr std::uint32_t kMbUnit = 4096;
constexpr std::uint32_t kMbLargeThreshold = 2048;  // larger values get a block of their own

// Reads the value `ref` names from an open .MB file; checks the reference against the file
// (DBIERR_BLOBCORRUPT). Graphic values lose their 8-byte prefix.
DBIResult ReadMbBlob(const ReadOnlyFile& mb, const FieldDef& field, const BlobRef& ref,
                     std::string& out);

// The .MB beside a table, found (without regard to case) and opened when a value first needs
// it, and then kept open: the reader and the verifier reach a table's blobs through it.
class LazyBlobFile {
 public:
  explicit LazyBlobFile(std::filesystem::path tablePath = {}) : table_(std::move(tablePath)) {}
  void Reset(std::filesystem::path tablePath);
  // DBIERR_NONE once the file is open; DBIERR_NOBLOBFILE when there is none; the system's
  // status when it cannot be opened. Tried once.
  DBIResult Open();
  // Whether a .MB was found beside the table (after Open).
  bool found() const { return !path_.empty(); }
  const std::filesystem::path& path() const { return path_; }
  const ReadOnlyFile& file() const { return file_; }
  // The value `ref` names, through Open and ReadMbBlob.
  DBIResult Read(const FieldDef& field, const BlobRef& ref, std::string& out);

 private:
  std::filesystem::path table_;
  std::filesystem::path path_;
  ReadOnlyFile file_;
  DBIResult status_ = DBIERR_NONE;
  bool tried_ = false;
};

class MbBuilder {
 public:
  MbBuilder();
  // Stores a value for `field` and gives the reference to put in the record (its leader
  // view points into `value`). DBIERR_TABLEFULL when the file would pass 4 GB.
  DBIResult Add(const FieldDef& field, std::string_view value, BlobRef& ref);
  // Puts a value into the record's field at `at`: stored and referenced, or, when the
  // builder keeps the existing file, copied as it is. DBIERR_BADVALUE for a kept value
  // that is not the field's width.
  DBIResult Put(const FieldDef& field, std::string_view value, std::uint8_t* at);

  // For a table whose .MB stays as it is: from here on every value is the field's stored
  // bytes (its leader and its reference into that file), and there is no new file to write.
  void KeepExistingFile() { keepsExistingFile_ = true; }
  bool writesFile() const { return !keepsExistingFile_; }
  bool empty() const { return image_.size() == kMbUnit; }
  const std::vector<std::uint8_t>& image() const { return image_; }

 private:
  std::uint32_t AppendUnits(std::uint32_t units);
  std::vector<std::uint8_t> image_;
  std::uint32_t sharedBlock_ = 0;  // offset of the type-3 block being filled, 0 = none
  int nextSlot_ = -1;              // next free slot in it, counting down from 63
  unsigned nextChunk_ = 0;         // next free 16-byte chunk in its data area
  bool keepsExistingFile_ = false;
};

}  // namespace engine::paradox
