#pragma once
// The main window's hold on one table-utility session: the progress buffer the engine writes
// into, the properties of the table last examined, and the session handle.
#include <cstdint>
#include <string>

#include "engine/records.h"
#include "repair/TUtil32.h"

class TBDEUtil {
 public:
  tutil32::TUProgressInfo ProgressInfo{};
  engine::CURProps TableProps{};
  engine::hTUSes TUSession = 0;

  // Opens a table-utility session; raises EDBEngineError when the engine refuses.
  static TBDEUtil* Create();
  // Closes the session and releases the object; raises EDBEngineError when closing failed
  // (the object is released all the same).
  void Destroy();

  // Reads the properties of the table at the location into TableProps; false, without a
  // message, when the engine cannot read them.
  bool GetTableProps(const std::string& location);

  // Has the engine report general progress into ProgressInfo and call ProgressCallBack;
  // raises EDBEngineError when the engine refuses.
  void RegisterCallBack();
  // Stops those reports; raises EDBEngineError when the engine refuses.
  void UnregisterCallBack();

 private:
  TBDEUtil() = default;
  ~TBDEUtil() = default;
};

// The general-progress callback: moves the main window's bar for the reported phase to the
// per cent done, as given, and lets the engine go on.
std::uint32_t ProgressCallBack(std::uint32_t ecbType, std::uint32_t iClientData, void* pCbInfo);
