#pragma once
// The tables of the demo alias DEMO_INDICES, made to show every outcome of the index window's
// runs: sound secondary indexes of each kind, one out of date with its table, one damaged, one
// that the folder's "_index.ini" names though its files are missing, a table without indexes,
// and a case-insensitive index over text, which the engine checks but cannot write again.
#include <filesystem>
#include <string>

#include "engine/status.h"

namespace make_demo {

// CIDADES.DB  sound: "Estado" (single field), "PorEstadoNome" (composite), "PorIBGE" (unique),
//             "PorPopulacao" (descending).
// VENDAS.DB   "Cliente" sound; "PorData" out of date (records added after it was made).
// ESTOQUE.DB  "PorLocal" sound; "Quantidade" damaged (two of its entries out of order).
// FRETES.DB   "Destino" sound; "PorTransportadora" named by "_index.ini", its files missing.
// AVULSA.DB   no key and no index.
// CONTATOS.DB "PorNome": case-insensitive over a text field.
// Replaces those tables, their index files and "_index.ini" in dir. On failure, failedTable
// names the table that could not be written.
engine::DBIResult WriteIndexDemoTables(const std::filesystem::path& dir, std::string& failedTable);

}  // namespace make_demo
