#include "pm/ActionChannel.h"

namespace {

PmActionSink gSink = nullptr;
void* gContext = nullptr;

}  // namespace

PMCXX void PmSetActionSink(PmActionSink sink, void* context) {
  gSink = sink;
  gContext = context;
}

PMCXX void PmReportAction(const PmActionReport* report) {
  if (gSink == nullptr || report == nullptr) return;
  try {
    gSink(gContext, report);
  } catch (...) {
    // A sink that throws counts as none.
  }
}
