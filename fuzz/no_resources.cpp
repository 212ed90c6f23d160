// The fuzz target opens no dialog, so it carries no compiled resources.
#include "platform/host/resources.h"

namespace host {
extern const unsigned char kResourceData[] = {0};
extern const size_t kResourceSize = 0;
}  // namespace host
