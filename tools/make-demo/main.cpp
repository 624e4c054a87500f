// make-demo <folder>: writes two demo alias folders (tables in <folder>/dados, and the tables
// of the index window's demo in <folder>/indices) and an engine configuration
// <folder>/engine.cfg naming them. Running it again replaces the demo.
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/status.h"
#include "rtl/exceptions.h"
#include "tools/make-demo/damaged_tables.h"
#include "tools/make-demo/demo_config.h"
#include "tools/make-demo/demo_tables.h"
#include "tools/make-demo/index_tables.h"

int main(int argc, char** argv) {
  // An argument that looks like an option (--help) is no folder name: nothing is created.
  if (argc != 2 || std::string(argv[1]).empty() || argv[1][0] == '-') {
    std::fprintf(stderr, "uso: make-demo <pasta>\n");
    return 2;
  }
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path folder = fs::absolute(argv[1], ec).lexically_normal();
  const fs::path dataDir = folder / "dados";
  const fs::path indexDir = folder / "indices";
  for (const fs::path& dir : {dataDir, indexDir}) {
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir)) {
      std::fprintf(stderr, "make-demo: não foi possível criar a pasta %s\n", dir.c_str());
      return 1;
    }
  }
  std::string failedTable;
  engine::DBIResult status = make_demo::WriteDemoTables(dataDir, failedTable);
  if (status == engine::DBIERR_NONE) status = make_demo::WriteDamagedTables(dataDir, failedTable);
  if (status == engine::DBIERR_NONE) {
    status = make_demo::WriteIndexDemoTables(indexDir, failedTable);
  }
  if (status != engine::DBIERR_NONE) {
    std::fprintf(stderr, "make-demo: %s: %s\n", failedTable.c_str(),
                 engine::StatusMessage(status).c_str());
    return 1;
  }
  try {
    make_demo::WriteDemoConfig(folder, dataDir, indexDir);
  } catch (const rtl::Exception& e) {
    std::fprintf(stderr, "make-demo: %s\n", e.what());
    return 1;
  }
  std::printf("Demonstração criada em %s\n", folder.c_str());
  std::printf("REINDEXAR_ENGINE_CFG=%s\n", (folder / "engine.cfg").c_str());
  return 0;
}
