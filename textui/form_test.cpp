/*
 * Exercises text forms by scripted keys: a test builds a table of FormField records that point at
 * its own local variables, queues key codes, runs the form and then checks the variables, the
 * screen cells, the tones and the callback counters. Table tests go through run(), while the
 * pop-up tests fill the key script themselves and a few tests call the drawing, link and
 * conversion functions directly. The form code works on the global ui_state, and the callbacks
 * write to file-level counters, so the fixture resets both around each test. A hook in on_read
 * must be set before the form starts, because it samples the state at every key read.
 */
#include "textui/form.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/support/form_test_script.h"
#include "tests/support/test_backends.h"
#include "tests/support/test_support.h"
#include "textui/application.h"
#include "textui/keyboard.h"
#include "textui/screen.h"
#include "textui/ui_state.h"

namespace textui {
namespace {

namespace tt = test_support;

using Keys = std::vector<std::uint16_t>;

// One key code is added per character, so "12" becomes two key presses. The overload below takes a
// ready key code, which lets keys() mix both kinds in one call.
void add_keys(Keys& keys, const char* text) {
  for (; *text != '\0'; ++text) keys.push_back(char_key_code(*text));
}
void add_keys(Keys& keys, std::uint16_t key) { keys.push_back(key); }

// Typed text and key codes in order: keys("12", key_enter).
template <class... Parts>
Keys keys(Parts... parts) {
  // The comma fold runs from left to right, so the codes keep the order of the arguments. With no
  // arguments it does nothing, and keys() gives an empty list.
  Keys result;
  (add_keys(result, parts), ...);
  return result;
}

// The two tones together make one beep. A test that expects two refusals compares with this list
// appended to itself, four tones in all.
const std::vector<tt::Tone> one_beep = {{440, 55}, {880, 165}};

// The caption lists end with nullptr because a field record has no count of its choices. The
// position of a caption is the value it stands for: "Three" is 2.
const char* const numbers[] = {"One", "Two", "Three", nullptr};
const char* const no_yes[] = {"No", "Yes", nullptr};
const char* const options[] = {"D", "G", "G54", nullptr};

std::deque<std::uint16_t>& script = tt::key_script;
std::function<void()>& on_read = tt::on_key_read;

// Counts change calls and remembers the pointer they came with.
int changes = 0;
// Tells which variable the last callback was given, so a test can check that the callback gets the
// field's own variable and not a copy.
void* changed_value = nullptr;
int count_change(void* value) {
  ++changes;
  changed_value = value;
  return 1;
}

// Values are noted before they are judged, so refused ones appear here too. This shows what the
// form offered, in order, even when nothing was stored.
std::vector<std::int16_t> offered_ints;
int port_number(std::int16_t value) {
  offered_ints.push_back(value);
  return value >= 1 && value <= 4;
}

// The text counterpart of offered_ints. It keeps copies as strings, because the pointer given to
// the validator need not stay valid after the call.
std::vector<std::string> offered_texts;
int only_ok(const char* text) {
  offered_texts.emplace_back(text);
  return std::strcmp(text, "ok") == 0;
}

// Base of the form tests. Derived fixtures that override SetUp must call this one first, or
// counters and edit flags carry over from the test before.
class FormTest : public tt::ScriptedKeysTest {
 protected:
  void SetUp() override {
    ScriptedKeysTest::SetUp();
    ui_state.form.edit_mode = false;
    ui_state.form.insert_mode = false;
    changes = 0;
    changed_value = nullptr;
    offered_ints.clear();
    offered_texts.clear();
  }
  // The flags are cleared here as well as in SetUp, because they live in the global ui_state and
  // tests that do not use this fixture would otherwise inherit edit mode.
  void TearDown() override {
    ScriptedKeysTest::TearDown();
    ui_state.form.edit_mode = false;
    ui_state.form.insert_mode = false;
  }

  // Runs the form over the keys and a final F3 that leaves it.
  int run(FormField* fields, int count, const Keys& typed) {
    // The script is replaced, not extended, so keys left from an earlier run are dropped. With the
    // added F3 a form reads one key more than the test typed: eight typed keys give nine on_read
    // samples.
    script.assign(typed.begin(), typed.end());
    script.push_back(key_f3);
    return run_form("T e s t", fields, &current, count);
  }

