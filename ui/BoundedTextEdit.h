// The window's multi-line text boxes: any paste survived, and bounded as a
// result is.
#pragma once

#include "ui/platform/PasteSafeTextEdit.h"

namespace lanxitong {

// A PasteSafeTextEdit whose pasted or dropped text is bounded as an added
// result is (boundedAddedLines), room being made in the box first (makeRoom):
// a pasted line is as costly to lay out as an appended one (a 1 MB line took
// minutes).
class BoundedTextEdit : public PasteSafeTextEdit {
  Q_OBJECT
 public:
  using PasteSafeTextEdit::PasteSafeTextEdit;

 protected:
  void insertPastedText(const QString& text) override;
};

}  // namespace lanxitong
