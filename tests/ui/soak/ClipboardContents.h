// Puts each kind of content the soak draws on the clipboard or the primary
// selection.
#pragma once

#include <QClipboard>

#include "tests/ui/soak/Actions.h"

namespace lanxitong::soak {

// Sets `content` for `mode`. On a platform with no primary selection a
// selection change does nothing.
void SetContent(QClipboard::Mode mode, Content content);

}  // namespace lanxitong::soak
