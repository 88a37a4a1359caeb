#include "stores/record_store.h"

#include "stores/postgres_store.h"
#include "stores/sqlite_store.h"

namespace vrx {

Result<std::unique_ptr<RecordStore>> OpenStore(const StoreUrl& url) {
    return url.kind == StoreKind::Sqlite ? OpenSqliteStore(url) : OpenPostgresStore(url);
}

}  // namespace vrx
