// How many threads the plug-ins' own work may run on.
#pragma once

// The cores the process may run on (taskset and cgroups included), or
// AGIF_THREADS when it names a number (at most 64): the host's setting holds
// the plug-ins' threads too. 0 when nothing can tell.
unsigned PluginThreads();
