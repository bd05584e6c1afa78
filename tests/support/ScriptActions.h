// The scripted user's actions, as the tests write them.
#pragma once

#include <string>

#include "pm/ScriptedFrontEnd.h"

inline PmScriptAction Type(USHORT id, const std::string& text) { return {PM_TYPE, id, text, 0}; }
inline PmScriptAction Check(USHORT id, int on) { return {PM_CHECK, id, "", on}; }
inline PmScriptAction Click(USHORT id) { return {PM_CLICK, id, "", 0}; }
inline PmScriptAction PressOk() { return {PM_CLICK, DID_OK, "", 0}; }
inline PmScriptAction PressCancel() { return {PM_CLICK, DID_CANCEL, "", 0}; }
inline PmScriptAction CloseWindow() { return {PM_CLOSE, 0, "", 0}; }
inline PmScriptAction Enter() { return {PM_ENTER, 0, "", 0}; }  // the default button, by the Enter key
