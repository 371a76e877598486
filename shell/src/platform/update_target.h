#pragma once
#include "update/manifest.h"

namespace tessarine {

// The running copy's system, architecture and installer kind, as release manifests name them.
UpdateTarget currentUpdateTarget();

}  // namespace tessarine
