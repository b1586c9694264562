// What the status bar says about a card query: while it runs, and after it.
#pragma once

#include <QString>
#include <QStringList>

#include "query/QueryCard.h"

namespace lanxitong {

// While the query of `number` (the box's text) runs: "正在查询 <number>…".
QString queryRunningText(const QString& number);

// The server's page is no result page.
QString cardNotFoundText();

// The one place where a failure of the query becomes words for the user: its
// kind, short and plain (no connection, no answer in time, an error status
// with its code, an unreadable reply, anything else). No connection and no
// answer in time name `server` (host and port); for the demonstration server
// they say that the stand-in server does not run or answer. Each fits the
// status line in both languages. The failure's detailed reason is not
// shown.
QString queryFailureText(const QueryFailure& failure, const QueryServer& server);

// The failure's words in the forms the status line may show, longest first:
// the first is the whole text (the line's tooltip and accessible
// description), the line shows the first that fits it. For the
// demonstration server that does not run, the text with the command that
// starts the stand-in server, with the server's address and without it,
// then queryFailureText's; for every other failure queryFailureText's alone.
QStringList queryFailureForms(const QueryFailure& failure, const QueryServer& server);

// 软件更新 found no browser to open `link`.
QString noBrowserText(const QString& link);

}  // namespace lanxitong
