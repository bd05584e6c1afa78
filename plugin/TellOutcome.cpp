/*
 * Passes an action's result to the user as a message box and to the host as a PmActionReport, then
 * yields the value that closes the dialog or keeps it open.
 */
#include "plugin/TellOutcome.h"

#include "plugin/MessageBox.h"
#include "pm/ActionChannel.h"

void TellHost(const ActionOutcome& outcome) {
  // The report borrows the outcome's strings, which is enough because the sink runs before
  // PmReportAction returns.
  const PmActionReport report{static_cast<int32_t>(outcome.kind), static_cast<int32_t>(outcome.message),
                              outcome.framesStored, outcome.numFrames, outcome.gifFileName.c_str(),
                              outcome.text.c_str()};
  PmReportAction(&report);
}

int32_t TellFailure(ActionMessage message, const char* text) {
  ShowErrorMessage("%s", text);
  const PmActionReport report{static_cast<int32_t>(OutcomeKind::kRefused), static_cast<int32_t>(message), 0, 0, "",
                              text};
  PmReportAction(&report);
  return 0;
}

// The box comes first, so the host hears of the outcome only after ShowErrorMessage returns.
int32_t TellOutcome(const ActionOutcome& outcome) {
  if (!outcome.text.empty()) ShowErrorMessage("%s", outcome.text.c_str());
  TellHost(outcome);
  return DialogResult(outcome);
}
