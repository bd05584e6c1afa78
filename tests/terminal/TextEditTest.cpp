// Editing keys in fields, scrolling, mnemonic texts and message wrapping.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pm/terminal/Mnemonic.h"
#include "pm/terminal/TextEdit.h"
#include "pm/terminal/TextWrap.h"

namespace {

// A typed character: the key's second member carries it.
TermKey Ch(char c) { return TermKey{TERM_KEY_CHAR, c}; }
// A key that types nothing, so its second member is 0.
TermKey K(TermKeyKind kind) { return TermKey{kind, 0}; }

// One row of the table below: the field as it stands before the first key, the keys in the order
// they are pressed, and the text and cursor after the last one. Rows are filled by position, so a
// member added or moved here shifts the values in every row.
struct EditCase {
  const char* name;
  std::string text;
  // An offset into the whole text with new lines counted, not a column: in "ab\ncd" offset 4 is
  // the second place on the second line.
  size_t cursor;
  bool selected;
  // The longest text allowed, new lines included. 0 lets nothing in and -1 means no limit.
  int limit;
  bool multiLine;
  std::vector<TermKey> keys;
  std::string wantText;
  size_t wantCursor;
};

TEST(TextEdit, KeysChangeTheTextAsAFieldDoes) {
  // The row for the down key, traced: offset 3 is column 3, but "ef" has only two characters, so
  // the cursor lands at its end, offset 7. Typing '1' makes the column 3 again, and the next down
  // goes to offset 9 + 3 = 12, where '2' goes in before the 'j' and leaves the cursor at 13.
  const EditCase cases[] = {
      {"typing replaces a selected text", "1000", 4, true, 7, false, {Ch('5'), Ch('0')}, "50", 2},
      {"a character goes in at the cursor", "abc", 1, false, 10, false, {Ch('X')}, "aXbc", 2},
      {"the limit stops typing", "1234567", 7, false, 7, false, {Ch('8')}, "1234567", 7},
      {"a selection counts as gone for the limit", "1234567", 7, true, 7, false, {Ch('8')}, "8", 1},
      {"a limit of 0 takes nothing", "", 0, false, 0, false, {Ch('a')}, "", 0},
      {"no limit", "", 0, false, -1, false, {Ch('a'), Ch('b')}, "ab", 2},
      {"backspace at the start does nothing", "ab", 0, false, 10, false, {K(TERM_KEY_BACKSPACE)}, "ab", 0},
      {"backspace removes before the cursor", "abc", 2, false, 10, false, {K(TERM_KEY_BACKSPACE)}, "ac", 1},
      {"delete removes under the cursor", "abc", 1, false, 10, false, {K(TERM_KEY_DELETE)}, "ac", 1},
      {"delete at the end does nothing", "abc", 3, false, 10, false, {K(TERM_KEY_DELETE)}, "abc", 3},
      {"backspace clears a selection", "1000", 4, true, 7, false, {K(TERM_KEY_BACKSPACE)}, "", 0},
      {"left ends the selection at the start", "abc", 3, true, 10, false, {K(TERM_KEY_LEFT), Ch('x')}, "xabc", 1},
      {"right ends the selection at the end", "abc", 3, true, 10, false, {K(TERM_KEY_RIGHT), Ch('x')}, "abcx", 4},
      {"home and end", "abc", 1, false, 10, false, {K(TERM_KEY_HOME), Ch('<'), K(TERM_KEY_END), Ch('>')}, "<abc>", 5},
      {"the cursor stops at both ends",
       "ab",
       0,
       false,
       10,
       false,
       {K(TERM_KEY_LEFT), K(TERM_KEY_RIGHT), K(TERM_KEY_RIGHT), K(TERM_KEY_RIGHT), Ch('!')},
       "ab!",
       3},
      {"a cursor past a shorter text is brought back", "ab", 9, false, 10, false, {Ch('c')}, "abc", 3},
      {"enter does not go into a one-line field", "ab", 2, false, 10, false, {K(TERM_KEY_ENTER)}, "ab", 2},
      {"enter starts a new line in a multi-line field", "ab", 1, false, 10, true, {K(TERM_KEY_ENTER)}, "a\nb", 2},
      {"down keeps the column or goes to the line's end",
       "abcd\nef\nghij",
       3,
       false,
       99,
       true,
       {K(TERM_KEY_DOWN), Ch('1'), K(TERM_KEY_DOWN), Ch('2')},
       "abcd\nef1\nghi2j",
       13},
      {"up from the first line stays", "ab\ncd", 1, false, 99, true, {K(TERM_KEY_UP), Ch('x')}, "axb\ncd", 2},
      {"down from the last line stays", "ab\ncd", 4, false, 99, true, {K(TERM_KEY_DOWN), Ch('x')}, "ab\ncxd", 5},
      {"home and end keep to the line",
       "ab\ncd\nef",
       4,
       false,
       99,
       true,
       {K(TERM_KEY_HOME), Ch('['), K(TERM_KEY_END), Ch(']')},
       "ab\n[cd]\nef",
       7},
      {"the limit counts new lines", "abc", 3, false, 4, true, {K(TERM_KEY_ENTER), K(TERM_KEY_ENTER)}, "abc\n", 4},
  };
  for (const EditCase& c : cases) {
    std::string text = c.text;
    TermEdit edit;
    edit.cursor = c.cursor;
    edit.allSelected = c.selected;
    // One TermEdit goes through all keys of a row, so each key starts from the cursor and
    // selection the key before left. That is how the left and right rows show that the selection
    // has ended: the 'x' typed next is inserted and does not replace the text.
    for (const TermKey& key : c.keys) TermEditKey(text, c.limit, c.multiLine, key, edit);
    EXPECT_EQ(text, c.wantText) << c.name;
    EXPECT_EQ(edit.cursor, c.wantCursor) << c.name;
  }
}

// The calls build on each other: '3' makes the text "123", left moves the cursor to 2, and the
// keys after that must leave the text alone.
TEST(TextEdit, WhatAKeyDidIsTold) {
  std::string text = "12";
  TermEdit edit;
  edit.cursor = 2;
  EXPECT_EQ(TermEditKey(text, 7, false, Ch('3'), edit), TERM_EDIT_CHANGED);
  EXPECT_EQ(TermEditKey(text, 7, false, K(TERM_KEY_LEFT), edit), TERM_EDIT_MOVED);
  EXPECT_EQ(TermEditKey(text, 7, false, K(TERM_KEY_TAB), edit), TERM_EDIT_IGNORED);
  EXPECT_EQ(TermEditKey(text, 7, false, K(TERM_KEY_UP), edit), TERM_EDIT_IGNORED);  // a spin button's arrows
  // The limit is now 3 and the text already has three characters. A character turned away by the
  // limit is told as ignored, not as changed.
  EXPECT_EQ(TermEditKey(text, 3, false, Ch('4'), edit), TERM_EDIT_IGNORED);
  EXPECT_EQ(text, "123");
}

// The same TermEdit is entered three times, so a call must also undo what the one before set: the
// empty text has nothing to select, and the multi-line text starts at offset 0 with no selection.
TEST(TextEdit, EnteringAFieldSelectsAOneLineText) {
  TermEdit edit;
  TermEditEnter(edit, "1000", false);
  EXPECT_TRUE(edit.allSelected);
  EXPECT_EQ(edit.cursor, 4u);
  TermEditEnter(edit, "", false);
  EXPECT_FALSE(edit.allSelected);
  TermEditEnter(edit, "one\ntwo", true);
  EXPECT_FALSE(edit.allSelected);
  EXPECT_EQ(edit.cursor, 0u);
}

// One row: the scroll position before the call and the one wanted after it, for a field of cols x
// rows cells.
struct ScrollCase {
  const char* name;
  std::string text;
  size_t cursor;
  bool multiLine;
  int cols, rows;
  int scrollCol, scrollLine;  // before
  int wantCol, wantLine;
};

TEST(TextEdit, ScrollingKeepsTheCursorInSight) {
  const ScrollCase cases[] = {
      {"the end of a long text", "0123456789", 10, false, 5, 1, 0, 0, 6, 0},
      {"back to the start", "0123456789", 0, false, 5, 1, 6, 0, 0, 0},
      {"a text that fits is not scrolled", "0123", 2, false, 5, 1, 3, 0, 0, 0},
      {"a cursor in sight moves nothing", "0123456789", 7, false, 5, 1, 4, 0, 4, 0},
      {"a lower line", "a\nb\nc\nd\ne\nf", 10, true, 5, 3, 0, 0, 0, 3},
      {"back up", "a\nb\nc\nd\ne\nf", 2, true, 5, 3, 0, 3, 0, 1},
      {"a long line in a multi-line field", "short\n0123456789", 16, true, 4, 2, 0, 0, 7, 0},
  };
  for (const ScrollCase& c : cases) {
    TermEdit edit;
    edit.cursor = c.cursor;
    edit.scrollCol = c.scrollCol;
    edit.scrollLine = c.scrollLine;
    TermEditScroll(c.text, c.multiLine, c.cols, c.rows, edit);
    EXPECT_EQ(edit.scrollCol, c.wantCol) << c.name;
    EXPECT_EQ(edit.scrollLine, c.wantLine) << c.name;
  }
}

struct MnemonicCase {
  const char* raw;
  const char* text;
  // The place of the marked letter in the text without tildes, or -1 when no letter is marked.
  int mnemonic;
  // In lower case whatever the label has, or 0 when there is none.
  char letter;
};

TEST(Mnemonic, TheTildeMarksTheLetter) {
  // In "Restore ~background" the eight characters before the tilde give index 8. With two tildes
  // both are dropped but the first one decides; a tilde at the end is dropped and marks nothing.
  const MnemonicCase cases[] = {
      {"C~reate", "Create", 1, 'r'},
      {"~Add", "Add", 0, 'a'},
      {"Restore ~background", "Restore background", 8, 'b'},
      {"Plain", "Plain", -1, 0},
      {"Trailing~", "Trailing", -1, 0},
      {"", "", -1, 0},
      {"~A and ~B", "A and B", 0, 'a'},
  };
  for (const MnemonicCase& c : cases) {
    TermLabel label = TermSplitMnemonic(c.raw);
    EXPECT_EQ(label.text, c.text) << c.raw;
    EXPECT_EQ(label.mnemonic, c.mnemonic) << c.raw;
    EXPECT_EQ(TermMnemonicLetter(c.raw), c.letter) << c.raw;
  }
}

struct WrapCase {
  const char* text;
  int width;
  std::vector<std::string> lines;
};

TEST(TextWrap, LinesBreakAtNewLinesAndBetweenWords) {
  // "one two" is exactly 7 characters and fits a width of 7; at 8 the blank after it would fit too
  // but is left out. A word longer than the width is cut, ten letters at width 4 into 4, 4 and 2.
  // An empty text still gives one line, and a new line at the end opens an empty last one.
  const WrapCase cases[] = {
      {"Delay value is invalid;\nEnter 0..655350.", 40, {"Delay value is invalid;", "Enter 0..655350."}},
      {"one two three", 7, {"one two", "three"}},
      {"one two three", 8, {"one two", "three"}},
      {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
      {"", 10, {""}},
      {"a\n\nb", 10, {"a", "", "b"}},
      {"ends with a break\n", 40, {"ends with a break", ""}},
  };
  for (const WrapCase& c : cases) EXPECT_EQ(TermWrapText(c.text, c.width), c.lines) << c.text;
}

}  // namespace
