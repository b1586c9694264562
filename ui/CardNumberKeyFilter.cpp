#include "ui/CardNumberKeyFilter.h"

#include <QComboBox>
#include <QLineEdit>

namespace lanxitong {

bool CardNumberKeyFilter::Passes(QChar typed) {
  const char16_t code = typed.unicode();
  return code == 8 || code == 13 || code == u'.' || (code >= u'0' && code <= u'9');
}

CardNumberKeyFilter::CardNumberKeyFilter(QWidget* target) : CharacterFilter(target, &Passes) {}

void CardNumberKeyFilter::Install(QComboBox* box) {
  new CardNumberKeyFilter(box);
  new CardNumberKeyFilter(box->lineEdit());
}

}  // namespace lanxitong
