// The two actions that run when the dialog's OK button is pressed. Each returns
// 1 when it is done (the dialog closes) and 0 when it refused (the dialog stays
// open; the user has been told why).
#pragma once

#include <cstdint>

#include "plugin/PluginApi.h"

int32_t ApplyAGIF1(EffectRequest* request);  // Add Still
int32_t ApplyAGIF2(EffectRequest* request);  // Add Motion
