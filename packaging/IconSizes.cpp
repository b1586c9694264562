// lanxitong-icon-sizes: makes the hicolor theme's bitmaps of the program's
// icon from its one source image, at build time.
//
//   lanxitong-icon-sizes SOURCE.png OUTPUT-FOLDER SIZE...
//
// Writes OUTPUT-FOLDER/<SIZE>x<SIZE>/apps/lanxitong.png for each SIZE, scaled
// smoothly from SOURCE with its transparency kept. Exit status 0, or 1 with
// one line on standard error.
#include <QDir>
#include <QImage>
#include <QString>
#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[]) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s SOURCE.png OUTPUT-FOLDER SIZE...\n", argv[0]);
    return 1;
  }
  const QImage source(QString::fromLocal8Bit(argv[1]));
  if (source.isNull()) {
    std::fprintf(stderr, "lanxitong-icon-sizes: cannot read %s\n", argv[1]);
    return 1;
  }
  const QImage image = source.convertToFormat(QImage::Format_ARGB32);
  const QDir output(QString::fromLocal8Bit(argv[2]));
  for (int i = 3; i < argc; ++i) {
    char* end = nullptr;
    const long size = std::strtol(argv[i], &end, 10);
    if (*end != '\0' || size < 1 || size > 1024) {
      std::fprintf(stderr, "lanxitong-icon-sizes: not a size: %s\n", argv[i]);
      return 1;
    }
    const QString folder = QStringLiteral("%1x%1/apps").arg(size);
    if (!output.mkpath(folder)) {
      std::fprintf(stderr, "lanxitong-icon-sizes: cannot make %s\n", qPrintable(folder));
      return 1;
    }
    const int side = static_cast<int>(size);
    const QImage scaled =
        image.width() == side && image.height() == side
            ? image
            : image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const QString file = output.filePath(folder + QStringLiteral("/lanxitong.png"));
    if (!scaled.save(file, "PNG")) {
      std::fprintf(stderr, "lanxitong-icon-sizes: cannot write %s\n", qPrintable(file));
      return 1;
    }
  }
  return 0;
}
