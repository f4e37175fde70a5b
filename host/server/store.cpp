/*
 * Picks the store by the address's prefix; rfind from position 0 matches at the start alone.
 */
#include "host/server/store.h"

namespace host::server {

std::unique_ptr<Store> open_store(const std::string& address) {
    if (address.rfind("postgresql://", 0) == 0 || address.rfind("postgres://", 0) == 0) {
        return open_postgres_store(address);
    }
    return open_sqlite_store(address);
}

}  // namespace host::server
