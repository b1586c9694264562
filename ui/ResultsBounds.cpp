#include "ui/ResultsBounds.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

namespace lanxitong {

QString omittedLinesLine(qsizetype omitted) {
  return QCoreApplication::translate("lanxitong::ResultsBounds", "%1（另有 %2 行未显示）",
                                     "stands for lines of a result left out")
      .arg(QChar(ResultsBounds::kCutMark))
      .arg(omitted);
}

namespace {

bool isBreak(char16_t unit) { return unit == u'\r' || unit == u'\n'; }

// Position of the next line break at or after `from`, or `size`.
qsizetype nextBreak(const char16_t* units, qsizetype from, qsizetype size) {
  while (from < size && !isBreak(units[from])) ++from;
  return from;
}

// Units of the break at `at`: 2 for CR LF, else 1.
qsizetype breakLength(const char16_t* units, qsizetype at, qsizetype size) {
  return units[at] == u'\r' && at + 1 < size && units[at + 1] == u'\n' ? 2 : 1;
}

// Line breaks in [from, size), CR LF counted once.
qsizetype countBreaks(const char16_t* units, qsizetype from, qsizetype size) {
  qsizetype breaks = 0;
  for (qsizetype at = from; at < size; ++at) {
    // An LF ends a line; so does a CR that no LF follows.
    breaks +=
        units[at] == u'\n' || (units[at] == u'\r' && (at + 1 == size || units[at + 1] != u'\n'));
  }
  return breaks;
}

}  // namespace

QString boundedAddedLines(const QString& text) {
  const qsizetype size = text.size();
  if (size <= ResultsBounds::kLineUnits) return text;
  const auto* units = reinterpret_cast<const char16_t*>(text.utf16());

  QString shown;
  qsizetype shownLines = 0;
  qsizetype start = 0;  // of the next line
  bool changed = false;
  while (true) {
    // Nothing after the last break is the empty line that ends the text: it
    // costs nothing and keeps the text's ending.
    if (start < size &&
        (shownLines >= ResultsBounds::kAddedLines || shown.size() >= ResultsBounds::kAddedUnits)) {
      // The lines from `start` on; a break that ends the text starts no line.
      qsizetype omitted = countBreaks(units, start, size);
      if (!isBreak(units[size - 1])) ++omitted;
      shown += omittedLinesLine(omitted);  // after the break of the last line shown
      changed = true;
      break;
    }
    const qsizetype end = nextBreak(units, start, size);
    qsizetype length = end - start;
    if (length > ResultsBounds::kLineUnits) {
      length = ResultsBounds::kLineUnits;
      // Not between the two halves of a surrogate pair.
      if (QChar::isHighSurrogate(units[start + length - 1])) --length;
      shown.append(QStringView(units + start, length));
      shown += QChar(ResultsBounds::kCutMark);
      changed = true;
    } else {
      shown.append(QStringView(units + start, length));
    }
    ++shownLines;
    if (end == size) break;
    const qsizetype breakUnits = breakLength(units, end, size);
    shown.append(QStringView(units + end, breakUnits));  // as it came
    start = end + breakUnits;
  }
  return changed ? shown : text;
}

void makeRoom(QPlainTextEdit* box, const QString& added) {
  QTextDocument* document = box->document();
  const qsizetype addedLines = added.count(u'\n');
  if (document->blockCount() + addedLines <= ResultsBounds::kKeptLines &&
      document->characterCount() + added.size() <= ResultsBounds::kKeptUnits) {
    return;
  }
  // The oldest line to keep: walk back from the newest while both halves hold.
  QTextBlock oldestKept = document->lastBlock();
  int keptLines = 1;
  qsizetype keptUnits = oldestKept.length();
  for (QTextBlock before = oldestKept.previous(); before.isValid(); before = before.previous()) {
    if (keptLines + 1 > ResultsBounds::kKeptLines / 2 ||
        keptUnits + before.length() > ResultsBounds::kKeptUnits / 2) {
      break;
    }
    ++keptLines;
    keptUnits += before.length();
    oldestKept = before;
  }
  if (oldestKept.position() == 0) return;
  // The raw text has one unit per position, U+2029 between lines; unlike the
  // plain text it keeps no-break spaces as they are.
  box->setPlainText(document->toRawText().sliced(oldestKept.position()));
}

}  // namespace lanxitong
