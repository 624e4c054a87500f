/*
 * Builds tables whose secondary indexes are in different states, from sound to stale, damaged or
 * missing. A builder writes its table, has the engine make the indexes through AddIndexes and only
 * then, where the demo calls for it, spoils the result: it puts old index files back, changes
 * bytes in place or lists an index that was not made. The order matters, since index files must
 * exist before they can be altered and writing the table again replaces them. Failures travel up
 * as a DBIResult to WriteIndexDemoTables.
 */
#include "tools/make-demo/index_tables.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <system_error>
#include <vector>

#include "engine/access/dbtables.h"
#include "engine/access/table.h"
#include "engine/paradox/bytes.h"
#include "engine/paradox/field_types.h"
#include "engine/paradox/header_offsets.h"
#include "engine/paradox/secondary_index.h"
#include "rtl/exceptions.h"
#include "rtl/inifile.h"
#include "tools/make-demo/table_writing.h"

namespace make_demo {

namespace {

namespace fs = std::filesystem;
namespace hdr = engine::paradox::hdr;
using engine::DBIERR_NONE;
using engine::DBIResult;
using engine::TIndexOption;
using engine::TIndexOptions;
using engine::paradox::FieldType;
using engine::paradox::MakeField;
using engine::paradox::TableSpec;
using engine::paradox::Value;
using Bytes = std::vector<std::uint8_t>;

Value Int(std::int64_t v) { return Value::Int(v); }

// One index to create. Several fields are joined with ";" in key order, and empty options ask for
// a plain ascending index that accepts repeated keys.
struct IndexToAdd {
  const char* name;
  const char* fields;
  TIndexOptions options;
};

// Adds the indexes through the engine, as a program that uses the table would.
DBIResult AddIndexes(const fs::path& table, std::initializer_list<IndexToAdd> indexes) {
  // Turns the engine's exception into its error code, so that builders have a single way of
  // failing. Indexes added before the failing one stay. The table object ends with this block,
  // before a caller renames or alters the index files.
  try {
    engine::TTable t;
    t.SetTableName(table.string());
    for (const IndexToAdd& i : indexes) t.AddIndex(i.name, i.fields, i.options);
  } catch (const engine::EDBEngineError& e) {
    return e.ErrorCode();
  }
  return DBIERR_NONE;
}

// Lets `change` alter the bytes of a file the engine has just written.
DBIResult ChangeBytes(const fs::path& file, const std::function<void(Bytes&)>& change) {
  Bytes bytes;
  {
    // The inner block closes the input before the same file is opened again and truncated.
    std::ifstream in(file, std::ios::binary);
    if (!in) return engine::DBIERR_READERR;
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  if (bytes.size() < 0x58) return engine::DBIERR_READERR;
  change(bytes);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // This also catches a file that did not open: the stream has failed by then, write does nothing
  // and flush leaves it failed.
  return out.flush() ? DBIERR_NONE : engine::DBIERR_WRITEERR;
}

// The first field passed becomes the primary key, so callers must fill it with values that do not
// repeat. The block size keeps its default.
TableSpec KeyedSpec(std::vector<engine::paradox::FieldDef> fields) {
  TableSpec spec;
  spec.level = 7;
  spec.codePage = 1252;
  spec.sortOrderName = "DBWINUS0";
  spec.keyFieldCount = 1;
  spec.fields = std::move(fields);
  return spec;
}

DBIResult Cidades(const fs::path& dir) {
  struct City {
    const char* name;
    const char* state;
    int population;
  } cities[] = {{"São Paulo", "SP", 11451245},     {"Campinas", "SP", 1139047},
                {"Santos", "SP", 418608},          {"Rio de Janeiro", "RJ", 6211423},
                {"Niterói", "RJ", 481749},         {"Belo Horizonte", "MG", 2315560},
                {"Uberlândia", "MG", 713224},      {"Curitiba", "PR", 1773718},
                {"Londrina", "PR", 555965},        {"Porto Alegre", "RS", 1332845},
                {"Salvador", "BA", 2418005},       {"Recife", "PE", 1488920},
                {"Fortaleza", "CE", 2428708},      {"Manaus", "AM", 2063547},
                {"Belém", "PA", 1303403},          {"Goiânia", "GO", 1437366},
                {"Florianópolis", "SC", 537211},   {"Maceió", "AL", 957916}};
  TableSpec spec = KeyedSpec({MakeField("Codigo", FieldType::Long),
                              MakeField("Nome", FieldType::Alpha, 30),
                              MakeField("Estado", FieldType::Alpha, 2),
                              MakeField("Populacao", FieldType::Long),
                              MakeField("IBGE", FieldType::Long)});
  Text text(spec.codePage);
  std::vector<Row> rows;
  int i = 0;
  for (const City& c : cities) {
    // The IBGE numbers rise by a fixed step, from 3500000 and 3510007 up to 3670119, so none
    // repeats and the unique index PorIBGE can be built.
    rows.push_back({Int(i + 1), text(c.name), text(c.state), Int(c.population),
                    Int(3500000 + i * 10007)});
    ++i;
  }
  if (text.status() != DBIERR_NONE) return text.status();
  const fs::path table = dir / "CIDADES.DB";
  if (DBIResult s = WriteTable(table, spec, rows); s != DBIERR_NONE) return s;
  return AddIndexes(table, {{"Estado", "Estado", {}},
                            {"PorEstadoNome", "Estado;Nome", {}},
                            {"PorIBGE", "IBGE", {TIndexOption::ixUnique}},
                            {"PorPopulacao", "Populacao", {TIndexOption::ixDescending}}});
}

// A row depends on i alone, so the first 30 rows of a call for 36 equal those of a call for 30.
// Vendas needs this: its old index stays right for those and lacks just sales 9031 to 9036. Row i
// = 30 is sale 9031 of 2024-07-15, worth 1275.00.
std::vector<Row> SalesRows(Text& text, int count) {
  const char* const customers[] = {"Mercado Bom Preço", "Padaria Pão Dourado",
                                   "Empório São Jorge", "Armazém Central", "Quitanda da Vila"};
  std::vector<Row> rows;
  for (int i = 0; i < count; ++i) {
    rows.push_back({Int(9001 + i), Date(2024, 1 + (i * 5) % 12, 1 + (i * 7) % 28),
                    text(customers[i % std::size(customers)]), Value::Double(150.0 + i * 37.5)});
  }
  return rows;
}

// VENDAS.DB: "PorData" was made over 30 sales; six more came in later and it never saw them.
DBIResult Vendas(const fs::path& dir) {
  TableSpec spec = KeyedSpec({MakeField("Numero", FieldType::Long),
                              MakeField("Data", FieldType::Date),
                              MakeField("Cliente", FieldType::Alpha, 30),
                              MakeField("Valor", FieldType::Money)});
  Text text(spec.codePage);
  const fs::path table = dir / "VENDAS.DB";
  if (DBIResult s = WriteTable(table, spec, SalesRows(text, 30)); s != DBIERR_NONE) return s;
  if (DBIResult s = AddIndexes(table, {{"PorData", "Data", {}}}); s != DBIERR_NONE) return s;
  // The table is written again with more sales; the old index files are put back beside it.
  std::error_code ec;
  // Writing the table again replaces its companion files, so the index over 30 rows is first moved
  // out of the way. Adding ".old" to the whole name, rather than replacing the extension, keeps
  // VENDAS.XG0.old and VENDAS.YG0.old apart.
  for (const char* ext : {".XG0", ".YG0"}) {
    fs::path file = table;
    file.replace_extension(ext);
    fs::rename(file, fs::path(file) += ".old", ec);
    if (ec) return engine::DBIERR_WRITEERR;
  }
  if (DBIResult s = WriteTable(table, spec, SalesRows(text, 36)); s != DBIERR_NONE) return s;
  for (const char* ext : {".XG0", ".YG0"}) {
    fs::path file = table;
    file.replace_extension(ext);
    fs::rename(fs::path(file) += ".old", file, ec);
    if (ec) return engine::DBIERR_WRITEERR;
  }
  if (text.status() != DBIERR_NONE) return text.status();
  // Made last, and so over all 36 rows, which keeps it sound beside the stale PorData. Made before
  // the second WriteTable, it would be lost with the old table.
  return AddIndexes(table, {{"Cliente", "Cliente", {}}});
}

// ESTOQUE.DB: two entries of "Quantidade" swapped in its .X, so that its order is broken.
DBIResult Estoque(const fs::path& dir) {
  const char* const places[] = {"Depósito A", "Depósito B", "Loja", "Câmara Fria"};
  TableSpec spec = KeyedSpec({MakeField("Produto", FieldType::Long),
                              MakeField("Descricao", FieldType::Alpha, 30),
                              MakeField("Local", FieldType::Alpha, 16),
                              MakeField("Quantidade", FieldType::Short)});
  Text text(spec.codePage);
  std::vector<Row> rows;
  for (int i = 0; i < 40; ++i) {
    // 7 shares no factor with 97 and there are only 40 rows, so no quantity repeats: 0, 7 and so
    // on to 91, then 98 % 97 = 1. With equal quantities, a swap of two entries might not show as
    // broken order.
    rows.push_back({Int(100 + i), text("Item de estoque " + std::to_string(i + 1)),
                    text(places[i % std::size(places)]), Int((i * 7) % 97)});
  }
  if (text.status() != DBIERR_NONE) return text.status();
  const fs::path table = dir / "ESTOQUE.DB";
  if (DBIResult s = WriteTable(table, spec, rows); s != DBIERR_NONE) return s;
  if (DBIResult s = AddIndexes(table, {{"Quantidade", "Quantidade", {}},
                                       {"PorLocal", "Local;Descricao", {}}});
      s != DBIERR_NONE) {
    return s;
  }
  // Quantidade bears the name of its field, the fourth, and its file is .X04. An index with a name
  // of its own, such as PorData in Vendas, is found in .XG0.
  return ChangeBytes(dir / "ESTOQUE.X04", [](Bytes& x) {
    const std::size_t headerSize = engine::paradox::LoadU16(x.data() + hdr::kHeaderSize);
    const std::size_t recordSize = engine::paradox::LoadU16(x.data() + hdr::kRecordSize);
    // Counting entries from 0, these are 1 and 4. With a header of 2048 bytes and records of 20,
    // first is 2074 and second 2134. In key order the quantities begin 0, 1, 2, 7, 8, 9 and become
    // 0, 8, 2, 7, 1, 9.
    const std::size_t first = headerSize + 6 + recordSize, second = first + 3 * recordSize;
    if (second + recordSize > x.size()) return;
    // Whole records change places, so each entry stays intact and their number is the same; only
    // the order is broken.
    std::swap_ranges(x.begin() + first, x.begin() + first + recordSize, x.begin() + second);
  });
}

// FRETES.DB: "_index.ini" lists "PorTransportadora", whose files are not there.
DBIResult Fretes(const fs::path& dir) {
  const char* const carriers[] = {"Rápido Sul Transportes", "TransNordeste", "Expresso Minas"};
  const char* const states[] = {"SP", "RJ", "MG", "BA", "PR", "RS"};
  TableSpec spec = KeyedSpec({MakeField("Codigo", FieldType::Long),
                              MakeField("Transportadora", FieldType::Alpha, 30),
                              MakeField("Destino", FieldType::Alpha, 2),
                              MakeField("Peso", FieldType::Number)});
  Text text(spec.codePage);
  std::vector<Row> rows;
  for (int i = 0; i < 24; ++i) {
    rows.push_back({Int(700 + i), text(carriers[i % std::size(carriers)]),
                    text(states[(i * 5) % std::size(states)]), Value::Double(12.5 * (1 + i % 9))});
  }
  if (text.status() != DBIERR_NONE) return text.status();
  const fs::path table = dir / "FRETES.DB";
  if (DBIResult s = WriteTable(table, spec, rows); s != DBIERR_NONE) return s;
  if (DBIResult s = AddIndexes(table, {{"Destino", "Destino", {}}}); s != DBIERR_NONE) return s;
  try {
    // The section is the table's file name. The first two entries describe what is on disk; the
    // third names an index that AddIndexes was not asked for, which is why it has no files.
    rtl::TIniFile ini((dir / "_index.ini").string());
    ini.WriteString("FRETES.DB", "PrimaryKey", "(Codigo) [ixPrimary,ixUnique]");
    ini.WriteString("FRETES.DB", "Destino", "(Destino) []");
    ini.WriteString("FRETES.DB", "PorTransportadora", "(Transportadora) []");
  } catch (const rtl::Exception&) {
    // WriteTables looks only at the returned status, so the exception is turned into one here.
    return engine::DBIERR_WRITEERR;
  }
  return DBIERR_NONE;
}

// AVULSA.DB: no key, so no primary index, and no secondary one.
DBIResult Avulsa(const fs::path& dir) {
  // KeyedSpec is not used here, as it would set keyFieldCount to 1 and give the table a key.
  TableSpec spec;
  spec.level = 5;
  spec.codePage = 1252;
  spec.fields = {MakeField("Anotacao", FieldType::Alpha, 60), MakeField("Dia", FieldType::Date)};
  Text text(spec.codePage);
  std::vector<Row> rows;
  for (int i = 0; i < 6; ++i) {
    rows.push_back({text("Lembrete número " + std::to_string(i + 1)), Date(2024, 3, 1 + i)});
  }
  if (text.status() != DBIERR_NONE) return text.status();
  return WriteTable(dir / "AVULSA.DB", spec, rows);
}

// CONTATOS.DB: "PorNome" is case-insensitive over a text field, as other software writes
// them. Each name is a capital and then small letters, so its entries are in the order a
// case-sensitive index has; the engine writes that one and marks it case-insensitive. Keys of
// both cases leave their folding uncertain, so the engine could not write the index again.
DBIResult Contatos(const fs::path& dir) {
  // The initials A to H all differ, so the first letter alone settles the order, with or without
  // regard to case. Names added here must keep both orders the same, or the flag set below would
  // not fit the entries.
  const char* const names[] = {"Adriana Lopes", "Beatriz Moura", "Carlos Dias", "Denise Faria",
                               "Edson Melo",    "Flavia Nunes",  "Gilberto Reis", "Helena Cruz"};
  TableSpec spec = KeyedSpec({MakeField("Codigo", FieldType::Long),
                              MakeField("Nome", FieldType::Alpha, 30),
                              MakeField("Telefone", FieldType::Alpha, 15)});
  Text text(spec.codePage);
  std::vector<Row> rows;
  int i = 0;
  for (const char* name : names) {
    rows.push_back({Int(50 + i), text(name), text("(81) 3" + std::to_string(4000000 + i * 7919))});
    ++i;
  }
  if (text.status() != DBIERR_NONE) return text.status();
  const fs::path table = dir / "CONTATOS.DB";
  if (DBIResult s = WriteTable(table, spec, rows); s != DBIERR_NONE) return s;
  if (DBIResult s = AddIndexes(table, {{"PorNome", "Nome", {}}}); s != DBIERR_NONE) return s;
  return ChangeBytes(dir / "CONTATOS.XG0", [](Bytes& x) {
    // Sets one bit, keeps the other flags and leaves every entry where it is.
    x[hdr::kIndexFlags] |= engine::paradox::kIndexFlagCaseInsensitive;
  });
}

}  // namespace

DBIResult WriteIndexDemoTables(const fs::path& dir, std::string& failedTable) {
  std::error_code ec;
  // Must run before the tables are written, because Fretes fills this file anew. On a first run
  // there is no such file, which is no error.
  fs::remove(dir / "_index.ini", ec);
  static constexpr NamedTable kTables[] = {{"CIDADES.DB", &Cidades}, {"VENDAS.DB", &Vendas},
                                           {"ESTOQUE.DB", &Estoque}, {"FRETES.DB", &Fretes},
                                           {"AVULSA.DB", &Avulsa},   {"CONTATOS.DB", &Contatos}};
  return WriteTables(dir, kTables, failedTable);
}

}  // namespace make_demo
