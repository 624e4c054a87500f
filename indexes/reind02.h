#pragma once
// The index definitions of one table (RIndices, TIndices), filled from the alias folder's
// index-definition file "_index.ini" when it has a section for the table and from the table
// itself otherwise; the alias folder; the count of index definitions over an alias; and the
// writer of the index-definition file.
#include <memory>
#include <string>
#include <vector>

#include "engine/access/index_defs.h"

namespace engine {
class TTable;
}

using engine::TIndexOption;
using engine::TIndexOptions;

// One index definition.
struct RIndices {
  std::string Name;        // never empty: an index without a name is "PrimaryKey"
  std::string IndexName;   // the name handed to the engine; empty for "PrimaryKey"
  std::string Expression;  // the key expression (from the file: the key fields again)
  std::string Fields;      // key field names separated by ";"
  TIndexOptions Options;
};

// Records are never changed once added.
using PRIndices = const RIndices*;

// The owning, ordered list of the index definitions of one table.
class TIndices {
 public:
  TIndices() = default;  // Create
  ~TIndices();           // Destroy: releases every record
  TIndices(const TIndices&) = delete;
  TIndices& operator=(const TIndices&) = delete;

  int Count() const { return static_cast<int>(items_.size()); }
  // Appends a record and gives its position. An empty name, and exactly "PrimaryKey", give
  // the name "PrimaryKey" and an empty engine name.
  int Add(const std::string& name, const std::string& fields, const std::string& expression,
          TIndexOptions options);
  void Clear();
  // The record at `position`, or nullptr at or beyond Count(); a negative position raises
  // rtl::Exception "Lista de índices fora de faixa (<position>)".
  PRIndices GetItem(int position) const;

  // Empties the list, then reads the definitions from the index-definition file, or from the
  // table when the file has no section for it; a table that cannot be read shows the
  // information box "Não foi possível ler índices da tabela <table>". Raises nothing for a
  // table or file that cannot be read.
  void Load(const std::string& aliasName, const std::string& tableName);
  // Appends the table's own definitions through the engine; False when they cannot be read
  // (what was read before the failure stays).
  bool ReadFromTable(const std::string& aliasName, const std::string& tableName);
  // Appends what the alias folder's "_index.ini" holds in the table's section; True when the
  // file has such a section. Raises nothing.
  bool ReadFromIndexFile(const std::string& aliasName, const std::string& tableName);

 private:
  std::vector<std::unique_ptr<RIndices>> items_;
};

// The folder the alias's PATH parameter names, ending in a separator ("/" added unless it
// already ends in "\" or "/"); empty when the alias has no PATH value. Raises EDBEngineError
// for an alias the engine does not know.
std::string GetAliasPath(const std::string& aliasName);

// The number of index definitions over all the alias's tables, each table loaded as a run
// loads it. Raises when the alias's tables cannot be listed.
int CountIndexes(const std::string& aliasName);

// Writes the index definitions of every table of the alias, read afresh from the tables, into
// the INI file `fileName`: one section per table, one "name=(fields) [options]" entry per
// index. Erases nothing, and replaces the file once, so a failure leaves it as it was. Raises
// when the tables cannot be listed, EDBEngineError DBIERR_OSACCESS naming the file when its
// mode makes it read-only, and rtl::Exception "Incapaz de gravar para <file>" when it cannot
// be written.
void SaveIndexFile(const std::string& aliasName, const std::string& fileName);

// A copy of the text with every `from` replaced by `to`.
std::string ReplaceChar(char from, char to, const std::string& text);

// Reloads the index definitions of the closed table, whose database and table names are set,
// and appends to lines one statement per index that is not primary, in definition order:
//   CREATE INDEX <index> ON "<table>" (<field>,<field>...);
// An index or field name that is not a plain identifier (a letter or "_", then letters, digits
// and "_") is written between double quotes with each double quote in it doubled, and a double
// quote in the table name is doubled, so that no name can change what the statement does.
// The lines are not cleared first. Raises what the reload raises.
void MakeCreateIndexSQL(engine::TTable& table, std::vector<std::string>& lines);
