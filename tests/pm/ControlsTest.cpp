// Controls as the user sees them: text limits, boxes, radio groups, spin buttons.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/pm/PmTestDialog.h"

namespace {

// The helpers are static so that the test steps, lambdas without captures, can call them with
// nothing but the dialog's handle.
class Controls : public ::testing::Test {
 protected:
  void SetUp() override { RegisterTestResources(); }

  static std::string Text(HWND hwnd, USHORT id) {
    // Larger than the texts used here; a longer one would come back cut to 599 characters.
    char buffer[600];
    WinQueryWindowText(WinWindowFromID(hwnd, id), sizeof buffer, buffer);
    return buffer;
  }
  static int Checked(HWND hwnd, USHORT id) {
    return static_cast<int>(LONGFROMMR(WinSendDlgItemMsg(hwnd, id, BM_QUERYCHECK, MPVOID, MPVOID)));
  }
};

TEST_F(Controls, TextLimitStopsTypingButNotTheProgram) {
  RunTestDialog({[](HWND hwnd) {
    // The limit of 5 holds for typing only: eight typed letters leave "abcde", while
    // WinSetWindowText below puts in all 16 characters.
    WinSendDlgItemMsg(hwnd, kEntry, EM_SETTEXTLIMIT, MPFROMSHORT(5), MPVOID);
    EXPECT_TRUE(PmUserTypeText(hwnd, kEntry, "abcdefgh"));
    EXPECT_EQ(Text(hwnd, kEntry), "abcde");
    EXPECT_TRUE(PmUserTypeText(hwnd, kEntry, "xy"));  // typing replaces the text
    EXPECT_EQ(Text(hwnd, kEntry), "xy");
    WinSetWindowText(WinWindowFromID(hwnd, kEntry), "longer than five");
    EXPECT_EQ(Text(hwnd, kEntry), "longer than five");

    WinSendDlgItemMsg(hwnd, kMle, EM_SETTEXTLIMIT, MPFROMSHORT(4), MPVOID);
    PmUserTypeText(hwnd, kMle, "line\nline");
    EXPECT_EQ(Text(hwnd, kMle), "line");

    WinSendDlgItemMsg(hwnd, kSpin, SPBM_SETTEXTLIMIT, MPFROMSHORT(3), MPVOID);
    PmUserTypeText(hwnd, kSpin, "1500");
    EXPECT_EQ(Text(hwnd, kSpin), "150");

    // A label takes no typing and no control has the id 999; both are reported by the return
    // value.
    EXPECT_FALSE(PmUserTypeText(hwnd, kLabel, "no"));
    EXPECT_FALSE(PmUserTypeText(hwnd, 999, "no"));
  }});
}

TEST_F(Controls, QueryWindowTextCopiesAtMostOneLessThanTheBuffer) {
  RunTestDialog({[](HWND hwnd) {
    HWND label = WinWindowFromID(hwnd, kLabel);
    struct Case {
      LONG size;
      LONG length;
      const char* text;
    } cases[] = {{6, 5, "Hello"}, {100, 5, "Hello"}, {5, 4, "Hell"}, {3, 2, "He"}, {1, 0, ""}};
    for (const Case& c : cases) {
      char buffer[120];
      // The filler makes each written byte visible, so a write past the given size is caught by
      // the check of buffer[c.size]. The largest size, 100, keeps that index within the 120 bytes.
      memset(buffer, 'x', sizeof buffer);
      EXPECT_EQ(WinQueryWindowText(label, c.size, buffer), c.length) << c.size;
      EXPECT_STREQ(buffer, c.text);
      EXPECT_EQ(buffer[c.size], 'x');
    }
    char buffer[8] = "xxxxxxx";
    // With size 0 there is no room even for the terminating zero, so the buffer stays as it was.
    // With size 1 just the zero is written.
    EXPECT_EQ(WinQueryWindowText(label, 0, buffer), 0);
    EXPECT_EQ(buffer[0], 'x');
    // A handle that belongs to no window gives length 0 and still ends the buffer, which held
    // filler until now.
    EXPECT_EQ(WinQueryWindowText(0x999999, sizeof buffer, buffer), 0);
    EXPECT_STREQ(buffer, "");
  }});
}

TEST_F(Controls, AutomaticCheckBoxTogglesAndTheProgramSetsTheLow16Bits) {
  RunTestDialog({[](HWND hwnd) {
    EXPECT_EQ(Checked(hwnd, kAutoCheck), 0);
    PmUserClick(hwnd, kAutoCheck);
    EXPECT_EQ(Checked(hwnd, kAutoCheck), 1);
    PmUserClick(hwnd, kAutoCheck);
    EXPECT_EQ(Checked(hwnd, kAutoCheck), 0);
    // Asking for the ticked state twice leaves it ticked, unlike two clicks, which cancel out.
    EXPECT_TRUE(PmUserSetCheck(hwnd, kAutoCheck, 1));
    EXPECT_TRUE(PmUserSetCheck(hwnd, kAutoCheck, 1));
    EXPECT_EQ(Checked(hwnd, kAutoCheck), 1);
    // A plain check box leaves its state to the program.
    PmUserClick(hwnd, kPlainCheck);
    EXPECT_EQ(Checked(hwnd, kPlainCheck), 0);

    // The box is ticked at this point, so reading 0 afterwards shows a real change: the low 16
    // bits of 0x10000 are zero, and those of 0x10001 are 1.
    WinSendDlgItemMsg(hwnd, kAutoCheck, BM_SETCHECK, MPFROMLONG(0x10000), MPVOID);
    EXPECT_EQ(Checked(hwnd, kAutoCheck), 0);
    WinSendDlgItemMsg(hwnd, kAutoCheck, BM_SETCHECK, MPFROMLONG(0x10001), MPVOID);
    EXPECT_EQ(Checked(hwnd, kAutoCheck), 1);
  }});
}

TEST_F(Controls, PickingARadioButtonClearsOnlyItsOwnGroup) {
  RunTestDialog({[](HWND hwnd) {
    // The program sets two buttons of group A, so the click on the third has more than one to
    // clear. B1 is set to show that the other group is left alone.
    WinSendDlgItemMsg(hwnd, kRadioA1, BM_SETCHECK, MPFROMSHORT(1), MPVOID);
    WinSendDlgItemMsg(hwnd, kRadioA2, BM_SETCHECK, MPFROMSHORT(1), MPVOID);
    WinSendDlgItemMsg(hwnd, kRadioB1, BM_SETCHECK, MPFROMSHORT(1), MPVOID);
    PmUserClick(hwnd, kRadioA3);
    EXPECT_EQ(Checked(hwnd, kRadioA1), 0);
    EXPECT_EQ(Checked(hwnd, kRadioA2), 0);
    EXPECT_EQ(Checked(hwnd, kRadioA3), 1);
    EXPECT_EQ(Checked(hwnd, kRadioB1), 1);
    EXPECT_TRUE(PmUserSetCheck(hwnd, kRadioB2, 1));
    EXPECT_EQ(Checked(hwnd, kRadioB1), 0);
    EXPECT_EQ(Checked(hwnd, kRadioA3), 1);
    // The user cannot clear a radio button but by picking another.
    EXPECT_FALSE(PmUserSetCheck(hwnd, kRadioB2, 0));
    EXPECT_EQ(Checked(hwnd, kRadioB2), 1);
  }});
}

// Limits 2..99, value 3: what SPBM_QUERYVALUE with SPBQ_ALWAYSUPDATE makes of a typed text.
TEST_F(Controls, SpinButtonTakesOverItsTextWithinItsLimits) {
  // The value is corrected even when the text is refused, so both are listed: 150 gives 99 but
  // FALSE. Unlike the number entry fields of dialog 100, "12abc" is not read as 12 here; the last
  // value 3 stays.
  struct Case {
    const char* typed;
    LONG value;
    BOOL valid;
  } cases[] = {
      {"50", 50, TRUE},  {" 7 ", 7, TRUE}, {"+9", 9, TRUE},      {"99", 99, TRUE},
      {"150", 99, FALSE}, {"1", 2, FALSE}, {"-5", 2, FALSE},     {"99999999999", 99, FALSE},
      {"", 3, FALSE},     {"abc", 3, FALSE}, {"12abc", 3, FALSE}, {"-", 3, FALSE},
  };
  for (const Case& c : cases) {
    RunTestDialog({[&](HWND hwnd) {
      // The upper limit is the first parameter and the lower one the second.
      WinSendDlgItemMsg(hwnd, kSpin, SPBM_SETLIMITS, MPFROMLONG(99), MPFROMLONG(2));
      WinSendDlgItemMsg(hwnd, kSpin, SPBM_SETCURRENTVALUE, MPFROMLONG(3), MPVOID);
      PmUserTypeText(hwnd, kSpin, c.typed);
      // Starts outside the limits, so a query that stores nothing can't pass for a result.
      LONG value = -1;
      MRESULT valid = WinSendDlgItemMsg(hwnd, kSpin, SPBM_QUERYVALUE, MPFROMP(&value),
                                        MPFROM2SHORT(0, SPBQ_ALWAYSUPDATE));
      EXPECT_EQ(value, c.value) << '"' << c.typed << '"';
      EXPECT_EQ(LONGFROMMR(valid), c.valid) << '"' << c.typed << '"';
      EXPECT_EQ(Text(hwnd, kSpin), std::to_string(c.value));  // the text shows what was taken
    }});
  }
}

TEST_F(Controls, SpinButtonValueAndArrowsStayWithinTheLimits) {
  RunTestDialog({[](HWND hwnd) {
    // Queries with SPBQ_DONOTUPDATE, so that looking at the value doesn't take over the text and
    // disturb the next step.
    auto value = [&] {
      LONG v = 0;
      WinSendDlgItemMsg(hwnd, kSpin, SPBM_QUERYVALUE, MPFROMP(&v), MPFROM2SHORT(0, SPBQ_DONOTUPDATE));
      return v;
    };
    WinSendDlgItemMsg(hwnd, kSpin, SPBM_SETLIMITS, MPFROMLONG(99), MPFROMLONG(2));
    EXPECT_EQ(value(), 2);  // the old value 0 is pulled into the new range
    WinSendDlgItemMsg(hwnd, kSpin, SPBM_SETCURRENTVALUE, MPFROMLONG(500), MPVOID);
    EXPECT_EQ(value(), 99);
    PmUserSpin(hwnd, kSpin, 1);
    EXPECT_EQ(value(), 99);
    WinSendDlgItemMsg(hwnd, kSpin, SPBM_SETCURRENTVALUE, MPFROMLONG(3), MPVOID);
    // Steps add to the current value, 3 + 5 = 8, and stop at a limit: 8 - 100 ends at 2.
    PmUserSpin(hwnd, kSpin, 5);
    EXPECT_EQ(value(), 8);
    PmUserSpin(hwnd, kSpin, -100);
    EXPECT_EQ(value(), 2);
    // The arrows start from a valid typed value.
    PmUserTypeText(hwnd, kSpin, "40");
    // The typed 40 was not queried first; the step itself takes it over and gives 41, not 3.
    PmUserSpin(hwnd, kSpin, 1);
    EXPECT_EQ(value(), 41);
    EXPECT_EQ(Text(hwnd, kSpin), "41");
    // Limits the wrong way round are refused.
    EXPECT_EQ(LONGFROMMR(WinSendDlgItemMsg(hwnd, kSpin, SPBM_SETLIMITS, MPFROMLONG(1), MPFROMLONG(5))), FALSE);
    // An entry field has no arrows, so the step is refused.
    EXPECT_FALSE(PmUserSpin(hwnd, kEntry, 1));
  }});
}

}  // namespace
