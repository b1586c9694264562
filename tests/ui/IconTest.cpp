// The program's icon as the build draws it from its one source drawing: every
// size the theme is promised, transparent wherever the card is not, the same
// bitmaps in the window's resources and in the Windows icon file; and the
// check itself against planted faults (a dark pixel in a rounded corner, a
// wave running past the card's edge).
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QSettings>
#include <QTest>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>

#include "lanxitong/BuildSettings.h"
#include "ui/Startup.h"

namespace {

// The card's rounded rectangle in the drawing's units, and the drawing's size.
struct Card {
  double width = 0, height = 0;  // of the drawing (its viewBox)
  double x = 0, y = 0, w = 0, h = 0, radius = 0;
};

Card ReadCard(const QString& svgPath) {
  QFile file(svgPath);
  Card card;
  if (!file.open(QIODevice::ReadOnly)) return card;
  QXmlStreamReader xml(&file);
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    const QXmlStreamAttributes a = xml.attributes();
    if (xml.name() == u"svg") {
      const QStringList box =
          a.value(QLatin1String("viewBox")).toString().split(u' ', Qt::SkipEmptyParts);
      if (box.size() == 4) {
        card.width = box[2].toDouble();
        card.height = box[3].toDouble();
      }
    } else if (a.value(QLatin1String("id")) == u"card") {
      card.x = a.value(QLatin1String("x")).toDouble();
      card.y = a.value(QLatin1String("y")).toDouble();
      card.w = a.value(QLatin1String("width")).toDouble();
      card.h = a.value(QLatin1String("height")).toDouble();
      card.radius = a.value(QLatin1String("rx")).toDouble();
    }
  }
  return card;
}

// Whether pixel (i, j) of an image `side` pixels wide lies wholly outside the
// card: its square's distance from the card's straight middle exceeds the
// corner radius.
bool OutsideCard(const Card& card, int side, int i, int j) {
  const double sx = card.width / side, sy = card.height / side;
  const double left = i * sx, right = (i + 1) * sx, top = j * sy, bottom = (j + 1) * sy;
  const double innerLeft = card.x + card.radius, innerRight = card.x + card.w - card.radius;
  const double innerTop = card.y + card.radius, innerBottom = card.y + card.h - card.radius;
  const double dx = std::max({0.0, innerLeft - right, left - innerRight});
  const double dy = std::max({0.0, innerTop - bottom, top - innerBottom});
  return std::hypot(dx, dy) > card.radius + 1e-9;
}

// Every fault of one drawn size, in words; empty when there is none.
QStringList IconFaults(const QImage& image, const Card& card, int side) {
  if (image.isNull()) return {QStringLiteral("no image")};
  if (image.width() != side || image.height() != side) {
    return {QStringLiteral("%1 x %2 instead of %3 x %3")
                .arg(image.width())
                .arg(image.height())
                .arg(side)};
  }
  if (!image.hasAlphaChannel()) return {QStringLiteral("no alpha channel")};
  QStringList faults;
  const int last = side - 1;
  for (const QPoint corner : {QPoint(0, 0), QPoint(last, 0), QPoint(0, last), QPoint(last, last)}) {
    if (qAlpha(image.pixel(corner)) != 0) {
      faults << QStringLiteral("corner (%1, %2) not transparent").arg(corner.x()).arg(corner.y());
    }
  }
  int outside = 0;
  QPoint first;
  for (int j = 0; j < side; ++j) {
    for (int i = 0; i < side; ++i) {
      if (OutsideCard(card, side, i, j) && qAlpha(image.pixel(i, j)) != 0) {
        if (outside++ == 0) first = QPoint(i, j);
      }
    }
  }
  if (outside) {
    faults << QStringLiteral("%1 pixels drawn outside the card, the first at (%2, %3)")
                  .arg(outside)
                  .arg(first.x())
                  .arg(first.y());
  }
  if (qAlpha(image.pixel(side / 2, side / 2)) != 255)
    faults << QStringLiteral("the card's middle not opaque");
  return faults;
}

QList<int> PromisedSizes() {
  QList<int> sizes;
  for (const QString& size : QStringLiteral(LANXITONG_ICON_SIZES).split(u','))
    sizes << size.toInt();
  return sizes;
}

QString ThemeFile(int size) {
  return QStringLiteral(LANXITONG_ICON_ROOT "/%1x%1/apps/lanxitong.png").arg(size);
}

quint32 Little(const QByteArray& bytes, qsizetype at, int length) {
  quint32 value = 0;
  for (int k = length - 1; k >= 0; --k) value = (value << 8) | static_cast<quint8>(bytes[at + k]);
  return value;
}

}  // namespace

class IconTest : public QObject {
  Q_OBJECT

 private:
  Card card_;

 private slots:
  void initTestCase() {
    card_ = ReadCard(QStringLiteral(LANXITONG_ICON_SVG));
    QVERIFY2(card_.width > 0 && card_.w > 0 && card_.radius > 0,
             "the drawing has a viewBox and a rounded rectangle with id \"card\"");
  }

