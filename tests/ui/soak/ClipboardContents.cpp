/*
 * Builds a fresh QMimeData for the requested kind of content and hands it to the clipboard in one
 * call at the end. Clearing is the exception and returns early.
 */
#include "tests/ui/soak/ClipboardContents.h"

#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include "tests/ui/VanishingMimeData.h"

namespace lanxitong::soak {

namespace {

QString Megabyte(bool lines) {
  QString text;
  text.reserve(1'048'576);
  // Sizes count UTF-16 units, not bytes. Whole 25-unit pieces are added, so without line endings
  // the text ends at 41,944 pieces, 1,048,600 units.
  while (text.size() < 1'048'576) {
    text += QStringLiteral("澜溪通 0123456789 abcdefghij");
    if (lines && text.size() % 5 == 0) text += QStringLiteral("\r\n");
  }
  return text;
}

}  // namespace

void SetContent(QClipboard::Mode mode, Content content) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (mode == QClipboard::Selection && !clipboard->supportsSelection()) return;
  auto* data = new QMimeData;
  switch (content) {
    case Content::kCleared:
      // clear() takes no data, so the unused object is freed here.
      delete data;
      clipboard->clear(mode);
      return;
    // The object stays empty but is still set, unlike kCleared.
    case Content::kNoFormat:
      break;
    case Content::kText:
      data->setText(QStringLiteral("澜溪通卡 balance 12.34\nsecond line"));
      break;
    case Content::kNumber:
      data->setText(QStringLiteral("12345678"));
      break;
    case Content::kNumberLine:
      data->setText(QStringLiteral("12345678\r\n"));
      break;
    case Content::kMegabyte:
      data->setText(Megabyte(true));
      break;
    case Content::kMegabyteLine:
      data->setText(Megabyte(false));
      break;
    case Content::kImage:
      data->setImageData(QImage(8, 8, QImage::Format_RGB32));
      break;
    case Content::kHtml:
      data->setHtml(QStringLiteral("<b>12345678</b>"));
      break;
    case Content::kVanishing:
      delete data;
      data = new test::VanishingMimeData(QStringLiteral("123"));
      break;
    case Content::kCount:
      break;
  }
  // The clipboard takes ownership of data, so it must not be deleted afterwards.
  clipboard->setMimeData(data, mode);
}

}  // namespace lanxitong::soak
