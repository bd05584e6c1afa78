// How the dialog tells what its action came to: the message box for the
// person, the action channel for the host.
#pragma once

#include <cstdint>

#include "anim/Outcome.h"

// Shows the outcome's message (if any), reports it to the host, and returns
// what the dialog's OK handling expects: 1 closes the dialog, 0 keeps it open.
int32_t TellOutcome(const ActionOutcome& outcome);

// The report alone, for an outcome whose message is shown otherwise.
void TellHost(const ActionOutcome& outcome);

// A refusal for what went wrong inside the action, told without allocating
// (memory may have run out). Returns 0.
int32_t TellFailure(ActionMessage message, const char* text);
