/*
 * Builds a font from a family list that Qt searches in order.
 */
#include "ui/platform/DeclaredFont.h"

#include <QStringList>

namespace lanxitong {

QFont DeclaredFont(const QString& family, int height) {
  QFont font;
  font.setFamilies({family, QStringLiteral("Microsoft YaHei"), QStringLiteral("Noto Sans CJK SC"),
                    QStringLiteral("Noto Sans SC"), QStringLiteral("WenQuanYi Micro Hei"),
                    QStringLiteral("PingFang SC"), QStringLiteral("Sans Serif")});
  // Qt rejects pixel sizes of zero or less: -16 and 16 both give 16, and 0 gives 13.
  font.setPixelSize(height < 0 ? -height : height > 0 ? height : 13);
  font.setWeight(QFont::Normal);
  font.setItalic(false);
  return font;
}

}  // namespace lanxitong
