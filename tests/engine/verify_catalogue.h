/*
 * Builds a list of cases, each pairing a function that edits a table's files on disk with the
 * level, words and lost keys expected afterwards. The edits find their place through BlockAt and
 * RecordAt and the fixture's field offsets, so they fit only the layout MakeSampleTable writes. No
 * case undoes its damage, so each one needs a freshly made table.
 */
#pragma once
// The catalogue of damaged tables: each case damages the sound sample table on purpose and
// says what the verification must find.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/engine/verify_fixture.h"
#include "tests/engine/verify_secondary.h"

namespace engine::testing {

struct DamageCase {
  const char* name;
  std::function<void(const fs::path& db)> damage;
  int level;                          // what the verification gives
  const char* finding;                // words of a row of the result table ("" for none)
  // Filled only by duplicate_key, which writes over a key; the other cases leave every key's bytes
  // in the file.
  std::set<std::string> destroyed;    // keys the damage itself overwrites
};

inline void SetU16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
  paradox::StoreU16(b.data() + at, v);
}

// The link cases rely on the sample's eight blocks being chained in order: 900 in block 3 points
// far past block 8, and 2 in block 4 makes the chain run 2, 3, 4, 2 without end.
inline std::vector<DamageCase> DamageCatalogue() {
  return {
      {"sound", [](const fs::path&) {}, 0, "", {}},
      {"truncated_last_block",
       [](const fs::path& db) { fs::resize_file(db, fs::file_size(db) - 512); }, 1, "truncado",
       {}},
      {"broken_next_link",
       [](const fs::path& db) { Edit(db, [](auto& b) { SetU16(b, BlockAt(b, 3), 900); }); }, 1,
       "fora do arquivo", {}},
      {"chain_loop",
       [](const fs::path& db) { Edit(db, [](auto& b) { SetU16(b, BlockAt(b, 4), 2); }); }, 1,
       "laço", {}},
      {"header_record_count",
       [](const fs::path& db) {
         Edit(db, [](auto& b) { paradox::StoreU32(b.data() + 6, kRecords + 7); });
       },
       1, "registros e a cadeia tem", {}},
      {"count_past_capacity",
       [](const fs::path& db) {
         // 29 * 38 = 1102 bytes, more than the whole 1024-byte block.
         Edit(db, [](auto& b) { SetU16(b, BlockAt(b, 2) + 4, (kPerBlock + 3) * kRecordSize); });
       },
       1, "comporta", {}},
      {"records_out_of_key_order",
       [](const fs::path& db) {
         Edit(db, [](auto& b) {
           // Whole records trade places, K0028 and K0029, so the order breaks but no key is lost.
           std::swap_ranges(b.begin() + RecordAt(b, 2, 2), b.begin() + RecordAt(b, 2, 3),
                            b.begin() + RecordAt(b, 2, 3));
         });
       },
       1, "fora da ordem", {}},
      {"missing_px",
       [](const fs::path& db) { fs::remove(*paradox::FindCompanion(db, "PX")); }, 1,
       "índice primário", {}},
      {"stale_px",
       [](const fs::path& db) {
         // The count of the second level-1 entry (10-byte key, block, count, 0).
         Edit(*paradox::FindCompanion(db, "PX"), [](auto& b) {
           const std::size_t entry = paradox::LoadU16(b.data() + 2) + 6 + 16;
           // An entry is 16 bytes, and its count sits at 12, after the key and the block number.
           // Block 2 holds 26 records, so 5 contradicts it.
           paradox::EncodeSortableInt(5, 2, b.data() + entry + 12);
         });
       },
       1, "índice primário", {}},
      {"px_cut_short",
       [](const fs::path& db) {
         const fs::path px = *paradox::FindCompanion(db, "PX");
         fs::resize_file(px, fs::file_size(px) - 1000);
       },
       1, "mais curto", {}},
      {"duplicate_key",
       [](const fs::path& db) {
         Edit(db, [](auto& b) {
           // Only the key's 10 bytes are copied: K0053 now stands twice and K0054 is gone, while
           // the rest of that record stays.
           std::copy_n(b.begin() + RecordAt(b, 3, 1), 10, b.begin() + RecordAt(b, 3, 2));
         });
       },
       1, "chave repetida", {KeyOf(2 * kPerBlock + 2)}},
      {"impossible_date",
       [](const fs::path& db) {
         Edit(db, [](auto& b) { std::fill_n(b.begin() + RecordAt(b, 2, 5) + kDateOffset, 4, 0xFF); });
       },
       1, "data impossível", {}},
      {"blob_past_mb_end",
       [](const fs::path& db) {
         // Record 0 holds a long memo; its reference's offset becomes 1 MB, past the .MB.
         Edit(db, [](auto& b) {
           // The memo field is 20 bytes, a 10-byte leader and then the reference.
           const std::size_t ref = RecordAt(b, 1, 0) + kMemoOffset + 10;
           b[ref + 1] = 0x00;
           b[ref + 2] = 0x10;
           b[ref + 3] = 0x00;
         });
       },
       1, "blob", {}},
      {"stale_secondary_index",
       [](const fs::path& db) { MakeSecondaryIndexOnQtd(db, kRecords - 50); }, 1,
       "índice secundário", {}},
      {"header_record_count_beside_a_secondary_index",
       [](const fs::path& db) {
         // All 200 entries are indexed before the header changes, so the index agrees with the
         // chain and only the header's 207 is wrong.
         MakeSecondaryIndexOnQtd(db, kRecords);
         Edit(db, [](auto& b) { paradox::StoreU32(b.data() + 6, kRecords + 7); });
       },
       1, "registros e a cadeia tem", {}},
  };
}

}  // namespace engine::testing
