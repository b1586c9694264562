/*
 * Sorts a caught exception into a kind by rethrowing it and letting the handlers pick the type. An
 * HttpError brings its own kind and status; the other exceptions leave the status at 0. Both the
 * sorting and the copying of the reason must stay free of escaping exceptions, because they run in
 * noexcept functions.
 */
#include "query/QueryFailure.h"

#include <new>

#include "query/http/HttpTypes.h"

namespace lanxitong {

namespace {

QueryFailureKind KindOf(HttpFailure failure) {
  switch (failure) {
    case HttpFailure::kResolve:
      return QueryFailureKind::kResolve;
    case HttpFailure::kConnect:
      return QueryFailureKind::kConnect;
    case HttpFailure::kTimeout:
      return QueryFailureKind::kTimeout;
    case HttpFailure::kStatus:
      return QueryFailureKind::kStatus;
    case HttpFailure::kReply:
      return QueryFailureKind::kReply;
    case HttpFailure::kCancelled:
      return QueryFailureKind::kCancelled;
  }
  // Reached only by a value outside the cases above; with no default label, a compiler can warn
  // when an enumerator is added but not mapped.
  return QueryFailureKind::kOther;
}

// The reason on one line; empty when there is no memory for it.
std::string OneLine(const char* what) noexcept {
  try {
    std::string line = what;
    for (char& c : line) {
      // Replaced one for one, so a CR LF pair becomes two spaces and the length stays the same.
      if (c == '\n' || c == '\r') c = ' ';
    }
    return line;
  } catch (...) {
    // An empty string needs no allocation, so this cannot throw in turn.
    return {};
  }
}

}  // namespace

QueryFailure DescribeFailure(std::exception_ptr thrown) noexcept {
  QueryFailure failure;
  try {
    // `thrown` must hold an exception: rethrowing a null pointer is undefined. The bad_alloc
    // handler has to stand before the std::exception one, its base, or kMemory would never be set.
    std::rethrow_exception(thrown);
  } catch (const HttpError& error) {
    failure.kind = KindOf(error.Kind());
    failure.status = error.Status();
    failure.reason = OneLine(error.what());
  } catch (const std::bad_alloc&) {
    failure.kind = QueryFailureKind::kMemory;
    failure.reason = OneLine("out of memory");
  } catch (const std::exception& error) {
    failure.reason = OneLine(error.what());
  } catch (...) {
  }
  return failure;
}

std::string_view FailureKindName(QueryFailureKind kind) {
  switch (kind) {
    case QueryFailureKind::kResolve:
      return "resolve";
    case QueryFailureKind::kConnect:
      return "connect";
    case QueryFailureKind::kTimeout:
      return "timeout";
    case QueryFailureKind::kStatus:
      return "status";
    case QueryFailureKind::kReply:
      return "reply";
    case QueryFailureKind::kCancelled:
      return "cancelled";
    case QueryFailureKind::kMemory:
      return "memory";
    case QueryFailureKind::kOther:
      break;
  }
  return "other";
}

}  // namespace lanxitong
