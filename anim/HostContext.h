// The part of the host's request that the colour work of a cell uses.
#pragma once

#include "frame/CellColors.h"
#include "plugin/PluginApi.h"

inline HostContext HostContextOf(const EffectRequest& request) {
  HostContext host;
  for (int i = 0; i < 3; ++i) host.transparentColor[i] = request.transparentColor[i];
  host.ReportProgress = request.ReportProgress;
  host.progressContext = request.progressContext;
  return host;
}
