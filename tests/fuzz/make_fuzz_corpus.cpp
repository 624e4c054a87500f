// Writes the fuzzer's starting inputs into a folder: small sound tables of every level, keyed
// and not, with and without blobs, made by the engine's own writer.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/paradox/field_types.h"
#include "engine/paradox/table_writer.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

using namespace engine::paradox;

// A file that cannot be opened gives an empty string, not an error.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Writes a table of generated rows in the work folder, then packs its .DB and the companions found
// beside it into one .seed file. Gives false as soon as the writer refuses a step, before any seed
// file is made.
bool WriteSeed(const std::filesystem::path& work, const std::filesystem::path& out,
               const std::string& name, const TableSpec& spec, int records) {
  const auto db = work / (name + ".DB");
  TableWriter writer;
  if (writer.Create(db, spec, IfExists::Replace) != engine::DBIERR_NONE) return false;
  for (int i = 0; i < records; ++i) {
    std::vector<Value> row;
    for (const auto& field : spec.fields) {
      switch (field.type) {
        // Starting at 1000 keeps the numbers the same width for these small tables, so K1000,
        // K1001 and so on also rise in byte order, as a key needs.
        case FieldType::Alpha: row.push_back(Value::Bytes("K" + std::to_string(1000 + i))); break;
        case FieldType::Short: case FieldType::Long: case FieldType::AutoInc:
          // Counts from 1, so the values are distinct and rising, which the keyed L5 table needs
          // for its Id.
          row.push_back(Value::Int(i + 1)); break;
        case FieldType::Date: row.push_back(Value::Int(730000 + i)); break;
        case FieldType::Time: row.push_back(Value::Int(1000 * i)); break;
        case FieldType::Number: case FieldType::Money: case FieldType::Timestamp:
          row.push_back(Value::Double(i * 1.5)); break;
        case FieldType::Logical: row.push_back(Value::Bool(i % 2 == 0)); break;
        case FieldType::Bcd: row.push_back(Value::Bytes(std::to_string(i) + ".25")); break;
        case FieldType::Bytes: row.push_back(Value::Bytes("\x01\x02")); break;
        // The blob types land here. The length grows with the row: 0 for the first, 97 for the
        // second, 2813 for row 29, so one table mixes an empty blob, small ones and larger ones.
        default: row.push_back(Value::Bytes(std::string(static_cast<size_t>(i * 97 % 3000), 'm')));
      }
    }
    if (writer.Append(row) != engine::DBIERR_NONE) return false;
  }
  // The files are read back only after Finish has succeeded, so the seed holds a completed table.
  if (writer.Finish() != engine::DBIERR_NONE) return false;

  fuzz::TableFiles files;
  files.db = ReadFile(db);
  std::error_code ec;
  // The work folder also holds the tables of earlier seeds, so the stem must match as well as the
  // extension. A companion that is not there leaves its flag false, and JoinInput then leaves that
  // part out.
  for (const auto& entry : std::filesystem::directory_iterator(work, ec)) {
    auto ext = entry.path().extension().string();
    if (entry.path().stem() == name && (ext == ".MB" || ext == ".mb")) {
      files.mb = ReadFile(entry.path());
      files.hasMb = true;
    }
    if (entry.path().stem() == name && (ext == ".PX" || ext == ".px")) {
      files.px = ReadFile(entry.path());
      files.hasPx = true;
    }
  }
  std::ofstream(out / (name + ".seed"), std::ios::binary) << fuzz::JoinInput(files);
  return true;
}

// A table of `level` with `blockSizeKB` blocks, the given fields and key, the rest as the
// writer's defaults.
TableSpec Spec(int level, unsigned blockSizeKB, std::vector<FieldDef> fields, unsigned keyFieldCount) {
  TableSpec spec;
  spec.level = level;
  spec.blockSizeKB = blockSizeKB;
  spec.fields = std::move(fields);
  spec.keyFieldCount = keyFieldCount;
  return spec;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS-FOLDER\n", argv[0]);
    return 2;
  }
  const std::filesystem::path out = argv[1];
  // The tables are built in a subfolder of the corpus folder and removed at the end, which leaves
  // only the .seed files there.
  const auto work = out / ".work";
  std::filesystem::create_directories(work);

  struct Seed { std::string name; TableSpec spec; int records; };
  // Together the seeds take block sizes of 1, 2 and 4 KB; L3, L5 and EMPTY have a one-field key,
  // while L4 and L7 have none. L4, L5 and L7 carry a blob field.
  std::vector<Seed> seeds;
  seeds.push_back({"L3", Spec(3, 1, {MakeField("Code", FieldType::Alpha, 8), MakeField("Qty", FieldType::Short),
                   MakeField("Price", FieldType::Money), MakeField("Day", FieldType::Date)}, 1), 40});
  seeds.push_back({"L4", Spec(4, 2, {MakeField("Id", FieldType::Number), MakeField("Note", FieldType::Memo, 20)}, 0), 12});
  seeds.push_back({"L5", Spec(5, 1, {MakeField("Id", FieldType::Long), MakeField("Ok", FieldType::Logical),
                   MakeField("At", FieldType::Time), MakeField("Amount", FieldType::Bcd, 2),
                   MakeField("Raw", FieldType::Bytes, 4), MakeField("Pic", FieldType::Graphic, 10)}, 1), 30});
  seeds.push_back({"L7", Spec(7, 4, {MakeField("Seq", FieldType::AutoInc), MakeField("Stamp", FieldType::Timestamp),
                   MakeField("Name", FieldType::Alpha, 20), MakeField("Doc", FieldType::Binary, 10)}, 0), 20});
  // With zero records the row loop never runs, so this seed is a keyed table with a header and no
  // rows.
  seeds.push_back({"EMPTY", Spec(7, 2, {MakeField("Code", FieldType::Alpha, 4)}, 1), 0});

  int written = 0;
  for (const auto& seed : seeds) {
    // A seed that fails is reported and the rest are still written; the exit status is 0 only when
    // all of them succeeded.
    if (WriteSeed(work, out, seed.name, seed.spec, seed.records)) {
      ++written;
    } else {
      std::fprintf(stderr, "could not write the seed table %s\n", seed.name.c_str());
    }
  }
  std::filesystem::remove_all(work);
  std::printf("%d seeds in %s\n", written, out.c_str());
  return written == static_cast<int>(seeds.size()) ? 0 : 1;
}
