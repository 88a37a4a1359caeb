#pragma once
// What a store must hold after a project was published, checked against what vrxtool itself shows of
// the project: every record once, every value and validity as `project show --json` has them, units
// as the sensors list and the chamber columns have them, exactly the values the tidy CSV of the
// diagnostic view has, and the README's own queries reading the same.
#include <functional>
#include <string>

#include "store_reading.h"

namespace vrx::test {

using Query = std::function<Rows(const std::string& sql)>;

// vrxtool run on the data folder, for its standard output; a failure when it does not end with 0.
std::string vrxtoolOutput(const std::string& dataDir, const std::vector<std::string>& args);

// GTest expectations that the store read by `query` holds project `name` of `dataDir` exactly.
void expectStoreHoldsProject(const Query& query, const std::string& dataDir, const std::string& name);

// Records and readings of the project in the store.
std::size_t storedRecords(const Query& query, const std::string& name);
std::size_t storedReadings(const Query& query, const std::string& name);

}  // namespace vrx::test
