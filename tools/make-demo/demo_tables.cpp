/*
 * Fills the demo data folder with five tables that differ in level, block size, code page and
 * field types. Each builder sets up a TableSpec, makes rows by arithmetic on a counter, checks the
 * Text status and hands spec and rows to WriteTable. The values of a row must stand in the order
 * of spec.fields. Numbers tie the tables together: orders use the customer codes that Clientes
 * writes, and notes use order numbers from Pedidos.
 */
#include "tools/make-demo/demo_tables.h"

#include <chrono>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/paradox/codepage.h"
#include "engine/paradox/dates.h"
#include "engine/paradox/field_types.h"
#include "engine/paradox/value.h"
#include "tools/make-demo/table_writing.h"

namespace make_demo {

namespace {

using engine::DBIResult;
using engine::DBIERR_NONE;
using engine::paradox::FieldType;
using engine::paradox::MakeField;
using engine::paradox::TableSpec;
using engine::paradox::Value;

Value Int(std::int64_t v) { return Value::Int(v); }
Value Money(double v) { return Value::Double(v); }
// Converted to code page 1252 for Clientes and Notas but to 850 for Pedidos, so a new name needs
// all its letters in both.
const char* const kFirstNames[] = {"Ana", "Bruno", "Carla", "Daniel", "Eduarda", "Fábio",
                                   "Gabriela", "Henrique", "Isabela", "João", "Larissa",
                                   "Marcelo", "Natália", "Otávio", "Patrícia", "Rafael",
                                   "Sílvia", "Tiago", "Vânia", "Wagner"};
const char* const kLastNames[] = {"Silva", "Souza", "Oliveira", "Pereira", "Conceição",
                                  "Gonçalves", "Araújo", "Ribeiro", "Magalhães", "Assunção",
                                  "Rocha", "Lima"};
struct City {
  const char* name;
  const char* state;
};
const City kCities[] = {{"São Paulo", "SP"},   {"Belo Horizonte", "MG"}, {"Curitiba", "PR"},
                        {"Porto Alegre", "RS"}, {"Salvador", "BA"},      {"Recife", "PE"},
                        {"Goiânia", "GO"},      {"Florianópolis", "SC"}, {"Niterói", "RJ"},
                        {"Maceió", "AL"}};

struct Product {
  const char* code;
  const char* description;
  const char* unit;
  double price;
};
// The codes are the primary key of Produtos and must be unique. The list can hold 31 entries at
// most, because Produtos uses 1 + i as the day of a date and a 32nd entry would ask for day 32.
const Product kProducts[] = {
    {"ARZ-0001", "Arroz agulhinha tipo 1 5kg", "PCT", 27.90},
    {"FEJ-0002", "Feijão carioca 1kg", "PCT", 8.49},
    {"ACU-0003", "Açúcar cristal 2kg", "PCT", 9.99},
    {"CAF-0004", "Café torrado e moído 500g", "PCT", 18.75},
    {"OLE-0005", "Óleo de soja 900ml", "UN", 7.29},
    {"MAC-0006", "Macarrão espaguete 500g", "PCT", 4.59},
    {"LEI-0007", "Leite integral 1l", "CX", 5.19},
    {"FAR-0008", "Farinha de mandioca 1kg", "PCT", 6.80},
    {"SAL-0009", "Sal refinado 1kg", "PCT", 2.35},
    {"MAN-0010", "Manteiga com sal 200g", "UN", 11.90},
    {"SAB-0011", "Sabão em pó 1kg", "CX", 14.50},
    {"DET-0012", "Detergente neutro 500ml", "UN", 2.99},
    {"PAP-0013", "Papel higiênico folha dupla c/12", "PCT", 19.90},
    {"BIS-0014", "Biscoito água e sal 400g", "PCT", 5.49},
    {"SUC-0015", "Suco de caju concentrado 500ml", "UN", 6.25},
    {"GOI-0016", "Goiabada cascão 600g", "UN", 9.40},
    {"REQ-0017", "Requeijão cremoso 200g", "UN", 8.10},
    {"QUE-0018", "Queijo minas frescal kg", "KG", 39.90},
    {"PAO-0019", "Pão de queijo congelado 1kg", "PCT", 22.00},
    {"GUA-0020", "Guaraná 2l", "UN", 8.99},
};

const char* const kStatuses[] = {"Aberto", "Faturado", "Entregue", "Cancelado"};

// Steps of 7 and 5 share no factor with 12, so both surnames walk the whole list, and they never
// match, since the indexes differ by 2i - 3, which is odd. Full names repeat only after 60, the
// number of rows in Clientes. For i = 1: Bruno, Ribeiro (index 7), Magalhães (index 8).
std::string CustomerName(int i) {
  const int nFirst = static_cast<int>(std::size(kFirstNames));
  const int nLast = static_cast<int>(std::size(kLastNames));
  return std::string(kFirstNames[i % nFirst]) + " " + kLastNames[(i * 7) % nLast] + " " +
         kLastNames[(i * 5 + 3) % nLast];
}

// CLIENTES.DB: level 7, keyed on the customer number.
DBIResult Clientes(const std::filesystem::path& dir) {
  TableSpec spec;
  spec.level = 7;
  spec.blockSizeKB = 4;
  spec.codePage = 1252;
  spec.sortOrderName = "DBWINUS0";
  spec.keyFieldCount = 1;
  spec.fields = {MakeField("Codigo", FieldType::Long),
                 MakeField("Nome", FieldType::Alpha, 40),
                 MakeField("Cidade", FieldType::Alpha, 30),
                 MakeField("UF", FieldType::Alpha, 2),
                 MakeField("Telefone", FieldType::Alpha, 15),
                 MakeField("Limite", FieldType::Money),
                 MakeField("Ativo", FieldType::Logical),
                 MakeField("Cadastro", FieldType::Date)};
  Text text(spec.codePage);
  std::vector<Row> rows;
  for (int i = 0; i < 60; ++i) {
    const City& city = kCities[(i * 3) % std::size(kCities)];
    // Each part keeps a fixed number of digits, so the text has 15 characters, the full width of
    // Telefone: i = 0 gives (11) 98000-1000. The remainders cap the parts at 90, 9998 and 9998.
    const std::string phone = "(" + std::to_string(11 + (i * 7) % 80) + ") 9" +
                              std::to_string(8000 + i * 37 % 1999) + "-" +
                              std::to_string(1000 + i * 53 % 8999);
    // Every ninth phone, from i = 4 on, is null, and every seventh customer, from i = 6 on, is
    // inactive. The day stops at 28 so that it exists in every month: i = 1 gives 2016-02-12.
    rows.push_back({Int(1001 + i), text(CustomerName(i)), text(city.name), text(city.state),
                    i % 9 == 4 ? Value::Null() : text(phone),
                    Money(500.0 * (1 + i % 12)), Value::Bool(i % 7 != 6),
                    Date(2015 + i % 9, 1 + i % 12, 1 + (i * 11) % 28)});
  }
  // One check covers all rows, because Text keeps its first failure. It comes before WriteTable,
  // so text that does not convert leaves a table already on disk as it was.
  if (text.status() != DBIERR_NONE) return text.status();
  return WriteTable(dir / "CLIENTES.DB", spec, rows);
}

// PRODUTOS.DB: level 5, keyed on the product code (upper-case letters and digits).
DBIResult Produtos(const std::filesystem::path& dir) {
  TableSpec spec;
  spec.level = 5;
  spec.blockSizeKB = 2;
  spec.codePage = 1252;
  spec.sortOrderName = "ascii";
  spec.keyFieldCount = 1;
  spec.fields = {MakeField("Codigo", FieldType::Alpha, 10),
                 MakeField("Descricao", FieldType::Alpha, 40),
                 MakeField("Unidade", FieldType::Alpha, 3),
                 MakeField("Preco", FieldType::Money),
                 MakeField("Estoque", FieldType::Long),
                 MakeField("Minimo", FieldType::Short),
                 MakeField("Peso", FieldType::Bcd, 3),
                 MakeField("Importado", FieldType::Logical),
                 MakeField("Atualizado", FieldType::Timestamp)};
  Text text(spec.codePage);
  std::vector<Row> rows;
  int i = 0;
  // Given out of key order: the writer keeps the table in key order.
  for (auto it = std::rbegin(kProducts); it != std::rend(kProducts); ++it, ++i) {
    using namespace std::chrono;
    // The second argument is the time of day in milliseconds, with hours from 8 to 17: i = 1 gives
    // 2024-02-02 at 09:07. Here i counts the rows as written, so i = 0 is the last product of the
    // list.
    const double stamp = engine::paradox::TimestampFrom(
        year{2024} / month{1 + static_cast<unsigned>(i % 12)} / day{1 + static_cast<unsigned>(i)},
        (8 + i % 10) * 3'600'000LL + (i * 7 % 60) * 60'000LL);
    // The Bcd weight is passed as decimal text. 100 + i * 13 % 900 lies between 100 and 999, so
    // three digits follow the point without padding: i = 1 gives 2.113.
    rows.push_back({text(it->code), text(it->description), text(it->unit), Money(it->price),
                    Int(i * 37 % 500), Int(10 + i % 4 * 5),
                    Value::Bytes(std::to_string(1 + i % 5) + "." + std::to_string(100 + i * 13 % 900)),
                    Value::Bool(i % 6 == 0), Value::Double(stamp)});
  }
  if (text.status() != DBIERR_NONE) return text.status();
  return WriteTable(dir / "PRODUTOS.DB", spec, rows);
}

// PEDIDOS.DB: level 4, keyed on the order number.
DBIResult Pedidos(const std::filesystem::path& dir) {
  TableSpec spec;
  spec.level = 4;
  spec.blockSizeKB = 1;
  spec.codePage = 850;
  spec.sortOrderName = "ascii";
  spec.keyFieldCount = 1;
  // Numero is a Short, so order numbers must stay below 32768; the 300 rows end at 5299.
  spec.fields = {MakeField("Numero", FieldType::Short),
                 MakeField("Cliente", FieldType::Number),
                 MakeField("Emissao", FieldType::Date),
                 MakeField("Situacao", FieldType::Alpha, 12),
                 MakeField("Total", FieldType::Money),
                 MakeField("Vendedor", FieldType::Alpha, 20)};
  Text text(spec.codePage);
  std::vector<Row> rows;
  for (int i = 0; i < 300; ++i) {  // several blocks, so the primary index has more than one entry
    // 13 shares no factor with 60, so the orders go round all customers from 1001 to 1060: i = 5
    // gives 1001 + 65 % 60 = 1006. Cliente is a Number field, hence the double. The total for i =
    // 25 is 35.50 + 25 + 0.25 = 60.75.
    rows.push_back({Int(5000 + i), Value::Double(1001 + (i * 13) % 60),
                    Date(2024, 1 + i % 12, 1 + i % 28), text(kStatuses[i % 4]),
                    Money(35.5 + (i * 97) % 2400 + (i % 100) / 100.0),
                    text(kFirstNames[(i * 3) % std::size(kFirstNames)])});
  }
  if (text.status() != DBIERR_NONE) return text.status();
  return WriteTable(dir / "PEDIDOS.DB", spec, rows);
}

// NOTAS.DB: level 7, not keyed, with a memo: short notes, one long enough for a block of its
// own, and empty ones.
DBIResult Notas(const std::filesystem::path& dir) {
  TableSpec spec;
  spec.level = 7;
  spec.blockSizeKB = 2;
  spec.codePage = 1252;
  spec.sortOrderName = "DBWINUS0";
  spec.fields = {MakeField("Pedido", FieldType::Long),
                 MakeField("Data", FieldType::Date),
                 MakeField("Hora", FieldType::Time),
                 MakeField("Autor", FieldType::Alpha, 20),
                 MakeField("Texto", FieldType::Memo, 20)};
  Text text(spec.codePage);
  std::string longNote;
  // Adds whole sentences until the UTF-8 text reaches 5000 bytes. One sentence is 77 bytes, so 65
  // copies give 5005; in code page 1252 its three accented letters take one byte each, and the
  // memo has 4810 bytes.
  while (longNote.size() < 5000) {
    longNote += "Cliente solicitou revisão das condições de pagamento e entrega parcelada; ";
  }
  const char* const notes[] = {
      "Entregar no período da manhã.",
      "Cliente pediu nota fiscal com CNPJ da filial.",
      "Mercadoria conferida na expedição. Sem avarias.",
      "Aguardando confirmação do depósito bancário antes do faturamento.",
  };
  std::vector<Row> rows;
  for (int i = 0; i < 40; ++i) {
    // Row 7 is tested first and gets the long note. Rows 3, 13, 23 and 33 get a null memo, and the
    // rest cycle through the four short notes.
    Value memo = i == 7 ? text(longNote) : i % 10 == 3 ? Value::Null() : text(notes[i % 4]);
    rows.push_back({Int(5000 + (i * 7) % 300), Date(2024, 1 + i % 12, 1 + i % 28),
                    Int((9 + i % 9) * 3'600'000LL + (i * 13 % 60) * 60'000LL),
                    text(kFirstNames[(i * 5) % std::size(kFirstNames)]), std::move(memo)});
  }
  if (text.status() != DBIERR_NONE) return text.status();
  return WriteTable(dir / "NOTAS.DB", spec, rows);
}

// FORNEC.DB: level 3, not keyed, with the types that level has.
DBIResult Fornecedores(const std::filesystem::path& dir) {
  TableSpec spec;
  spec.level = 3;
  spec.blockSizeKB = 1;
  spec.sortOrderName = "ascii";
  spec.fields = {MakeField("Codigo", FieldType::Short),
                 MakeField("Razao Social", FieldType::Alpha, 40),
                 MakeField("CNPJ", FieldType::Alpha, 18),
                 MakeField("Cidade", FieldType::Alpha, 30),
                 MakeField("Desde", FieldType::Date),
                 MakeField("Credito", FieldType::Money),
                 MakeField("Prazo", FieldType::Number)};
  // The spec of this table sets no code page, so the text takes the engine's constant for the
  // level instead of spec.codePage.
  Text text(engine::paradox::kLevel3TextCodePage);
  // Level-3 text is in code page 437, which has "ç", "é" and "í" but neither "ã" nor "õ".
  struct Supplier {
    const char* name;
    const char* city;
  } suppliers[] = {{"Distribuidora Paulista de Alimentos Ltda", "Campinas"},
                   {"Laticínios Serra da Canastra S.A.", "Piumhi"},
                   {"Cerealista Brasil Ltda", "Londrina"},
                   {"Atacado do Nordeste Comércio Ltda", "Caruaru"},
                   {"Indústria de Massas Três Marias", "Caxias do Sul"},
                   {"Química Limpa Produtos de Higiene", "Jundiaí"},
                   {"Café Fazenda Boa Vista", "Patrocínio"},
                   {"Bebidas Guaraná do Sul Ltda", "Maringá"}};
  std::vector<Row> rows;
  int i = 0;
  for (const Supplier& supplier : suppliers) {
    // Gives 18 characters, the full width of the CNPJ field: i = 0 makes 10.100.200/0001-10. The
    // first group has two digits up to i = 8 (98); a tenth supplier would make it 109 and the text
    // too long.
    const std::string cnpj = std::to_string(10 + i * 11) + "." + std::to_string(100 + i * 37) +
                             "." + std::to_string(200 + i * 41) + "/0001-" +
                             std::to_string(10 + i * 9);
    rows.push_back({Int(i + 1), text(supplier.name), text(cnpj), text(supplier.city),
                    Date(2001 + i * 2, 1 + i, 10 + i), Money(10000.0 * (i + 1)),
                    Value::Double(28.0 + 7 * (i % 3))});
    ++i;
  }
  if (text.status() != DBIERR_NONE) return text.status();
  return WriteTable(dir / "FORNEC.DB", spec, rows);
}

}  // namespace

DBIResult WriteDemoTables(const std::filesystem::path& dataDir, std::string& failedTable) {
  // Tables written before a failing one stay in place. The names here only label a failure; each
  // builder spells its own file name, so renaming a table means changing both.
  static constexpr NamedTable kTables[] = {{"CLIENTES.DB", &Clientes},
                                           {"PRODUTOS.DB", &Produtos},
                                           {"PEDIDOS.DB", &Pedidos},
                                           {"NOTAS.DB", &Notas},
                                           {"FORNEC.DB", &Fornecedores}};
  return WriteTables(dataDir, kTables, failedTable);
}

}  // namespace make_demo
