/*
 * Builds the words shown for a failure from its exception_ptr, which can be examined only by
 * throwing it again and catching it. The message comes from the innermost nested exception that
 * has one, but the class name from the outermost.
 */
#include "ui/ErrorText.h"

#include <QCoreApplication>
#include <cstdlib>
#include <optional>
#include <typeinfo>

#if defined(__GNUG__)
#include <cxxabi.h>
#endif

namespace lanxitong {

namespace {

// The message of a failure of a known class, looking through nested failures
// for the innermost non-empty one; nullopt for a failure of no known class.
std::optional<QString> knownMessage(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    QString own = QString::fromUtf8(e.what());
    try {
      // Does nothing when `e` wraps no other exception; otherwise the catch below goes one level
      // deeper.
      std::rethrow_if_nested(e);
    } catch (...) {
      std::optional<QString> inner = knownMessage(std::current_exception());
      // An inner failure that is empty or of unknown class gives way to this level's own message.
      if (inner && !inner->isEmpty()) return inner;
    }
    return own;
  } catch (...) {
    return std::nullopt;
  }
}

QString demangled(const char* name) {
#if defined(__GNUG__)
  int status = 0;
  char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  if (status == 0 && readable) {
    QString result = QString::fromUtf8(readable);
    // The demangler allocates its result with malloc, so it must be freed here.
    std::free(readable);
    return result;
  }
#endif
  return QString::fromUtf8(name);
}

}  // namespace

QString exceptionMessage(std::exception_ptr failure) {
  if (!failure) return QString();
  // The fallback is for unknown classes only; a std::exception with an empty what() keeps its
  // empty message.
  return knownMessage(failure).value_or(
      QCoreApplication::translate("lanxitong::ErrorDisplay", "Unknown exception"));
}

QString defaultErrorText(std::exception_ptr failure) {
  QString text = exceptionMessage(failure);
  if (!text.isEmpty() && text.back().unicode() > u'.') text += u'.';
  return text;
}

QString exceptionClassName(std::exception_ptr failure) {
  if (!failure) return QStringLiteral("Unknown");
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    // Through the reference, typeid names the class actually thrown, not std::exception.
    return demangled(typeid(e).name());
  } catch (...) {
#if defined(__GNUG__)
    // Names even a thrown non-exception: `throw 5` gives "int".
    if (const std::type_info* type = abi::__cxa_current_exception_type())
      return demangled(type->name());
#endif
    return QStringLiteral("Unknown");
  }
}

QString lastResortText(std::exception_ptr failure, const QString& exeFileName) {
  // One arg call fills all three places in a single pass, so a "%1" inside the message stays as it
  // is.
  return QCoreApplication::translate("lanxitong::ErrorDisplay", "Exception %1 in module %2.\n%3")
      .arg(exceptionClassName(failure), exeFileName, defaultErrorText(failure));
}

}  // namespace lanxitong
