#include "ui/ResultsBounds.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <cstddef>
#include <string_view>

#include "query/extract/ResultLines.h"

namespace lanxitong {

QString omittedLinesLine(qsizetype omitted) {
  return QCoreApplication::translate("lanxitong::ResultsBounds", "%1（另有 %2 行未显示）",
                                     "stands for lines of a result left out")
      .arg(QChar(ResultsBounds::kCutMark))
      .arg(omitted);
}

QString boundedAddedLines(const QString& text) {
  if (text.size() <= ResultsBounds::kLineUnits) return text;
  const std::u16string_view units(reinterpret_cast<const char16_t*>(text.utf16()),
                                  static_cast<std::size_t>(text.size()));
  const std::size_t size = units.size();

  QString shown;
  qsizetype shownLines = 0;
  std::size_t start = 0;  // of the next line
  bool changed = false;
  while (true) {
    // Nothing after the last break is the empty line that ends the text: it
    // costs nothing and keeps the text's ending.
    if (start < size &&
        (shownLines >= ResultsBounds::kAddedLines || shown.size() >= ResultsBounds::kAddedUnits)) {
      // The lines from `start` on; a break that ends the text (its last
      // unit a CR or an LF) starts no line here.
      const std::u16string_view rest = units.substr(start);
      qsizetype omitted = qsizetype(CountLineBreaks(rest));
      if (FindLineBreak(rest, rest.size() - 1).length == 0) ++omitted;
      shown += omittedLinesLine(omitted);  // after the break of the last line shown
      changed = true;
      break;
    }
    const LineBreak end = FindLineBreak(units, start);
    qsizetype length = qsizetype(end.at - start);
    if (length > ResultsBounds::kLineUnits) {
      length = ResultsBounds::kLineUnits;
      // Not between the two halves of a surrogate pair.
      if (QChar::isHighSurrogate(units[start + length - 1])) --length;
      shown.append(QStringView(units.data() + start, length));
      shown += QChar(ResultsBounds::kCutMark);
      changed = true;
    } else {
      shown.append(QStringView(units.data() + start, length));
    }
    ++shownLines;
    if (end.length == 0) break;
    shown.append(QStringView(units.data() + end.at, qsizetype(end.length)));  // as it came
    start = end.at + end.length;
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
