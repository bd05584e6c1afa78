// A message box drawn over whatever the screen shows: its title, its text line
// by line, and one OK button. Enter, Esc, Space or Alt+O closes it.
#pragma once

#include <functional>
#include <string>

// The title a box shows when the program gives none.
constexpr const char* kTermDefaultMessageTitle = "Error";

// Shows the box until the user closes it; `drawBelow` repaints what lies
// under it (after a change of the terminal's size, say).
void TermRunMessageBox(const std::string& text, const std::string& title, const std::function<void()>& drawBelow);
