// Registration of the loaded plug-ins and the entries a fresh one offers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "anim/StateFile.h"
#include "tests/anim/TempDir.h"
#include "tests/support/PluginHarness.h"

namespace {

class RegistrationTest : public InTempDir {};

// Indexes the controls of a view by id. The pointers lead into view.controls, so the map is good
// only as long as that view lives. Controls with id 65535 are left out, and of two with the same
// id the later one wins. Looking up an id that is absent with [] yields a null pointer, which the
// tests would then dereference.
std::map<USHORT, const PmControlView*> ControlsById(const PmDialogView& view) {
  std::map<USHORT, const PmControlView*> byId;
  for (const auto& c : view.controls)
    if (c.id != 65535) byId[c.id] = &c;
  return byId;
}

}  // namespace

TEST_F(RegistrationTest, EachPluginNamesItsEntryAndMenuText) {
  struct Case {
    const char* file;
    const char* menu;
  } cases[] = {{"agstill.so", "KV+T AGIF-1 Add Still..."}, {"agmotion.so", "KV+T AGIF-2 Add Motion..."}};
  for (const Case& c : cases) {
    TestPlugin p = LoadTestPlugin(c.file);
    // A failed registration ends the test here, before its info fields are read.
    ASSERT_EQ(p.registered, 0) << c.file;
    EXPECT_STREQ(p.info.entryName, "PluginEntryPoint");
    EXPECT_STREQ(p.info.menuText, c.menu);
    EXPECT_STREQ(p.info.operationText, "No operation");
    EXPECT_EQ(p.info.optionByte, 0);
    EXPECT_NE(p.info.pluginData, nullptr);
    EXPECT_NE(p.entry, nullptr);
  }
}

TEST_F(RegistrationTest, AddStillRemovesAnOldAnimationAndAddMotionKeepsIt) {
  // Three bytes are no valid state file, but only the file's existence counts here.
  WriteFile(kStateFileName, {1, 2, 3});
  LoadTestPlugin("agmotion.so");
  EXPECT_TRUE(std::filesystem::exists(kStateFileName));
  LoadTestPlugin("agstill.so");
  EXPECT_FALSE(std::filesystem::exists(kStateFileName));
  // Add Motion right after: no animation.
  TestPlugin motion = LoadTestPlugin("agmotion.so");
  RunResult r = RunPlugin(motion, TestImage(4, 4), {});
  // Asserted, not expected, because the next line indexes the list.
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(r.messages[0], "You have not defined the GIF image;\nUse \"KV+T AGIF-1 Add Still...\" first.");
}

TEST_F(RegistrationTest, FreshPluginsOfferTheirInitialEntries) {
  TestPlugin still = LoadTestPlugin("agstill.so");
  RunPlugin(still, TestImage(4, 4), {});  // the user closes the dialog at once
  ASSERT_EQ(PmScriptedDialogs().size(), 1u);
  auto s = ControlsById(PmScriptedDialogs()[0].finalView);
  EXPECT_EQ(s[855]->text, "");
  EXPECT_EQ(s[862]->spinValue, 3);
  EXPECT_EQ(s[863]->checked, 1);
  EXPECT_EQ(s[858]->checked, 1);
  EXPECT_EQ(s[112]->checked, 0);
  EXPECT_EQ(s[104]->text, "1000");
  EXPECT_EQ(s[857]->text, "-1");
  for (USHORT id : {108, 110, 106, 113, 114, 859, 101}) EXPECT_EQ(s[id]->text, "") << id;

  // Add Motion needs an animation to open its dialog.
  RunPlugin(still, TestImage(4, 4), {Type(855, "a.gif"), PressOk()});
  // Without this file Add Motion would show only its message, and there would be no dialog to
  // inspect below.
  ASSERT_TRUE(std::filesystem::exists(kStateFileName));
  TestPlugin motion = LoadTestPlugin("agmotion.so");
  RunPlugin(motion, TestImage(4, 4), {});
  // Still one dialog after three runs: the list holds those of the latest run only.
  ASSERT_EQ(PmScriptedDialogs().size(), 1u);
  auto m = ControlsById(PmScriptedDialogs()[0].finalView);
  EXPECT_EQ(m[206]->checked, 1);
  EXPECT_EQ(m[203]->checked, 0);
  EXPECT_EQ(m[214]->checked, 1);
  for (USHORT id : {215, 212, 213}) EXPECT_EQ(m[id]->checked, 0) << id;
  EXPECT_EQ(m[209]->text, "1000");
  EXPECT_EQ(m[211]->text, "");
  EXPECT_EQ(m[205]->text, "");
  // One frame is stored and the still dialog offered 3 as its spin value, so the frame to add is 2
  // of 3.
  EXPECT_EQ(m[202]->text, "2/3");
}
