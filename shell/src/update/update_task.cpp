#include "update/update_task.h"

namespace tessarine {

void setupHook(AppHandle) {}

}  // namespace tessarine
