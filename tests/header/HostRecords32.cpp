// Compiled with -m32 only: the static_asserts in the header check that every
// host record field sits at the offset the host expects.
#include "plugin/PluginApi.h"

static_assert(sizeof(void*) == 4, "this check is meant for a 32-bit build");
