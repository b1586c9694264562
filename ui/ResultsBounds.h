// How much the results box shows of one added text and keeps in all.
#pragma once

#include <QString>
#include <QtGlobal>

class QPlainTextEdit;

namespace lanxitong {

// The bounds of the results box, in UTF-16 units and lines. A card record is
// a few lines, well under 1 KB; every bound is more than ten times anything a
// real result comes near, so a real result is shown whole and as it is.
// They exist because a reply may carry all the exchange allows (a 16 MiB
// body: up to 16 M units on one line, or millions of lines), and the text
// control would otherwise
//   - lay out one long line in time that grows with the square of its length
//     (a 1 MB line froze the window for half a minute), and
//   - keep every line it was ever given (three results of 2.1 million lines
//     took the window from 590 MB to 1.47 GB).
struct ResultsBounds {
  // Units of one shown line; a longer line is cut there and ends in kCutMark.
  static constexpr qsizetype kLineUnits = 10'000;
  // Lines and units that one added text shows; in place of the rest comes one
  // line that tells how many lines were left out (omittedLinesLine).
  static constexpr qsizetype kAddedLines = 20'000;
  static constexpr qsizetype kAddedUnits = 1'000'000;
  // Lines and units that the box keeps. When an added text would take it
  // past either, the box first keeps only its newest lines within half of
  // each, so that this costly step comes seldom. Lines are bounded because
  // each costs the control memory of its own.
  static constexpr int kKeptLines = 60'000;
  static constexpr qsizetype kKeptUnits = 4'000'000;

  static constexpr char16_t kCutMark = u'…';

  // A short text is within every bound whatever its lines.
  static_assert(kLineUnits < kAddedLines && kLineUnits < kAddedUnits);
  // One added text (its lines cut, the omitted-lines line and the breaks the
  // box adds included) always fits in half of what the box keeps.
  static_assert(kAddedLines + 3 <= kKeptLines / 2);
  static_assert(kAddedUnits + 2 * (kLineUnits + 2) + 100 <= kKeptUnits / 2);
};

// The line that stands for `omitted` lines left out of an added text.
QString omittedLinesLine(qsizetype omitted);

// `text` within the bounds of one added text. Its lines are its ResultLines
// (query/extract/ResultLines.h), as the box's are. Lines longer than
// kLineUnits are cut; once the lines shown reach kAddedLines or kAddedUnits, the rest is
// replaced by omittedLinesLine (on a line of its own, with no break after it). The breaks that stay
// are left as they were. A text within the bounds comes back unchanged. Linear in the length of
// `text`.
QString boundedAddedLines(const QString& text);

// Makes room in `box` for `added` (its line breaks "\n"): when the box
// with `added` would hold more than kKeptLines lines or kKeptUnits units,
// only its newest whole lines within half of each bound stay (its last line
// always does). The document is then built anew from them, which is what
// lets the control release the dropped text (it keeps removed text for its
// undo history); the undo history, the caret and the selection start afresh.
void makeRoom(QPlainTextEdit* box, const QString& added);

}  // namespace lanxitong
