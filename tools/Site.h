// What the stand-in query server answers: the card operator's query pages
// (GBK, like the real server's) and the maker's home page (UTF-8).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tools/CardBook.h"
#include "tools/HttpRequest.h"

namespace lanxitong::standin {

// One whole reply: status line, headers and body, ready for a single write.
// Shared by every connection that sends it.
using Reply = std::shared_ptr<const std::string>;

class Site {
 public:
  // Makes and encodes every card's page once, here, so that serving one is a
  // single write of ready bytes.
  explicit Site(const std::vector<Card>& cards);

  // The reply to a well-formed request:
  //   GET /lxtnet/qryCard.do?cardno=N  the card's result page; for an unknown
  //                                    number a page without a result; 500 for
  //                                    an error card
  //   GET / and GET /?v=...            the maker's home page
  //   another method on those paths    405
  //   anything else                    404
  Reply Answer(const RequestHead& request) const;

  // The reply to a request that could not be read: 400 (malformed) or 431
  // (head too large).
  Reply Refusal(int status) const;

 private:
  Reply HomePage(std::string_view target) const;

  std::unordered_map<std::string, Reply> cardReplies_;
  Reply unknownCard_;
  Reply missingNumber_;
  Reply notFound_;
  Reply notAllowed_;
  Reply badRequest_;
  Reply headerTooLarge_;
};

// The text in GBK (code page 936); a character that GBK lacks becomes "?".
std::string EncodeGbk(std::string_view utf8);

// The page of a known card, as UTF-8 text (before encoding). Exposed for tests
// and for size checks.
std::string CardPage(const Card& card);

}  // namespace lanxitong::standin
