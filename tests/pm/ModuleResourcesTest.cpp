// Resources found through module handles, and strings loaded from them.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pm/Resources.h"
#include "tests/pm/PmTestDialog.h"

namespace {

// Checks that resources are looked up per module and that string loading respects the caller's
// buffer. A test module is loaded with dlopen, its handle is turned into an HMODULE, and templates
// and strings are fetched through it until dlclose makes the same lookups fail. Unknown handles
// must give null or DID_ERROR. The string cases run against the test program's own table, which
// RegisterTestResources has to register first.
TEST(ModuleResources, DlopenedModuleIsFoundThroughItsHandle) {
  HMODULE own = RegisterTestResources();
  // The module's static Registrar runs during dlopen, so its resources are registered by the time
  // the call returns.
  void* handle = dlopen(PM_TEST_MODULE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
  HMODULE hmod = PmModuleFromDlHandle(handle);
  ASSERT_NE(hmod, NULLHANDLE);
  EXPECT_NE(hmod, own);

  // The function returns the address of the module's own resource table, giving a second route to
  // the handle that must agree with the one from dlopen.
  auto address = reinterpret_cast<const void* (*)()>(dlsym(handle, "TestModuleAddress"));
  ASSERT_NE(address, nullptr);
  EXPECT_EQ(PmModuleOfAddress(address()), hmod);

  const PmDialogTemplate* dlg = PmFindDialogTemplate(hmod, 7);
  ASSERT_NE(dlg, nullptr);
  EXPECT_STREQ(dlg->title, "Module dialog");
  EXPECT_STREQ(PmFindString(hmod, 1), "string one of the module");
  // Each module sees only its own resources.
  EXPECT_EQ(PmFindDialogTemplate(own, 7), nullptr);
  EXPECT_EQ(PmFindDialogTemplate(hmod, kTestDialog), nullptr);

  PmScriptedInstall({});
  EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, nullptr, hmod, 7, nullptr), ULONG{DID_CANCEL});
  ASSERT_EQ(PmScriptedDialogs().size(), 1u);
  EXPECT_EQ(PmScriptedDialogs()[0].finalView.title, "Module dialog");

  // Once the module is gone its table is gone too; nothing may still point into it.
  ASSERT_EQ(dlclose(handle), 0);
  // These lookups succeeded above with the same handle; now that it is stale they must come back
  // null.
  EXPECT_EQ(PmFindDialogTemplate(hmod, 7), nullptr);
  EXPECT_EQ(PmFindString(hmod, 1), nullptr);
}

TEST(ModuleResources, BadHandlesFindNothing) {
  EXPECT_EQ(PmModuleFromDlHandle(nullptr), NULLHANDLE);
  EXPECT_EQ(PmFindDialogTemplate(0x12345, kTestDialog), nullptr);
  EXPECT_EQ(PmFindString(0x12345, 1), nullptr);
  EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, nullptr, 0x12345, kTestDialog, nullptr), ULONG{DID_ERROR});
}

// The returned length leaves out the terminator. "Hello, world" has 12 characters, so cchMax 13
// just fits it, 12 cuts it to the 11 of "Hello, worl", and 1 leaves room for the terminator alone.
TEST(LoadString, CopiesAtMostOneLessThanTheBufferAndEndsIt) {
  HMODULE own = RegisterTestResources();
  struct Case {
    HMODULE hmod;
    ULONG id;
    LONG cchMax;
    LONG length;
    const char* text;
  } cases[] = {
      {own, 1, 260, 12, "Hello, world"},
      {own, 1, 13, 12, "Hello, world"},
      {own, 1, 12, 11, "Hello, worl"},
      {own, 1, 2, 1, "H"},
      {own, 1, 1, 0, ""},
      {own, 2, 260, 0, ""},          // present but empty
      {own, 3, 260, 0, ""},          // missing
      {0x12345, 1, 260, 0, ""},      // no such module
      {NULLHANDLE, 1, 260, 12, "Hello, world"},  // the program's own
  };
  for (const Case& c : cases) {
    // Larger than the greatest cchMax of 260, so buffer[c.cchMax] is a valid element in each case.
    char buffer[300];
    memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(WinLoadString(0, c.hmod, c.id, c.cchMax, buffer), c.length) << c.id << " " << c.cchMax;
    EXPECT_STREQ(buffer, c.text);
    // Nothing is written beyond cchMax.
    EXPECT_EQ(buffer[c.cchMax], 'x');
  }
  char untouched = 'x';
  // With cchMax 0 there is no room even for the terminator, so nothing may be written.
  EXPECT_EQ(WinLoadString(0, own, 1, 0, &untouched), 0);
  EXPECT_EQ(untouched, 'x');
}

}  // namespace
