#pragma once
#include "db/database.hpp"

namespace tb {

// Creates the tables on first start; later starts find them and change nothing.
void apply_schema(Database& db);

}  // namespace tb
