#pragma once
// The processors this program may run on.

namespace Orvix {

// Processors the calling thread may run on (its affinity: `taskset`, a container's
// processor set), at least 1; the machine's count when the affinity cannot be read.
int UsableProcessors();

}  // namespace Orvix
