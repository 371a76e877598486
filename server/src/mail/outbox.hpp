#pragma once
#include <string>

namespace tb {

// Mail goes to files in an outbox folder, one file a mail, owner-readable only (they hold live links).
void write_mail(const std::string& outbox_dir, const std::string& to, const std::string& subject,
                const std::string& body);

}  // namespace tb