  // Index of the current field. The form starts from this value and writes the field it ends on
  // back into it, so tests can both choose the start and check the finish.
  std::uint8_t current = 0;
};

// --- the line editor, seen through a text field -------------------------

struct LineCase {
  // Also becomes the test name, so it must be unique within the suite and hold only letters,
  // digits and underscores, as the test library demands.
  const char* name;
  bool edit;
  bool insert;
  // At most five characters, since it is copied with strcpy into a six byte buffer.
  const char* initial;
  Keys typed;
  const char* expected;
};

// Joins the form fixture to a table of cases, so SetUp and TearDown run for every case and the
// edit flags of one case do not reach the next.
class LineEditTest : public FormTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineEditTest, StoresTheEditedText) {
  const LineCase& c = GetParam();
  // The flags are set after SetUp has cleared them and before the form runs, so the edit starts in
  // the mode the case asks for.
  ui_state.form.edit_mode = c.edit;
  ui_state.form.insert_mode = c.insert;
  char text[6] = {};
  std::strcpy(text, c.initial);
  // Order of a record: kind, width, row, column, the links left, right, up and down, caption,
  // variable, validators or choices, and the callback for changes. A link is the index of another
  // record in the same table.
  FormField fields[] = {
      // clang-format off
      {kind_text, 5, 5, 10, no_link, no_link, no_link, no_link, nullptr, text, {.text = accept_always}, count_change},
      // clang-format on
  };
  EXPECT_EQ(run(fields, 1, c.typed), 1);
  EXPECT_STREQ(text, c.expected);
  // The field fills its whole width on the screen, so the expected text is padded with blanks: "7"
  // in a width of 5 must show as "7" and four blanks, with nothing left of the old value.
  std::string shown = c.expected;
  shown.resize(5, ' ');
  EXPECT_EQ(tt::row_text(5, 10, 5), shown);
}

// Outside edit mode the first character replaces the whole value; in edit mode it works on the old
// text. Once the width is full, each further character lands on the last place: "123456789" in
// five places gives "1234" and then 5, 6, 7, 8, 9 over each other, so "12349". Insert pushes the
// last character out instead, "abcde" to "Xabcd". Alt-E drops the typed "zz", brings "abc" back in
// edit mode, and "Q" then overwrites its first letter. Only trailing blanks are cut, so " a  "
// keeps its leading one.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineEditTest,
    ::testing::Values(
        LineCase{"TypingReplacesTheValue", false, false, "12", keys("7", key_enter), "7"},
        LineCase{"EditModeOverwritesFromTheFirstCharacter", true, false, "abc",
                 keys("X", key_enter), "Xbc"},
        LineCase{"InsertModeShiftsRight", true, true, "abc", keys("X", key_enter), "Xabc"},
        LineCase{"InsertAtFullWidthLosesTheLast", true, true, "abcde", keys("X", key_enter),
                 "Xabcd"},
        LineCase{"PastTheWidthOverwritesTheLast", false, false, "abc", keys("123456789", key_enter),
                 "12349"},
        LineCase{"BackspaceDeletesBeforeTheCursor", true, false, "abc",
                 keys(key_right, key_right, key_backspace, key_enter), "ac"},
        LineCase{"BackspaceAtTheStartDoesNothing", true, false, "abc",
                 keys(key_backspace, key_enter), "abc"},
        LineCase{"DeleteTakesTheCharacterUnderTheCursor", true, false, "abc",
                 keys(key_delete, key_enter), "bc"},
        LineCase{"EscCancelsTheTyping", false, false, "abc", keys("xy", key_esc), "abc"},
        LineCase{"AnEmptyTextIsAccepted", false, false, "abc", keys(key_delete, key_enter), ""},
        LineCase{"AltERestartsOnTheValue", false, false, "abc",
                 keys("zz", key_alt_e, "Q", key_enter), "Qbc"},
        LineCase{"InsertTogglesInEditMode", true, false, "abc", keys(key_insert, "X", key_enter),
                 "Xabc"},
        LineCase{"TrailingBlanksAreCut", false, false, "abc", keys(" a  ", key_enter), " a"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(FormTest, EscInsideAnEditIsConsumedButFirstEscReachesTheKeyHandler) {
  // Static, because the handler lambda has no capture and could not reach an ordinary local. A
  // static outlives the test, so it is emptied before use in case the test is repeated.
  static std::vector<std::uint16_t> handled;
  handled.clear();
  ui_state.hooks.global_key_handler = [] {
    handled.push_back(ui_state.keys.key_code);
    return ui_state.keys.key_code == key_f3 ? 1 : 0;
  };
  char text[6] = "abc";
  FormField fields[] = {
      // clang-format off
      {kind_text, 5, 5, 10, no_link, no_link, no_link, no_link, nullptr, text, {.text = accept_always}, nullptr},
      // clang-format on
  };
  run(fields, 1, keys("x", key_esc, key_esc));
  // The "x" and the Esc that drops it belong to the edit and do not appear here. The second Esc
  // finds no edit open and reaches the handler, and F3 makes it return 1, which ends the form.
  EXPECT_EQ(handled, (std::vector<std::uint16_t>{0, key_esc, key_f3}));
  EXPECT_STREQ(text, "abc");
}

TEST_F(FormTest, AMouseEventWithoutAKeyNeitherStartsAnEditNorMovesTheCursor) {
  char text[6] = "abc";
  std::uint8_t choice = 0;
  FormField fields[] = {
      // clang-format off
      {kind_text, 5, 5, 10, no_link, no_link, no_link, 1, nullptr, text, {.text = accept_always}, nullptr},
      {kind_choice, 5, 9, 10, no_link, no_link, 0, no_link, nullptr, &choice, {.choices = no_yes}, nullptr},
      // clang-format on
  };
  // Code 0 is what the key reader gives for a small mouse movement.
  run(fields, 2, keys(std::uint16_t{0}, key_down, key_down, std::uint16_t{0}, key_enter));
  EXPECT_STREQ(text, "abc");
  EXPECT_EQ(tt::row_text(5, 10, 5), "abc  ");
  EXPECT_EQ(current, 1);
  EXPECT_EQ(choice, 1);
}

TEST_F(FormTest, EditModeArrowsAtTheEndsAcceptAndMoveToTheNeighbour) {
  ui_state.form.edit_mode = true;
  char first[6] = "abc";
  char second[6] = "xyz";
  FormField fields[] = {
      // clang-format off
      {kind_text, 5, 5, 10, no_link, 1, no_link, no_link, nullptr, first, {.text = accept_always}, nullptr},
      {kind_text, 5, 5, 30, 0, no_link, no_link, no_link, nullptr, second, {.text = accept_always}, nullptr},
      // clang-format on
  };
  std::vector<int> cursor_cols;
  // Each column is taken before its key is handled, so an entry shows the effect of the key before
  // it. The first entry is the start position and the last is the state at F3.
  on_read = [&] { cursor_cols.push_back(cursor_col()); };
  // Four Rights reach the last position, the fifth leaves; in the second
  // field "Q" moves the cursor on, one Left comes back, the next leaves.
  run(fields, 2,
      keys(key_right, key_right, key_right, key_right, key_right, "Q", key_left, key_left));
  EXPECT_EQ(cursor_cols, (std::vector<int>{10, 11, 12, 13, 14, 30, 31, 30, 10}));
  EXPECT_STREQ(first, "abc");
  EXPECT_STREQ(second, "Qyz");
  EXPECT_EQ(current, 0);
}

// --- numbers -------------------------------------------------------------

struct NumberCase {
  const char* name;
  FieldKind kind;
  int width;
  double initial;
  Keys typed;
  // Compared as a double even for float fields, so a float case needs a value that float holds
  // exactly. 12.5 works; 0.1 would differ once widened.
  double expected;
  const char* shown;
};

class NumberFieldTest : public FormTest, public ::testing::WithParamInterface<NumberCase> {};

// One body serves three kinds of number: all three variables exist, and the kind picks the one the
// field points at. The pointer must match the kind, since it passes through void* and the form has
// nothing but the kind to tell the type.
TEST_P(NumberFieldTest, ConvertsAndShowsTheValue) {
  const NumberCase& c = GetParam();
  float f = static_cast<float>(c.initial);
  std::int16_t i = static_cast<std::int16_t>(c.initial);
  double d = c.initial;
  // clang-format off
  void* value = c.kind == kind_float ? static_cast<void*>(&f) : c.kind == kind_int ? static_cast<void*>(&i) : &d;
  // Both validators are set so that the same record fits real and integer kinds alike.
  FormField fields[] = {{c.kind, static_cast<std::uint8_t>(c.width), 5, 10, no_link, no_link, no_link, no_link,
                         nullptr, value, {.real = accept_always, .integer = accept_always}, count_change}};
  // clang-format on
  run(fields, 1, c.typed);
  double stored = c.kind == kind_float ? f : c.kind == kind_int ? i : d;
  EXPECT_DOUBLE_EQ(stored, c.expected);
  std::string shown = c.shown;
  shown.resize(static_cast<std::size_t>(c.width), ' ');
  EXPECT_EQ(tt::row_text(5, 10, c.width), shown);
  // Holds for each case, including those where empty or unreadable text becomes 0: such input
  // counts as an accepted change and is not refused.
  EXPECT_EQ(changed_value, value);
}

// "=" and Backspace step an integer at once, with no Enter. Typed integers keep their low 16 bits:
// 99999 - 65536 = 34463, which as a signed value is 34463 - 65536 = -31073. Floats are written
// with six decimals and cut to the width, so 12.5 is "12.500000" and loses its last zero in eight
// places. Doubles use a short form, "1000" for 1e3.
INSTANTIATE_TEST_SUITE_P(
    Cases, NumberFieldTest,
    ::testing::Values(
        NumberCase{"IntTypedOver", kind_int, 6, 12, keys("7", key_enter), 7, "7"},
        NumberCase{"IntEqualsAddsOne", kind_int, 6, 12, keys("="), 13, "13"},
        NumberCase{"IntBackspaceSubtractsOne", kind_int, 6, 12, keys(key_backspace), 11, "11"},
        NumberCase{"IntEqualsWrapsAt16Bits", kind_int, 6, 32767, keys("="), -32768, "-32768"},
        NumberCase{"IntBackspaceWrapsAt16Bits", kind_int, 6, -32768, keys(key_backspace), 32767,
                   "32767"},
        NumberCase{"IntLettersGiveZero", kind_int, 6, 12, keys("abc", key_enter), 0, "0"},
        NumberCase{"IntLeadingNumberCounts", kind_int, 6, 12, keys(" -5x", key_enter), -5, "-5"},
        NumberCase{"IntKeepsTheLow16Bits", kind_int, 6, 12, keys("99999", key_enter), -31073,
                   "-31073"},
        NumberCase{"IntEmptyGivesZero", kind_int, 6, 12, keys(key_delete, key_enter), 0, "0"},
        NumberCase{"FloatCutToTheWidth", kind_float, 8, 1, keys("12.5", key_enter), 12.5,
                   "12.50000"},
        NumberCase{"FloatEmptyGivesZero", kind_float, 8, 1, keys(key_delete, key_enter), 0,
                   "0.000000"},
        NumberCase{"DoubleExponent", kind_double, 12, 1, keys("1e3", key_enter), 1000, "1000"},
        NumberCase{"DoubleShortestText", kind_double, 12, 1, keys("0.1", key_enter), 0.1, "0.1"},
        NumberCase{"DoubleLettersGiveZero", kind_double, 12, 1, keys("abc", key_enter), 0, "0"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(FormTest, ARefusedValueBeepsKeepsTheOldValueAndTheArrowStillMoves) {
  std::int16_t com = 2;
  std::int16_t lpt = 1;
  FormField fields[] = {
      // clang-format off
      {kind_int, 4, 5, 10, no_link, 1, no_link, no_link, "COM#", &com, {.integer = port_number}, count_change},
      {kind_int, 4, 5, 30, 0, no_link, no_link, no_link, "LPT#", &lpt, {.integer = port_number}, count_change},
      // clang-format on
  };
  std::vector<int> fields_seen;
  on_read = [&] { fields_seen.push_back(current); };
  // The first 9 is refused on Enter and the second on Right, and both leave 2 in place. Right
  // still moves on to the second field, where 3 is within 1 to 4 and is stored.
  run(fields, 2, keys("9", key_enter, "9", key_right, "3", key_enter));
  EXPECT_EQ(com, 2);
  EXPECT_EQ(lpt, 3);
  EXPECT_EQ(offered_ints, (std::vector<std::int16_t>{9, 9, 3}));
  // Refused values must not reach the change callback, so just the accepted 3 counts.
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(tt::row_text(5, 10, 4), "2   ");
  // Enter keeps the field; the refused edit ended by Right still moves on.
  EXPECT_EQ(fields_seen, (std::vector<int>{0, 0, 0, 0, 1, 1, 1}));
  std::vector<tt::Tone> two_beeps = one_beep;
  two_beeps.insert(two_beeps.end(), one_beep.begin(), one_beep.end());
  EXPECT_EQ(tt::tones(), two_beeps);
}

TEST_F(FormTest, SteppedValuesWrapBeforeTheValidatorSeesThem) {
  struct Case {
    std::int16_t start;
    std::uint16_t key;
    std::int16_t offered;
  };
  // Both results lie outside 1 to 4: 32767 + 1 wraps to -32768, and 1 - 1 is 0. The second start
  // value is itself valid, so the refusal proves that the new value is checked, not the old one.
  for (const Case& c : {Case{32767, char_key_code('='), -32768}, Case{1, key_backspace, 0}}) {
    // Run again by hand because both cases share one test. Without it the second pass would still
    // find the first pass's offered value in the list.
    SetUp();
    std::int16_t com = c.start;
    FormField fields[] = {
        // clang-format off
        {kind_int, 6, 5, 10, no_link, no_link, no_link, no_link, nullptr, &com, {.integer = port_number}, count_change},
        // clang-format on
    };
    run(fields, 1, keys(c.key));
    EXPECT_EQ(offered_ints, std::vector<std::int16_t>{c.offered});
    EXPECT_EQ(com, c.start);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(tt::tones(), one_beep);
  }
}

TEST_F(FormTest, AFloatBeyondItsRangeIsRefused) {
  float offset = 2.5F;
  // clang-format off
  FormField fields[] = {{kind_float, 8, 5, 10, no_link, no_link, no_link, no_link, nullptr, &offset,
                         {.real = accept_always}, count_change}};
  // clang-format on
  run(fields, 1, keys("1e39", key_enter));
  EXPECT_EQ(offset, 2.5F);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(tt::tones(), one_beep);
}

// --- choices, pairs, flags, buttons --------------------------------------

TEST_F(FormTest, ChoiceCursorMovesWithoutSelectingUntilEnter) {
  std::uint8_t choice = 0;
  char text[6] = "";
  FormField fields[] = {
      // clang-format off
      {kind_choice, 5, 5, 10, no_link, no_link, no_link, 1, nullptr, &choice, {.choices = numbers}, count_change},
      {kind_text, 5, 12, 10, no_link, no_link, 0, no_link, nullptr, text, {.text = accept_always}, nullptr},
      // clang-format on
  };
  std::vector<int> rows;
  std::vector<int> values;
  on_read = [&] {
    rows.push_back(cursor_row());
    values.push_back(choice);
  };
  // The three captions lie on rows 5, 6 and 7. The stored value changes from 0 to 2 at Enter and
  // not while the cursor moves, so rows and values must be read side by side. The last Down leaves
  // for the text field on row 12.
  run(fields, 2, keys(key_up, key_down, key_down, key_enter, key_down));
  // Up on the first row stays (no link up); Down on the last row leaves.
  EXPECT_EQ(rows, (std::vector<int>{5, 5, 6, 7, 7, 12}));
  EXPECT_EQ(values, (std::vector<int>{0, 0, 0, 0, 2, 2}));
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(current, 1);
  // Columns 10 and 14 are the two ends of the five wide row, so the highlight must cover its whole
  // width, blanks included.
  EXPECT_EQ(tt::attr_at(7, 10), ui_state.screen.attr_table[role_highlight]);
  EXPECT_EQ(tt::attr_at(7, 14), ui_state.screen.attr_table[role_highlight]);
  EXPECT_EQ(tt::attr_at(5, 10), ui_state.screen.attr_table[role_normal]);
}

// A width of 9 splits into four columns, a dividing line and four columns: 10 to 13 for "No", 14
// for the line and 15 to 18 for "Yes". Bit zero set means the right half, so the cursor starts in
// column 15.
TEST_F(FormTest, PairsStartInTheRightColumnWhenBitZeroIsSetAndEnterClearsIt) {
  std::uint8_t modal = 0x81;  // other bits do not matter
  FormField fields[] = {
      // clang-format off
      {kind_pairs, 9, 5, 10, no_link, no_link, no_link, no_link, "D03", &modal, {.choices = no_yes}, count_change},
      // clang-format on
  };
  std::vector<int> cols;
  on_read = [&] { cols.push_back(cursor_col()); };
  run(fields, 1, keys(key_right, key_left, key_enter, key_left));
  EXPECT_EQ(cols, (std::vector<int>{15, 15, 10, 10, 10}));
  // 0x81 with bit zero cleared is 0x80. The top bit must survive, because the field shares its
  // byte with bits it does not own.
  EXPECT_EQ(modal, 0x80);
  EXPECT_EQ(tt::row_text(5, 10, 9), " No \xB3 Yes");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(tt::attr_at(5, 10), ui_state.screen.attr_table[role_highlight]);
  EXPECT_EQ(tt::attr_at(5, 13), ui_state.screen.attr_table[role_highlight]);
  EXPECT_EQ(tt::attr_at(5, 15), ui_state.screen.attr_table[role_normal]);
  EXPECT_EQ(tt::attr_at(5, 18), ui_state.screen.attr_table[role_normal]);
}

TEST_F(FormTest, FlagsColourEachRowByItsBit) {
  std::uint8_t bits = 0b101;
  FormField fields[] = {
      // clang-format off
      {kind_flags, 7, 10, 30, no_link, no_link, no_link, no_link, nullptr, &bits, {.choices = options}, nullptr},
      // clang-format on
  };
  // The rows stand for bits 0, 1 and 2. Down goes from the first to the second row and Enter sets
  // bit 1, turning 101 into 111, so all three right halves end up highlighted.
  run(fields, 1, keys(key_down, key_enter));
  EXPECT_EQ(bits, 0b111);
  // Left half (columns 30..32) highlighted when clear, right half (34..36) when set.
  for (int row = 10; row < 13; ++row) {
    EXPECT_EQ(tt::attr_at(row, 30), ui_state.screen.attr_table[role_normal]) << row;
    EXPECT_EQ(tt::attr_at(row, 34), ui_state.screen.attr_table[role_highlight]) << row;
    EXPECT_EQ(tt::attr_at(row, 36), ui_state.screen.attr_table[role_highlight]) << row;
  }
  EXPECT_EQ(tt::row_text(11, 30, 7), " - \xB3 + ");
  // The captions stand outside the box: its right line is in column 37 and the text starts in
  // column 38.
  EXPECT_EQ(tt::row_text(12, 38, 3), "G54");
}

TEST_F(FormTest, ButtonRunsItsActionOnEnterWithTheCaptionHighlighted) {
  int seen_attr = -1;
  // The action has no capture, so it reaches the local through this static pointer. The pointer is
  // set anew in each run and is valid just while this test is running.
  static int* attr_during_action;
  attr_during_action = &seen_attr;
  FormField fields[] = {
      {kind_button, 6, 4, 10, no_link, no_link, no_link, no_link, "Go", nullptr, {}, [](void*) {
         *attr_during_action = tt::attr_at(2, 10);
         ++changes;
         return 1;
       }}};
  std::vector<int> rows;
  on_read = [&] { rows.push_back(cursor_row()); };
  // The "x" must be ignored: one Enter gives one call. The colour is sampled inside the action
  // because the caption is back to normal by the time the form ends.
  run(fields, 1, keys("x", key_enter));
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(seen_attr, ui_state.screen.attr_table[role_highlight]);
  EXPECT_EQ(tt::attr_at(2, 10), ui_state.screen.attr_table[role_normal]);
  // The cursor rests on the caption, two rows above the row in the record: 4 - 2 = 2.
  EXPECT_EQ(rows, (std::vector<int>{2, 2, 2}));
}

TEST_F(FormTest, BlockedLinksAreIgnoredSilently) {
  char text[6] = "";
  // Each arrow is blocked in its own way: Left points past the table, Right at an empty record, Up
  // has no link, and Down points at a kind the form does not know.
  FormField fields[] = {
      {kind_text, 5, 5, 10, 200, 1, no_link, 2, nullptr, text, {.text = accept_always}, nullptr},
      {kind_none, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, {}, nullptr},
      {static_cast<FieldKind>(8), 5, 15, 40, 0, 0, 0, 0, "X", text, {}, nullptr},
  };
  run(fields, 3, keys(key_left, key_right, key_up, key_down));
  EXPECT_EQ(current, 0);
  EXPECT_TRUE(tt::tones().empty());
  // Neither the empty record nor the unknown kind is drawn.
  for (int row = 12; row < 17; ++row)
    EXPECT_EQ(tt::row_text(row, 38, 8), std::string(8, ' ')) << row;
  // The empty record has row and column 0, so a stray drawing of it would show up in this corner.
  EXPECT_EQ(tt::char_at(0, 0), ' ');
}

// Checks the link rule without running a form. A blocked link gives back the field it started
// from, so equal from and to means that the cursor stays.
TEST(NextField, FollowsOnlyLinksToFieldsThatCanBeEntered) {
  char text[6] = "";
  const FormField fields[] = {
      {kind_text, 5, 5, 10, 200, 1, no_link, 2, nullptr, text, {}, nullptr},
      {kind_none, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, {}, nullptr},
      {kind_button, 6, 8, 10, 3, 0, 0, 0, "Go", nullptr, {}, nullptr},
      {kind_text, 5, 12, 10, no_link, no_link, 2, 2, nullptr, text, {}, nullptr},
  };
  // The count is part of each case because a link is valid only below it: the button's Left link 3
  // works with four fields and is blocked with three.
  struct Case {
    int count;
    int from;
    std::uint16_t key;
    int to;
  } cases[] = {
      {4, 0, key_left, 0},                         // beyond the form
      {4, 0, key_right, 0},                        // onto a field that cannot be entered
      {4, 0, key_up, 0},                           // no link
      {4, 0, key_down, 2},  {4, 0, key_enter, 0},  // not an arrow
      {4, 0, key_tab, 0},   {4, 2, key_left, 3},
      {3, 2, key_left, 2},  // the same link beyond a form of three
      {4, 2, key_right, 0}, {4, 3, key_up, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(next_field(fields, c.count, c.from, c.key), c.to)
        << "from " << c.from << " of " << c.count << " with key " << std::hex << c.key;
  }
}

TEST_F(FormTest, StartingOnAFieldThatCannotBeEnteredTakesTheFirstOneThatCan) {
  char text[6] = "";
  FormField fields[] = {
      {kind_none, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, {}, nullptr},
      // clang-format off
      {kind_text, 5, 5, 10, no_link, no_link, no_link, no_link, nullptr, text, {.text = accept_always}, nullptr},
      // clang-format on
  };
  current = 0;
  run(fields, 2, keys("ab", key_enter));
  // The form has to write the corrected index back, and "ab" must land in that second field and
  // not be lost on the empty record.
  EXPECT_EQ(current, 1);
  EXPECT_STREQ(text, "ab");
}

TEST_F(FormTest, AltBMapsTheMouseButtonsAndStaysInTheField) {
  char text[6] = "abc";
  FormField fields[] = {
      // clang-format off
      {kind_text, 5, 5, 10, no_link, no_link, no_link, no_link, nullptr, text, {.text = accept_always}, nullptr},
      // clang-format on
  };
  std::uint16_t before = ui_state.keys.mouse.button_keys[1];
  // Alt-B takes the next two keys for itself, one per mouse button. F5 is stored for the first
  // button, and Esc leaves the second as it was, so neither key acts on the form.
  run(fields, 1, keys(key_alt_b, key_f5, key_esc));
  EXPECT_EQ(ui_state.keys.mouse.button_keys[0], key_f5);
  EXPECT_EQ(ui_state.keys.mouse.button_keys[1], before);
  EXPECT_STREQ(text, "abc");
}

// --- Alt-X ------------------------------------------------------------------

class WildcardTest : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    // Two names match the pattern and one does not. The names that match are as long as "*.pho",
    // so one length serves to read the pattern and every match from the screen.
    for (const char* name : {"a.pho", "b.pho", "c.txt"}) std::ofstream(dir / name) << "x";
  }
  // Must be declared before dir: members are initialised in order of declaration, and dir takes
  // its path from this one. It also has to live as long as the test uses the files.
  test_support::TemporaryDirectory temporary{"form"};
  const std::filesystem::path dir = temporary.path();
};

TEST_F(WildcardTest, AltXStepsThroughTheMatchesThenBeeps) {
  // Room for the field width of 40 and the terminator. The pattern is copied in whole, so the path
  // of the temporary directory must be short enough for it to fit.
  char text[41] = {};
  std::string pattern = (dir / "*.pho").string();
  std::strcpy(text, pattern.c_str());
  std::vector<std::string> shown;
  FormField fields[] = {
      // clang-format off
      {kind_text, 40, 5, 10, no_link, no_link, no_link, no_link, nullptr, text, {.text = accept_always}, count_change},
      // clang-format on
  };
  on_read = [&] { shown.push_back(tt::row_text(5, 10, static_cast<int>(pattern.size()))); };
  run(fields, 1, keys(key_alt_x, key_alt_x, key_alt_x));
  std::string a = (dir / "a.pho").string();
  std::string b = (dir / "b.pho").string();
  // Both matches, once each, in the order the directory gives them.
  ASSERT_EQ(shown.size(), 4U);
  EXPECT_EQ(shown[0], pattern);
  EXPECT_EQ((std::set<std::string>{shown[1], shown[2]}), (std::set<std::string>{a, b}));
  // The third Alt-X finds no further match: the last name stays in the field, the callback is not
  // called again and one beep sounds. Hence two changes for three presses.
  EXPECT_EQ(shown[3], shown[2]);
  EXPECT_EQ(text, shown[2]);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(tt::tones(), one_beep);
}

// --- drawing -----------------------------------------------------------------

TEST_F(FormTest, CaptionedBoxesUseTheBoxCharacters) {
  std::uint8_t modal = 0;
  FormField pairs = {
      kind_pairs,          9,      5, 10, no_link, no_link, no_link, no_link, "D03", &modal,
      {.choices = no_yes}, nullptr};
  FormField button = {kind_button, 6,       4,    40,      no_link, no_link,
                      no_link,     no_link, "Go", nullptr, {},      nullptr};
  draw_field_frame(pairs);
  draw_field_frame(button);
  EXPECT_EQ(tt::row_text(2, 9, 11), "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF");
  EXPECT_EQ(tt::row_text(3, 9, 11), "\xB3   D03   \xB3");
  EXPECT_EQ(tt::row_text(4, 9, 11), "\xC3\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xB4");
  EXPECT_EQ(tt::row_text(5, 9, 11), "\xB3 No \xB3 Yes\xB3");
  EXPECT_EQ(tt::row_text(6, 9, 11), "\xC0\xC4\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xC4\xD9");
  EXPECT_EQ(tt::attr_at(2, 9), ui_state.screen.frame_attr);
  EXPECT_EQ(tt::attr_at(3, 13), ui_state.screen.attr_table[role_normal]);
  // A button is three rows: its caption line closes the box.
  EXPECT_EQ(tt::row_text(1, 39, 8), "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xBF");
  EXPECT_EQ(tt::row_text(2, 39, 8), "\xB3  Go  \xB3");
  EXPECT_EQ(tt::row_text(3, 39, 8), "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xD9");
  EXPECT_EQ(tt::row_text(4, 39, 8), std::string(8, ' '));
}

// Without a caption there are no caption and divider rows, so the top line moves down to row 4,
// next to the first choice. The bottom line follows the last caption: 5 + 3 = 8.
TEST_F(FormTest, ChoiceWithoutCaptionHasItsTopLineOnTheRowAbove) {
  std::uint8_t choice = 1;
  FormField field = {
      kind_choice,          5,      5, 10, no_link, no_link, no_link, no_link, nullptr, &choice,
      {.choices = numbers}, nullptr};
  draw_field_frame(field);
  draw_field_value(field);
  EXPECT_EQ(tt::row_text(4, 9, 7), "\xDA\xC4\xC4\xC4\xC4\xC4\xBF");
  EXPECT_EQ(tt::row_text(5, 9, 7), "\xB3 One \xB3");
  EXPECT_EQ(tt::row_text(7, 9, 7), "\xB3Three\xB3");
  EXPECT_EQ(tt::row_text(8, 9, 7), "\xC0\xC4\xC4\xC4\xC4\xC4\xD9");
  EXPECT_EQ(tt::attr_at(6, 10), ui_state.screen.attr_table[role_highlight]);
  EXPECT_EQ(tt::attr_at(5, 10), ui_state.screen.attr_table[role_normal]);
}

// --- bad tables ----------------------------------------------------------------

TEST_F(FormTest, ALabelWiderThanItsBoxStaysInsideIt) {
  char text[5] = "ab";
  FormField field = {
      kind_text, 4,  5,      10, no_link, no_link, no_link, no_link, "A much too long caption",
      text,      {}, nullptr};
  draw_field_frame(field);
  // The literal is split because a hex escape takes in every hex digit that follows. Written as
  // one string, the "A" would become part of the escape.
  EXPECT_EQ(tt::row_text(3, 9, 6),
            "\xB3"
            "A mu"
            "\xB3");
  EXPECT_EQ(tt::char_at(3, 8), ' ');
  EXPECT_EQ(tt::char_at(3, 15), ' ');
}

// The first field fills the screen's width from the corner, so its frame and caption fall outside.
// The second has its fifth column past the right edge and its third choice below the last row.
// What remains visible must still be right: " Two" is the five wide row without its last column.
TEST_F(FormTest, FieldsAtTheScreenEdgesAreClipped) {
  char text[81] = "left";
  std::uint8_t choice = 0;
  FormField fields[] = {
      {kind_text, 80, 0, 0, no_link, no_link, no_link, no_link, "Top", text, {}, nullptr},
      // clang-format off
      {kind_choice, 5, 23, 76, no_link, no_link, no_link, no_link, "Low", &choice, {.choices = numbers}, nullptr},
      // clang-format on
  };
  run(fields, 2, keys());
  EXPECT_EQ(tt::row_text(0, 0, 4), "left");
  EXPECT_EQ(tt::row_text(24, 76, 4), " Two");
}

TEST_F(FormTest, TextLongerThanItsFieldIsCutAndNeverOverrunsTheVariable) {
  char text[12] = "abcdefghij";
  FormField fields[] = {
      // clang-format off
      {kind_text, 4, 5, 10, no_link, no_link, no_link, no_link, "T", text, {.text = accept_always}, nullptr},
      // clang-format on
  };
  draw_field_frame(fields[0]);
  draw_field_value(fields[0]);
  EXPECT_EQ(tt::row_text(5, 9, 6),
            "\xB3"
            "abcd"
            "\xB3");
  // Fills the bytes behind the short text with a marker. The literal has eleven characters and its
  // terminator, which is just the size of the buffer.
  std::memcpy(text, "ab\0ZZZZZZZZ", 12);
  run(fields, 1, keys("123456", key_enter));
  // The width is 4, so 4, 5 and 6 all land on the last place and give "1236". The terminator goes
  // to byte 4, and bytes 5 to 10 must still hold the marker.
  EXPECT_STREQ(text, "1236");
  EXPECT_EQ(std::string(text + 5, 6), "ZZZZZZ");
}

TEST_F(FormTest, AChoiceValueOutsideItsCaptionsHighlightsNothingAndCanBeMended) {
  std::uint8_t choice = 9;
  FormField fields[] = {
      // clang-format off
      {kind_choice, 5, 5, 10, no_link, no_link, no_link, no_link, nullptr, &choice, {.choices = no_yes}, nullptr},
      // clang-format on
  };
  std::vector<int> rows;
  on_read = [&] { rows.push_back(cursor_row()); };
  run(fields, 1, keys(key_down, key_enter));
  // Row 7 is the box's bottom line; nothing below it is coloured.
  EXPECT_EQ(tt::attr_at(5, 10), ui_state.screen.attr_table[role_normal]);
  // An unchecked value of 9 would colour row 5 + 9 = 14, which lies in the range tested here.
  for (int row = 8; row < 25; ++row)
    EXPECT_EQ(tt::attr_at(row, 10), ui_state.screen.attr_table[role_normal]) << row;
  // With no valid choice to stand on, the cursor starts on the first row. Down and Enter then
  // store 1.
  EXPECT_EQ(rows.front(), 5);
  EXPECT_EQ(choice, 1);
  EXPECT_EQ(tt::attr_at(6, 10), ui_state.screen.attr_table[role_highlight]);
}

// --- the pop-up field ------------------------------------------------------------

struct PlaceCase {
  int cursor_row;
  int cursor_col;
  FieldKind kind;
  int width;
  // Expected place of the field itself, not of its box: the box reaches further up, left and
  // right.
  int row;
  int col;
};

class PopupPlacementTest : public FormTest, public ::testing::WithParamInterface<PlaceCase> {};

// The box opens at the cursor and moves just far enough to fit. The links are set to 1 to 4
// beforehand to show that the pop-up clears them, since there are no other fields to go to.
TEST_P(PopupPlacementTest, TheBoxIsPushedOntoTheScreen) {
  const PlaceCase& c = GetParam();
  char text[80] = "1-2";
  // clang-format off
  FormField field = {c.kind, static_cast<std::uint8_t>(c.width), 0, 0, 1, 2, 3, 4, "Transcode from?", text,
                     {.text = accept_always}, nullptr};
  // clang-format on
  set_cursor(c.cursor_row, c.cursor_col);
  // No F3 is added, as a pop-up ends by itself on Esc.
  script.assign({key_esc});
  popup_field(field);
  EXPECT_EQ(field.row, c.row);
  EXPECT_EQ(field.col, c.col);
  EXPECT_EQ(field.left, no_link);
  EXPECT_EQ(field.right, no_link);
  EXPECT_EQ(field.up, no_link);
  EXPECT_EQ(field.down, no_link);
}

// From 24,79 a text of width 15 goes to column 64, so that its right line is at 64 + 15 = 79, and
// to row 23, which leaves row 24 for the bottom line. From 0,0 it needs three rows above and one
// column to the left. A button ends on the row above its own, so 25 is allowed. A box wider than
// the screen keeps its left side visible, at column 1.
INSTANTIATE_TEST_SUITE_P(Cases, PopupPlacementTest,
                         ::testing::Values(PlaceCase{10, 20, kind_text, 15, 10, 20},
                                           PlaceCase{24, 79, kind_text, 15, 23, 64},
                                           PlaceCase{0, 0, kind_text, 15, 3, 1},
                                           PlaceCase{24, 79, kind_button, 16, 25, 63},
                                           PlaceCase{10, 0, kind_text, 120, 10, 1}));

TEST_F(FormTest, PopupEscRulesAndTheScreenUnderneath) {
  // Gives neighbouring rows different letters, so a background put back on the wrong row would be
  // noticed.
  for (int row = 0; row < screen_rows; ++row) fill_cells(row, 0, 0x1E, screen_cols, 'a' + row % 26);
  std::vector<Cell> before(&ui_state.screen.cells[0][0],
                           &ui_state.screen.cells[0][0] + screen_rows * screen_cols);
  char text[16] = "100-999";
  // clang-format off
  FormField field = {kind_text, 15, 0, 0, no_link, no_link, no_link, no_link, "Transcode from?", text,
                     {.text = accept_always}, nullptr};
  // clang-format on
  struct Visit {
    Keys typed;
    int result;
  };
  // Esc at once gives 0. Esc after typing drops the typing and also closes the pop-up, but gives 1
  // although the text is unchanged, so the result does not tell whether a new value was stored.
  for (const Visit& visit : {Visit{keys(key_esc), 0}, Visit{keys("12", key_esc), 1}}) {
    set_cursor(12, 40);
    script.assign(visit.typed.begin(), visit.typed.end());
    EXPECT_EQ(popup_field(field), visit.result);
    // The Esc must be used up here, or the caller would act on it as well.
    EXPECT_EQ(ui_state.keys.key_code, 0);
    EXPECT_STREQ(text, "100-999");
    EXPECT_EQ(cursor_row(), 12);
    EXPECT_EQ(cursor_col(), 40);
    std::vector<Cell> after(&ui_state.screen.cells[0][0],
                            &ui_state.screen.cells[0][0] + screen_rows * screen_cols);
    EXPECT_EQ(after, before);
  }
}

TEST_F(FormTest, APopupStaysOpenUntilItsValueIsAccepted) {
  char text[16] = "";
  FormField field = {kind_text, 15,      0,    0,    no_link,           no_link,
                     no_link,   no_link, "Q?", text, {.text = only_ok}, nullptr};
  set_cursor(12, 40);
  std::vector<std::string> labels;
  // The field is 15 wide from column 40, so a caption of two is centred after (15 - 2) / 2 = 6
  // columns, at column 46, two rows above the cursor's row 12.
  on_read = [&] { labels.push_back(tt::row_text(10, 46, 2)); };
  script.assign({char_key_code('n'), key_enter, char_key_code('o'), char_key_code('k'), key_enter});
  // Enter on "n" is refused with a beep and the pop-up stays open for new typing. Enter on "ok"
  // closes it with 1.
  EXPECT_EQ(popup_field(field), 1);
  EXPECT_STREQ(text, "ok");
  EXPECT_EQ(offered_texts, (std::vector<std::string>{"n", "ok"}));
  EXPECT_EQ(tt::tones(), one_beep);
  EXPECT_EQ(labels.front(), "Q?");
  EXPECT_EQ(labels.back(), "Q?");
}

TEST(TextConversion, MatchesTheStandardConversionsWithout16BitOverflow) {
  struct Case {
    const char* text;
    std::int16_t value;
  };
  // Reading stops at the first character that does not fit, and text without digits gives 0. Too
  // large numbers keep their low 16 bits and are not held at a limit: 65536 gives 0, and the 30
  // digit number leaves 2770, however often it overflows on the way.
  for (const Case& c :
       {Case{"", 0}, Case{"  \t42", 42}, Case{"+7", 7}, Case{"-", 0}, Case{"12ab", 12},
        Case{"65536", 0}, Case{"-1", -1}, Case{"123456789012345678901234567890", 2770}}) {
    EXPECT_EQ(text_to_int16(c.text), c.value) << c.text;
  }
  EXPECT_DOUBLE_EQ(text_to_real(" \t-2.5e1x"), -25.0);
  EXPECT_DOUBLE_EQ(text_to_real("+.5"), 0.5);
  // An exponent without digits before it is no number. In the cases below, a value too small
  // becomes 0 and one too large becomes infinity with its sign kept.
  EXPECT_DOUBLE_EQ(text_to_real("e5"), 0.0);
  EXPECT_DOUBLE_EQ(text_to_real("1e-999"), 0.0);
  EXPECT_EQ(text_to_real("-1e999"), -HUGE_VAL);
}

}  // namespace
}  // namespace textui
