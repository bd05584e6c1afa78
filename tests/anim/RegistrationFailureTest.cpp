// The plug-in's code linked into the test, to make its allocation fail.
#include <gtest/gtest.h>

#include "plugin/MessageBox.h"
#include "plugin/PluginApi.h"
#include "plugin/PluginResources.h"
#include "plugin/Registration.h"
#include "pm/ScriptedFrontEnd.h"

// Declared by hand so that the copy linked into this test is called; its address also tells below
// which module holds the strings.
extern "C" int32_t InitilizePlugin(PluginInfo* info);

TEST(RegistrationFailure, ShowsTheLoadFailureStringAndReturnsMinusOne) {
  PmScriptedInstall({});
  SetDialogDataAllocator([]() -> void* { return nullptr; });
  PluginInfo info{};
  info.hab = 1;
  info.hmodPlugin = PmModuleOfAddress(reinterpret_cast<const void*>(&InitilizePlugin));
  EXPECT_EQ(InitilizePlugin(&info), -1);
  // Reset before the first ASSERT, which would leave the test on failure with the failing
  // allocator still installed for later tests.
  SetDialogDataAllocator(nullptr);
  ASSERT_EQ(PmScriptedMessageBoxes().size(), 1u);
  const char* expected = PmFindString(info.hmodPlugin, kLoadFailureString);
  ASSERT_NE(expected, nullptr);
  EXPECT_EQ(PmScriptedMessageBoxes()[0].text, expected);
  EXPECT_FALSE(PmScriptedMessageBoxes()[0].text.empty());
  EXPECT_EQ(PmScriptedMessageBoxes()[0].style, ULONG{MB_OK | MB_ERROR | MB_MOVEABLE});
}

TEST(RegistrationFailure, LongMessagesAreCutToTheBuffer) {
  PmScriptedInstall({});
  // 1000 characters go in and 255 come out, which with the closing zero makes 256 bytes.
  ShowErrorMessage("%s", std::string(1000, 'x').c_str());
  ASSERT_EQ(PmScriptedMessageBoxes().size(), 1u);
  EXPECT_EQ(PmScriptedMessageBoxes()[0].text, std::string(255, 'x'));
}
