#pragma once
// The engine configuration of the demo folder.
#include <filesystem>

namespace make_demo {

// Writes folder/engine.cfg afresh: the private folder folder/privado, the Standard aliases "DEMO"
// on dataDir and "DEMO_INDICES" on indexDir, and an alias of another type, which the program
// does not list. The folders are absolute. Raises rtl::Exception when the file cannot be written.
void WriteDemoConfig(const std::filesystem::path& folder, const std::filesystem::path& dataDir,
                     const std::filesystem::path& indexDir);

}  // namespace make_demo
