/*
 * Checks how a list of cards in text form becomes Card values, and how bad input is refused.
 * ParseCards works on text in memory and LoadCards on a file; both report trouble by throwing
 * CardFileError, whose message gives the line, and for a file its name as well. The tests share no
 * state, and the one that needs a bad file writes and removes its own.
 */
#include "tools/CardBook.h"

#include "tests/tools/TestClient.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace lanxitong::standin {
namespace {

// Seven lines give five cards. The byte order mark, CRLF, tabs, runs of spaces and a comment after
// the fields must not end up in any field.
TEST(ParseCards, ReadsCardsCommentsAndBlankLines) {
  const auto cards = ParseCards(
      "\xEF\xBB\xBF# sample cards\r\n"
      "10000001  12.34  2030-12-31\r\n"
      "\n"
      "\t20000002\t0\t2026-06-30   # trailing comment\n"
      "88888888 -1.5 2031-01-01 large\n"
      "99999999 error\n"
      "A-1.b_2 100.00 2000-02-29");  // no final line break
  // Stops the test on a wrong count, since the checks below index up to cards[4].
  ASSERT_EQ(cards.size(), 5u);
  EXPECT_EQ(cards[0].number, "10000001");
  EXPECT_EQ(cards[0].balance, "12.34");
  EXPECT_EQ(cards[0].validUntil, "2030-12-31");
  EXPECT_EQ(cards[0].kind, CardKind::kNormal);
  EXPECT_EQ(cards[1].number, "20000002");
  EXPECT_EQ(cards[1].balance, "0");
  // The balance is kept as the text that was written: "0" and "-1.5" are not padded to two
  // decimals.
  EXPECT_EQ(cards[2].balance, "-1.5");
  EXPECT_EQ(cards[2].kind, CardKind::kLarge);
  EXPECT_EQ(cards[3].number, "99999999");
  EXPECT_EQ(cards[3].kind, CardKind::kError);
  EXPECT_EQ(cards[4].number, "A-1.b_2");
}

TEST(ParseCards, EmptyTextHasNoCards) {
  EXPECT_TRUE(ParseCards("").empty());
  EXPECT_TRUE(ParseCards("# nothing here\n\n   \n").empty());
}

TEST(ParseCards, RefusesBadLinesNamingTheLine) {
  const struct {
    std::string_view text;
    std::string_view messagePart;
  } cases[] = {
      {"10000001", "line 1: expected"},
      {"# c\n10000001 12.34", "line 2: expected"},
      {"10000001 12.34 2030-12-31 large extra", "line 1: expected"},
      {"1000<b>1 12.34 2030-12-31", "line 1: card number"},
      {"卡10000001 12.34 2030-12-31", "line 1: card number"},
      {"10000001 12,34 2030-12-31", "line 1: balance"},
      {"10000001 12.345 2030-12-31", "line 1: balance"},
      {"10000001 .5 2030-12-31", "line 1: balance"},
      {"10000001 12. 2030-12-31", "line 1: balance"},
      {"10000001 12.34 2030-13-01", "line 1: end of validity"},
      {"10000001 12.34 30-12-31", "line 1: end of validity"},
      {"10000001 12.34 2030/12/31", "line 1: end of validity"},
      {"10000001 12.34 2030-12-31 huge", "line 1: unknown card kind"},
      {"99999999 error now", "line 1: an error card takes no further fields"},
      {"1 1 2030-01-01\n2 2 2030-01-01\n1 3 2030-01-01",
       "line 3: card 1 is listed twice (first on line 1)"},
      {"12345678901234567890123456789012345678901234567890123456789012345 1 2030-01-01",
       "line 1: card number is longer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      ParseCards(c.text);
      // ADD_FAILURE lets the loop go on to the remaining rows, where FAIL would leave the test.
      ADD_FAILURE() << "accepted";
    } catch (const CardFileError& e) {
      EXPECT_NE(std::string_view(e.what()).find(c.messagePart), std::string_view::npos) << e.what();
    }
  }
}

TEST(LoadCards, BundledCardsHoldWhatTheDemoAndBenchmarksUse) {
  const auto cards = LoadCards(STANDIN_SOURCE_CARDS);
  // Gives nullopt for a number that is not in the list. That never equals a CardKind, so a missing
  // card fails the comparison below without anything being dereferenced.
  const auto kindOf = [&](std::string_view number) -> std::optional<CardKind> {
    for (const Card& card : cards) {
      if (card.number == number) return card.kind;
    }
    return std::nullopt;
  };
  EXPECT_EQ(kindOf("10000001"), CardKind::kNormal);
  EXPECT_EQ(kindOf("88888888"), CardKind::kLarge);
  EXPECT_EQ(kindOf("99999999"), CardKind::kError);
}

TEST(LoadCards, UnreadableFileIsAnErrorNamingIt) {
  const auto folder = std::filesystem::temp_directory_path();
  const std::filesystem::path missing = standin_test::TempPath("no-such-file.txt");
  EXPECT_THROW(LoadCards(missing), CardFileError);
  try {
    // On Linux a directory can be opened for reading and fails only when it is read, so checking
    // the open alone could let a folder pass for an empty card file.
    LoadCards(folder);
    FAIL() << "a folder was read as a card file";
  } catch (const CardFileError& e) {
    EXPECT_NE(std::string(e.what()).find(folder.string()), std::string::npos) << e.what();
  }
}

TEST(LoadCards, BadLineMessageStartsWithTheFileName) {
  const std::filesystem::path file = standin_test::TempPath("bad-cards.txt");
  { std::ofstream(file) << "10000001 12.34 2030-12-31\nbroken line here too\n"; }
  // The stream above was a temporary, so the file is already flushed and closed when it is loaded.
  try {
    LoadCards(file);
    ADD_FAILURE() << "a bad file was accepted";
  } catch (const CardFileError& e) {
    // rfind with position 0 can match only at the start, so this asks whether the message begins
    // with the file name and line.
    EXPECT_EQ(std::string(e.what()).rfind(file.string() + ": line 2:", 0), 0u) << e.what();
  }
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace lanxitong::standin
