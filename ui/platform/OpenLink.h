// Opening a link in the user's default web browser.
#pragma once

#include <QString>

namespace lanxitong {

// Hands the link to the desktop, which opens it in the default browser shown
// normally. Answers whether the desktop took it (false when no browser or
// opener could be started).
bool OpenLink(const QString& link);

}  // namespace lanxitong