  void everySizeIsCleanOutsideTheCard_data() {
    QTest::addColumn<int>("size");
    for (const int size : PromisedSizes()) QTest::addRow("%d px", size) << size;
  }
  void everySizeIsCleanOutsideTheCard() {
    QFETCH(int, size);
    const QStringList faults = IconFaults(QImage(ThemeFile(size)), card_, size);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
  }

  // The theme holds the promised sizes and no others, under the name the
  // desktop entry asks for (where the build makes one).
  void theThemeHoldsThePromisedSizesUnderTheEntrysName() {
    QStringList expected;
    for (const int size : PromisedSizes()) expected << QStringLiteral("%1x%1").arg(size);
    QStringList found =
        QDir(QStringLiteral(LANXITONG_ICON_ROOT)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(expected.begin(), expected.end());
    std::sort(found.begin(), found.end());
    QCOMPARE(found, expected);
#ifdef LANXITONG_DESKTOP_ENTRY
    const QSettings entry(QStringLiteral(LANXITONG_DESKTOP_ENTRY), QSettings::IniFormat);
    QCOMPARE(entry.value(QStringLiteral("Desktop Entry/Icon")).toString() + QStringLiteral(".png"),
             QFileInfo(ThemeFile(PromisedSizes().first())).fileName());
#endif
  }

  // The window's icon: every drawn size from the resources, and the desktop
  // entry's name as the desktop file name.
  void theWindowCarriesEverySize() {
    lanxitong::setUpApplication();
    QCOMPARE(QGuiApplication::desktopFileName(), QString::fromUtf8(lanxitong::ApplicationId));
    QList<int> shown;
    for (const QSize& size : QGuiApplication::windowIcon().availableSizes()) {
      QCOMPARE(size.width(), size.height());
      shown << size.width();
    }
    std::sort(shown.begin(), shown.end());
    QCOMPARE(shown, PromisedSizes());
    for (const int size : PromisedSizes()) {
      const QImage resource(QStringLiteral(":/icons/lanxitong-%1.png").arg(size));
      QCOMPARE(resource, QImage(ThemeFile(size)));
    }
  }

  // The Windows icon file: one PNG entry per size, each the theme's bitmap.
  void theWindowsIconFileHoldsEverySize() {
    QFile file(QStringLiteral(LANXITONG_ICON_ICO));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray ico = file.readAll();
    const QList<int> sizes = PromisedSizes();
    QVERIFY(ico.size() >= 6 + 16 * sizes.size());
    QCOMPARE(Little(ico, 0, 2), 0u);
    QCOMPARE(Little(ico, 2, 2), 1u);
    QCOMPARE(Little(ico, 4, 2), static_cast<quint32>(sizes.size()));
    for (qsizetype k = 0; k < sizes.size(); ++k) {
      const qsizetype entry = 6 + 16 * k;
      const int size = sizes[k];
      QCOMPARE(Little(ico, entry, 1), static_cast<quint32>(size % 256));
      QCOMPARE(Little(ico, entry + 1, 1), static_cast<quint32>(size % 256));
      QCOMPARE(Little(ico, entry + 6, 2), 32u);
      const quint32 length = Little(ico, entry + 8, 4), offset = Little(ico, entry + 12, 4);
      QVERIFY(offset + static_cast<qsizetype>(length) <= ico.size());
      QCOMPARE(QImage::fromData(ico.mid(offset, length), "PNG"), QImage(ThemeFile(size)));
    }
  }

  // The check finds what was wrong with the earlier bitmaps.
  void theCheckFindsPlantedFaults_data() {
    QTest::addColumn<QRect>("painted");  // in the 64 px image
    QTest::addColumn<QString>("fault");
    QTest::addRow("clean") << QRect() << QString();
    QTest::addRow("dark pixel in a rounded corner of the card")
        << QRect(4, 12, 1, 1)
        << QStringLiteral("1 pixels drawn outside the card, the first at (4, 12)");
    QTest::addRow("wave past the card's right edge")
        << QRect(56, 36, 6, 2)
        << QStringLiteral("2 pixels drawn outside the card, the first at (61, 36)");
    QTest::addRow("opaque image corner") << QRect(63, 63, 1, 1)
                                         << QStringLiteral(
                                                "corner (63, 63) not transparent; 1 pixels drawn "
                                                "outside the card, the first at (63, 63)");
  }
  void theCheckFindsPlantedFaults() {
    QFETCH(QRect, painted);
    QFETCH(QString, fault);
    QImage image(ThemeFile(64));
    QVERIFY(!image.isNull());
    image = image.convertToFormat(QImage::Format_ARGB32);
    if (!painted.isNull()) QPainter(&image).fillRect(painted, QColor(0, 0, 0, 255));
    QCOMPARE(IconFaults(image, card_, 64).join(QStringLiteral("; ")), fault);
  }
};

QTEST_MAIN(IconTest)
#include "IconTest.moc"
