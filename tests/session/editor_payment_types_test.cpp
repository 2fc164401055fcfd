/*
 * Feeds scripted keys to EditPaymentTypes and checks the screen, the beeps and the globals it
 * fills: hotkey, name and cost for five payment types, then the answer and the cost for orders
 * from abroad. TypePayment scripts one complete pass in that order, and a test overrides only the
 * rows it is about. Some refused values are replaced in the field and offered again, so a table
 * row has to list the extra tries as well. The last test goes through the main menu and reads the
 * values back from the parameter file.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "editor_session.h"
#include "editors/payment_types.h"
#include "parameter_set/parameters.h"

namespace {

// The edits of one payment type row: hotkey, name and cost; a rule's re-edit needs further tries.
struct TypeRow {
  // Hotkey and name are edited again as a pair when the hotkey is refused, so each repeat adds two
  // entries here. The cost comes after the pair is accepted and has its own repeats.
  std::vector<std::string> hotkeyAndName = {"", ""};  // hotkey, name, hotkey, name ...
  std::vector<std::string> cost = {""};
};

void TypePayment(Session& s, std::map<int, TypeRow> rows, std::vector<std::string> foreign = {""},
                 std::vector<std::string> foreignCost = {""}) {
  for (int i = 1; i <= 5; ++i) {
    // A row missing from the map gets one RETURN for each of its three fields, which keeps the
    // later keys in step.
    TypeRow row = rows.count(i) ? rows[i] : TypeRow{};
    Edits(s, row.hotkeyAndName);
    Edits(s, row.cost);
  }
  Edits(s, foreign);
  Edits(s, foreignCost);
}

TEST(PaymentTypesEditor, ScreenShowsEveryTypeAndTheExplanation) {
  Session s;
  ShipHotkeys[2] = "N";
  ShipNames[2] = "Nachnahme";
  ShipCosts[2] = " 6.50";
  // Longer than the 44 cells of the field. Showing the screen already cuts the stored name,
  // although the script ends in the very first field.
  ShipNames[5] = std::string(60, 'x');
  ForeignOrders = "J";
  ForeignCost = "12.00";
  RunUntilKeysEnd(s, EditPaymentTypes);

  EXPECT_EQ(s.RowTrimmed(5), "  ZAHLUNGSARTEN UND KOSTEN");
  EXPECT_EQ(s.RowTrimmed(7),
            "  Versand-  Hot-  Versandbezeichnung                             Versand-");
  EXPECT_EQ(s.RowTrimmed(8),
            "  art Nr.   key                                                  kosten");
  EXPECT_EQ(s.RowTrimmed(9), "");
  EXPECT_EQ(s.RowTrimmed(10), "      1     ► ◄   >" + Blanks(44) + "< >     <");
  EXPECT_EQ(s.RowTrimmed(11), "      2     >N<   >Nachnahme" + Blanks(35) + "< > 6.50<");
  EXPECT_EQ(s.RowTrimmed(12), "      3     > <   >" + Blanks(44) + "< >     <");
  EXPECT_EQ(s.RowTrimmed(14), "      5     > <   >" + std::string(44, 'x') + "< >     <");
  EXPECT_EQ(s.RowTrimmed(15), "");
  EXPECT_EQ(s.RowTrimmed(16),
            "  Auslandsbestellungen annehmen ? (J/N)  >J<                     >12.00<");
  EXPECT_EQ(s.RowTrimmed(17), "");
  EXPECT_EQ(s.RowTrimmed(18),
            "  Der Hotkey muß ein in Versandbezeichnung vorkommendes Zeichen sein.");
  EXPECT_EQ(s.RowTrimmed(19), "  Wird kein Hotkey gewünscht darf ein Leerzeichen stehen.");
  EXPECT_EQ(s.RowTrimmed(20),
            "  Für Versandbezeichnung gibt es zwei reservierte Worte die im Velkora-");
  EXPECT_EQ(s.RowTrimmed(21), "  programm Eingabefunktionen aufrufen.");
  EXPECT_EQ(s.RowTrimmed(22),
            "  1. reservierte Wort (BANKEINZUG)  welches eine Kontodateneingabe steuert.");
  EXPECT_EQ(s.RowTrimmed(23),
            "  2. reservierte Wort (KREDITKARTE) welches eine Karten-Nr.Eingabe steuert.");
  EXPECT_EQ(s.Attribute(11, 14), kField);
  EXPECT_EQ(s.Attribute(11, 67), kField);
  EXPECT_EQ(s.Attribute(11, 72), kText);
  EXPECT_EQ(s.Attribute(16, 43), kField);
  EXPECT_EQ(ShipNames[5], std::string(44, 'x'));
}

TEST(PaymentTypesEditor, HotkeyMustOccurInTheName) {
  // The comparison minds capitals: b is not found in the first name, so its first character (
  // takes its place. A blank hotkey is stored as empty and passes. An emptied name has no first
  // character to offer, so X becomes empty. In the last row K and x are both refused, giving two
  // beeps, before V is accepted.
  const struct {
    std::vector<std::string> tries;
    const char* hotkey;
    int beeps;
  } cases[] = {
      {{"B", "(BANKEINZUG) Lastschrift"}, "B", 0},
      {{"b", "(BANKEINZUG) Lastschrift", "", ""}, "(", 1},
      {{" ", "Post"}, "", 0},
      {{"X", "\x19", "", ""}, "", 1},
      {{"k", "Vorkasse"}, "k", 0},
      {{"K", "Vorkasse", "x", "Vorkasse", "V", ""}, "V", 2},
  };
  for (const auto& c : cases) {
    Session s;
    TypePayment(s, {{1, TypeRow{c.tries, {""}}}});
    s.Call(EditPaymentTypes);
    EXPECT_EQ(ShipHotkeys[1], c.hotkey) << "hotkey " << c.tries[0] << ", name " << c.tries[1];
    EXPECT_EQ(s.Beeps(), c.beeps) << "hotkey " << c.tries[0] << ", name " << c.tries[1];
    EXPECT_EQ(s.Keys().Remaining(), 0u) << "hotkey " << c.tries[0];
  }
}

TEST(PaymentTypesEditor, WrongHotkeyIsReplacedByTheNamesFirstCharacterAndTheRowEditedAgain) {
  Session s;
  // The stored name loses its leading blanks, but the row still shows them: 2 blanks and 24
  // characters leave 18 of the 44 cells.
  Edits(s, {"b", "  (BANKEINZUG) Lastschrift"});
  RunUntilKeysEnd(s, EditPaymentTypes);
  EXPECT_EQ(s.Beeps(), 1);
  EXPECT_EQ(ShipHotkeys[1], "(");
  EXPECT_EQ(ShipNames[1], "(BANKEINZUG) Lastschrift");
  EXPECT_EQ(s.RowTrimmed(10),
            "      1     ►(◄   >  (BANKEINZUG) Lastschrift" + Blanks(18) + "< >     <");
}

TEST(PaymentTypesEditor, CostsAreStoredByTheAmountMask) {
  // Amounts outside 0.00 to 99.99 are brought to the nearer limit with a beep and edited again.
  // Text without a number and an emptied field store 0.00 silently.
  const struct {
    std::vector<std::string> tries;
    const char* stored;
    int beeps;
  } cases[] = {
      {{"12,50"}, "12.50", 0},  {{"5"}, " 5.00", 0},        {{"150", ""}, "99.99", 1},
      {{"-3", ""}, " 0.00", 1}, {{"\x19"}, " 0.00", 0},     {{"abc"}, " 0.00", 0},
      {{"2,5"}, " 2.50", 0},    {{"150", "7"}, " 7.00", 1},
  };
  for (const auto& c : cases) {
    Session s;
    // The same tries go to the cost of type 3 and to the cost for abroad, which is why the beeps
    // are counted twice below.
    TypePayment(s, {{3, TypeRow{{"", ""}, c.tries}}}, {""}, c.tries);
    s.Call(EditPaymentTypes);
    EXPECT_EQ(ShipCosts[3], c.stored) << "typed " << c.tries[0];
    EXPECT_EQ(ForeignCost, c.stored) << "typed " << c.tries[0];
    EXPECT_EQ(s.Beeps(), 2 * c.beeps) << "typed " << c.tries[0];
  }
}

TEST(PaymentTypesEditor, ClampedCostIsOfferedAgainInTheField) {
  Session s;
  // An empty list for the last cost stops the pass right before that field, so the 150 is typed
  // there.
  TypePayment(s, {}, {""}, {});
  Edits(s, {"150"});
  RunUntilKeysEnd(s, EditPaymentTypes);
  EXPECT_EQ(s.Beeps(), 1);
  EXPECT_EQ(ForeignCost, "99.99");
  EXPECT_EQ(Cells(16, 66, 7), "►99.99◄");
}

TEST(PaymentTypesEditor, OrdersFromAbroadAreJNOrEmpty) {
  // A wrong letter is replaced by N and offered again: after x, RETURN accepts the N, while j
  // overwrites it. A blank or an emptied field is stored as empty without a beep.
  const struct {
    std::vector<std::string> tries;
    const char* stored;
    int beeps;
  } cases[] = {
      {{"j"}, "J", 0},      {{"n"}, "N", 0},   {{"x", ""}, "N", 1},
      {{"X", "j"}, "J", 1}, {{"\x19"}, "", 0}, {{" "}, "", 0},
  };
  for (const auto& c : cases) {
    Session s;
    ForeignOrders = "J";
    TypePayment(s, {}, c.tries, {"3"});
    s.Call(EditPaymentTypes);
    EXPECT_EQ(ForeignOrders, c.stored) << "typed " << Show(c.tries[0]);
    EXPECT_EQ(s.Beeps(), c.beeps) << "typed " << Show(c.tries[0]);
    // The cost is edited whatever the answer was.
    EXPECT_EQ(ForeignCost, " 3.00") << "typed " << Show(c.tries[0]);
  }
}

TEST(PaymentTypesEditor, F7FromTheMainMenuKeepsTheValuesForTheParameterFile) {
  Session s;
  s.Type("J").Press(keys::F(7));
  TypePayment(s, {{1, TypeRow{{"V", "  Vorkasse  "}, {"4,5"}}}}, {"n"});
  s.Press(keys::kEscape);
  ASSERT_TRUE(s.Run());
  std::string file = s.ReadFile("VA004D17.DAT");
  EXPECT_EQ(ParameterFileLine(file, 36), "V");
  EXPECT_EQ(ParameterFileLine(file, 37), "Vorkasse");
  EXPECT_EQ(ParameterFileLine(file, 38), " 4.50");
  EXPECT_EQ(ParameterFileLine(file, 51), "N");
  EXPECT_EQ(ParameterFileLine(file, 52), " 0.00");
}

}  // namespace
