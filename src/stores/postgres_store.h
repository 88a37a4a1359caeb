#pragma once
// The record store on a PostgreSQL server: one database for the records of a station's instruments
// and PCs, reached through libpq (its password file and service file hold what a URL must not).
#include <memory>

#include "stores/record_store.h"

namespace vrx {

// Connects, with the texts in UTF-8, and sets up the tables when the database has none yet.
Result<std::unique_ptr<RecordStore>> OpenPostgresStore(const StoreUrl& url, const StoreStop* stop = nullptr);

}  // namespace vrx
