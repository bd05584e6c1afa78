// The host's channel for how a plug-in's action ended. The message box tells
// the person; this tells the host, with no text to read: a plug-in reports
// each outcome (its kinds and message ids are the plug-ins' own), and a host
// installs a sink for the time of a call.
#pragma once

#include <cstdint>

#include "pm/pm.h"

struct PmActionReport {
  int32_t kind;
  int32_t message;
  int32_t framesStored;
  int32_t numFrames;
  const char* gifFileName;  // valid during the sink's call only
  const char* text;         // the message box's text, "" for none
};

typedef void (*PmActionSink)(void* context, const PmActionReport* report);

// Null removes the sink; reports then go nowhere.
PMCXX void PmSetActionSink(PmActionSink sink, void* context);
PMCXX void PmReportAction(const PmActionReport* report);
