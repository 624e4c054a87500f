// The work on one index for the runs: its check, by opening the table on it in shared mode,
// and its rebuild, by dropping it (never the primary index) and adding it again from its
// definition. Each appends its entry to a result list before the work and ticks it on success;
// neither shows a message, and both leave Table1 closed.
#include <QListWidget>
#include <exception>

#include "indexes/zembrit01.h"
#include "platform/native_names.h"
#include "platform/process_messages.h"
#include "rtl/try_finally.h"

namespace {

// Appends an unticked entry, selects it and gives its row.
int AppendEntry(QListWidget* list, const std::string& text) {
  QListWidgetItem* entry = platform::AddName(list, text);
  entry->setFlags(entry->flags() | Qt::ItemIsUserCheckable);
  entry->setCheckState(Qt::Unchecked);
  list->setCurrentItem(entry);
  return list->row(entry);
}

void Tick(QListWidget* list, int row) {
  if (QListWidgetItem* entry = list->item(row)) entry->setCheckState(Qt::Checked);
}

}  // namespace

bool TfrmReindexar1::CheckIndex(const std::string& aliasName, const std::string& tableName,
                                const std::string& indexName) {
  if (Table1.Active()) Table1.Close();
  bool result = true;
  Table1.SetDatabaseName(aliasName);
  Table1.SetTableName(tableName);
  Table1.SetIndexName(indexName);
  Table1.SetExclusive(false);
  const int row =
      AppendEntry(dsIndices, tableName + "." + (indexName.empty() ? "PrimaryKey" : indexName));
  platform::ProcessMessages();
  rtl::TryFinally(
      [&] {
        try {
          Table1.Open();
          Tick(dsIndices, row);
        } catch (const std::exception&) {
          result = false;  // the engine's reason is not shown: the entry stays bold red
        }
      },
      [&] {
        if (Table1.Active()) Table1.Close();
        platform::ProcessMessages();
      });
  return result;
}

bool TfrmReindexar1::RebuildIndex(const std::string& aliasName, const std::string& tableName,
                                  const RIndices& index, int& reindexed) {
  if (Table1.Active()) Table1.Close();
  bool result = true;
  Table1.SetDatabaseName(aliasName);
  Table1.SetTableName(tableName);
  Table1.SetExclusive(true);
  const int row = AppendEntry(dsReindexados, tableName + "." + index.Name);
  platform::ProcessMessages();
  rtl::TryFinally(
      [&] {
        if (!index.Options.Contains(TIndexOption::ixPrimary)) {
          try {
            Table1.DeleteIndex(index.IndexName);
          } catch (const std::exception&) {
            // An index that is not there (or that the engine keeps) is added all the same.
          }
        }
        try {
          Table1.AddIndex(index.Name, index.Fields, index.Options, "");
          Tick(dsReindexados, row);
          ++reindexed;
          SetPanelText(kPanelRebuilt, QStringLiteral("Reindexados: ") + QString::number(reindexed));
        } catch (const std::exception&) {
          result = false;
        }
      },
      [&] {
        if (Table1.Active()) Table1.Close();
        platform::ProcessMessages();
      });
  return result;
}
