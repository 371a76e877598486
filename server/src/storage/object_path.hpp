#pragma once
#include <optional>
#include <string>

namespace tb {

// `<campaign id>/<key>` split and checked; nullopt for anything that could leave the bucket folder or that
// no file could be named after (a part longer than a file name may be).
struct ObjectPath {
  std::string campaign;
  std::string key;
  std::string full() const { return campaign + "/" + key; }
};
std::optional<ObjectPath> parse_object_path(const std::string& decoded_path);

}  // namespace tb
