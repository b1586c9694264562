// CutText and ReplaceAllText against their rules written plainly (the forms
// the fuzz targets use): every start and count around a text's ends and at
// the extremes, and random replacements in which the new text holds the old
// one, grows, shrinks or vanishes.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

#include "fuzz/ReferenceText.h"
#include "query/extract/TextOps.h"

namespace lanxitong {
namespace {

using namespace std::string_literals;

TEST(TextReference, CutTextAgreesOnEveryBound) {
  const long long extremes[] = {LLONG_MIN, LLONG_MIN + 1, -1, 0, 1, LLONG_MAX - 1, LLONG_MAX};
  for (const std::u16string& text : {u""s, u"a"s, u"ab\0c"s, u"\U0001F600xy"s}) {
    std::vector<long long> values(std::begin(extremes), std::end(extremes));
    for (long long v = -3; v <= static_cast<long long>(text.size()) + 3; ++v) values.push_back(v);
    for (long long start : values) {
      for (long long count : values) {
        ASSERT_EQ(CutText(text, start, count), reference::Cut(text, start, count))
            << ::testing::PrintToString(text) << " start " << start << " count " << count;
      }
    }
  }
}

TEST(TextReference, ReplaceAllTextAgreesOnRandomTexts) {
  std::mt19937 random(90210);
  const char16_t alphabet[] = {u'a', u'b', u'\r', u'\n', 0xD83D};
  const auto randomText = [&](std::size_t length, std::size_t letters) {
    std::u16string text(length, u'a');
    for (auto& unit : text) unit = alphabet[random() % letters];
    return text;
  };
  for (int round = 0; round < 5000; ++round) {
    const std::size_t letters = round % 3 == 0 ? 5 : 2;
    const std::u16string text = randomText(random() % 60, letters);
    const std::u16string oldText = randomText(random() % 4, letters);
    std::u16string newText = randomText(random() % 5, letters);
    if (round % 4 == 0) newText = u"\r\n" + oldText;  // as the label steps do
    ASSERT_EQ(ReplaceAllText(text, oldText, newText), reference::ReplaceAll(text, oldText, newText))
        << ::testing::PrintToString(oldText) << " -> " << ::testing::PrintToString(newText)
        << " in " << ::testing::PrintToString(text);
  }
}

}  // namespace
}  // namespace lanxitong
