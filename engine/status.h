#pragma once
// Engine statuses: every engine and table-utility call returns one of these 16-bit codes,
// 0 for success. Each has one fixed message in Portuguese, the operator's language.
#include <cstdint>
#include <string>
#include <utility>

namespace engine {

using DBIResult = std::uint16_t;

// The high byte groups the codes by kind; the low byte numbers them within it.
enum Status : DBIResult {
  DBIERR_NONE = 0,

  // 0x01xx: calls and handles
  DBIERR_INVALIDHNDL = 0x0101,       // unknown or closed handle
  DBIERR_INVALIDPARAM = 0x0102,      // an argument the call cannot take
  DBIERR_NOMEMORY = 0x0103,          // a size beyond what the engine will allocate
  DBIERR_EOF = 0x0104,               // end of a cursor
  DBIERR_NOTINITIALIZED = 0x0105,    // the engine was not started
  DBIERR_TOOMANYSESSIONS = 0x0106,   // no more session handles
  DBIERR_NOTSUPPORTED = 0x0107,      // the operation is not available
  DBIERR_NAMETOOLONG = 0x0108,       // a name or path longer than its field

  // 0x02xx: configuration and aliases
  DBIERR_UNKNOWNDB = 0x0201,         // no alias of that name
  DBIERR_CFGREAD = 0x0202,           // the configuration file cannot be read
  DBIERR_PRIVDIR = 0x0203,           // the private folder cannot be used
  DBIERR_DIRNOTFOUND = 0x0204,       // the alias folder cannot be opened

  // 0x03xx: files
  DBIERR_NOSUCHTABLE = 0x0301,       // the table's file does not exist
  DBIERR_NOSUCHFILE = 0x0302,        // a companion file does not exist
  DBIERR_OSACCESS = 0x0303,          // the system refused access
  DBIERR_READERR = 0x0304,           // a read failed
  DBIERR_WRITEERR = 0x0305,          // a write failed
  DBIERR_NOTAFILE = 0x0306,          // a folder or device named like a table
  DBIERR_FILEEXISTS = 0x0307,        // the file to create exists already

  // 0x04xx: the file's contents
  DBIERR_NOTPARADOX = 0x0401,        // the file is not a Paradox table
  DBIERR_HEADERCORRUPT = 0x0402,     // the header contradicts itself or the file
  DBIERR_FLDDESCCORRUPT = 0x0403,    // the field descriptors cannot be read
  DBIERR_BLOCKCORRUPT = 0x0404,      // a data block or the chain is damaged
  DBIERR_TRUNCATED = 0x0405,         // the file is shorter than its header says
  DBIERR_BLOBCORRUPT = 0x0406,       // a blob reference does not fit the .MB file
  DBIERR_NOBLOBFILE = 0x0407,        // the table has blob fields and no .MB file
  DBIERR_UNKNOWNFLDTYPE = 0x0408,    // a field type the format does not have
  DBIERR_BADVALUE = 0x0409,          // a field value the type cannot hold
  DBIERR_VALFILECORRUPT = 0x040A,    // the .VAL file cannot be read
  DBIERR_TABLELEVEL = 0x040B,        // a table level or field type that does not go together
  DBIERR_RECTOOBIG = 0x040C,         // the record does not fit a block
  DBIERR_TABLEFULL = 0x040D,         // no more blocks can be added

  // 0x05xx: tables and keys
  DBIERR_KEYVIOL = 0x0501,           // a key that repeats an earlier record's key
  DBIERR_NOTKEYED = 0x0502,          // the table has no primary key
  DBIERR_INVALIDKEY = 0x0503,        // the key fields are not the leading fields

  // 0x06xx: indexes
  DBIERR_NOSUCHINDEX = 0x0601,       // no index of that name
  DBIERR_INDEXOUTOFDATE = 0x0602,    // the index does not match the table
  DBIERR_INDEXCORRUPT = 0x0603,      // the index file is damaged
  DBIERR_INDEXEXISTS = 0x0604,       // an index of that name exists already
  DBIERR_UNKNOWNCOLLATION = 0x0605,  // keys whose order under the sort order is not known
  DBIERR_INDEXOPTIONS = 0x0606,      // options the table level cannot hold
  DBIERR_NOSUCHFIELD = 0x0607,       // a field the table does not have

  // 0x07xx: security
  DBIERR_PASSWORDPROTECTED = 0x0701, // the table is protected by a password

  // 0x08xx: sharing
  DBIERR_TABLEINUSE = 0x0801,        // the table is open elsewhere
  DBIERR_LOCKED = 0x0802,            // a lock could not be taken

  // 0x09xx: table utility
  DBIERR_REBUILDFAILED = 0x0901,     // the rebuild could not be completed
  DBIERR_VERIFYFAILED = 0x0902,      // the verification could not be run
};

// The fixed message of a status; an unknown code gets a message that names its number.
std::string StatusMessage(DBIResult status);

// What the last failure named: the file, folder or alias it was about, recorded where the
// engine met it, for the message of its status to say (Check adds it after the fixed message).
// The engine runs on one thread, so the last failure recorded is the one in hand.
struct FailureDetail {
  DBIResult status = DBIERR_NONE;
  std::string text;
};

inline FailureDetail& LastFailureDetail() {
  static FailureDetail last;
  return last;
}

// Records what a failure with this status names, and gives the status back.
inline DBIResult Failure(DBIResult status, std::string detail) {
  LastFailureDetail() = {status, std::move(detail)};
  return status;
}

// The detail of the last failure when it had this status, else empty; forgotten once taken.
inline std::string TakeFailureDetail(DBIResult status) {
  FailureDetail last = std::exchange(LastFailureDetail(), FailureDetail{});
  return last.status == status ? std::move(last.text) : std::string();
}

}  // namespace engine
