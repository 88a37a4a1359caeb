#pragma once
// The record store in an SQLite file: one file on this PC, read by anything that reads SQLite.
#include <memory>

#include "stores/record_store.h"

namespace vrx {

// Opens the file (created when missing, its folder must exist) and sets up the tables. Refuses a file
// this user may not write, a file that is no SQLite database, and one that another program keeps
// locked for longer than a few seconds.
Result<std::unique_ptr<RecordStore>> OpenSqliteStore(const StoreUrl& url, const StoreStop* stop = nullptr);

}  // namespace vrx
