// Runs a plug-in's dialog template through the plug-in's own dialog
// procedure, with a scripted user.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "plugin/PluginApi.h"
#include "plugin/PluginResources.h"
#include "pm/ScriptedFrontEnd.h"
#include "tests/support/ScriptActions.h"

// The state file and palette folder live in the current directory: each test
// gets a fresh one.
class InFreshDir : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/agif-fields-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    PmRegisterModuleResources(PluginResources());
    hmod_ = PmModuleOfAddress(PluginResources());
  }
  void TearDown() override {
    PmSetFrontEnd(nullptr);
    std::filesystem::current_path(old_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::filesystem::path dir_, old_;
  HMODULE hmod_ = NULLHANDLE;
};

// Texts the test procedure puts into fields after filling them, as the program
// would (not held to the text limits): a way to reach texts no user could type.
inline std::vector<std::pair<USHORT, std::string>>& PresetTexts() {
  static std::vector<std::pair<USHORT, std::string>> texts;
  return texts;
}

inline void ApplyPresetTexts(HWND hwnd) {
  for (const auto& [id, text] : PresetTexts()) WinSetWindowText(WinWindowFromID(hwnd, id), text.c_str());
}

inline const PmControlView& Control(const PmDialogView& view, USHORT id) {
  for (const PmControlView& c : view.controls)
    if (c.id == id) return c;
  ADD_FAILURE() << "no control " << id;
  static PmControlView none{};
  return none;
}

