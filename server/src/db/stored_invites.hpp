#pragma once
#include "db/database.hpp"

namespace tb {

// Brings invitation codes written before they were kept in lower case to their stored form, then has the
// database refuse two codes that differ only in case. Changes nothing once done. Runs inside the schema
// step that brings it, in that step's transaction.
void normalize_stored_invites(Database& db);

}  // namespace tb
