// PostgreSQL is not part of this station yet: a postgresql:// database is refused with a clear
// message instead of being taken for a file name.
#include "station/storage.h"

namespace station {

std::unique_ptr<Storage> OpenPostgres(const std::string& uri) {
  throw StorageError("this station keeps its data in SQLite only; PostgreSQL (" +
                     uri.substr(0, uri.find(':')) + "://...) is not supported yet");
}

}  // namespace station
