// Adding result lines to the results box (a multi-line text control).
#pragma once

#include <QString>

class QPlainTextEdit;

namespace lanxitong {

// Appends `text` to the box as one or more lines.
//
// The box's text has one kind of line break (a paragraph end, "\n" in
// toPlainText()); the lines of `text` are its ResultLines
// (query/extract/ResultLines.h: they end at CR LF, a lone CR or a lone LF),
// the rule the terminal command follows too. No other character starts a
// line: U+2028 and U+2029 show as no-break spaces, U+FDD0 and U+FDD1 as
// U+FFFD. Then:
//   - when the box is empty or its last line is empty (the text ends with a
//     line break): text, line break;
//   - otherwise (a last line left unfinished): line break, text, and a second
//     line break when `text` is empty.
// So successive calls put their lines one below the other with no blank line
// between, and an empty text adds one empty line. The caret moves to the end
// of the text, which is scrolled into view.
//
// Far beyond any real result, the text is shortened and the box's oldest
// lines dropped (ResultsBounds), so that appending takes a bounded time and the
// box a bounded memory whatever `text` is.
void appendResultLines(QPlainTextEdit* box, const QString& text);

// What a screen reader is told of a result `text`: its lines (ResultLines),
// the balance line (the first that holds "卡内余额") first and the others in
// their order, one per line; at most the first 16 lines, each cut at 200
// characters.
QString resultAnnouncement(const QString& text);

}  // namespace lanxitong
