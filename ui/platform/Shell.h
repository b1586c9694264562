// Opening a link in the user's default web browser.
#pragma once

#include <QString>

namespace lanxitong {

// Hands the link to the desktop, which opens it in the default browser shown
// normally; whether that worked is not reported.
void ShellOpen(const QString& link);

}  // namespace lanxitong
