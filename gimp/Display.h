// Whether the bridge can show a window: without a display gimp_ui_init would
// end the process, so a call says why instead.
#pragma once

bool HaveDisplay();
