// Counts the heap allocations made on the calling thread while counting is switched on.
#pragma once

namespace scenetest {

void StartCountingAllocations();
// The allocations counted since the start.
long StopCountingAllocations();

}  // namespace scenetest
