#include "ui/Style.h"

#include <QApplication>
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QMetaEnum>
#include <QStyleFactory>
#include <optional>

#include "ui/MessageBox.h"

namespace lanxitong {

namespace {

constexpr char kActiveStyleProperty[] = "lanxitong_activeStyle";

[[noreturn]] void fail(const QString& what) { throw StyleError(what.toStdString()); }

template <class Enum>
std::optional<Enum> enumByName(const QString& name) {
  const QMetaEnum meta = QMetaEnum::fromType<Enum>();
  bool ok = false;
  const int value = meta.keyToValue(name.toLatin1().constData(), &ok);
  if (!ok) return std::nullopt;
  return static_cast<Enum>(value);
}

// The colours of one group ("All" for every group) put into `palette`.
void readGroup(const QJsonObject& colours, std::optional<QPalette::ColorGroup> group,
               QPalette& palette) {
  for (auto entry = colours.begin(); entry != colours.end(); ++entry) {
    const auto role = enumByName<QPalette::ColorRole>(entry.key());
    if (!role || *role == QPalette::NColorRoles)
      fail(QStringLiteral("Palette: unknown colour role \"%1\"").arg(entry.key()));
    const QString text = entry.value().toString();
    const QColor colour = QColor::fromString(text);
    if (!text.startsWith(u'#') || !colour.isValid())
      fail(QStringLiteral("Palette: bad colour \"%1\" for %2").arg(text, entry.key()));
    if (group) {
      palette.setColor(*group, *role, colour);
    } else {
      palette.setColor(*role, colour);
    }
  }
}

QByteArray readFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) fail(QStringLiteral("Cannot read %1").arg(path));
  return file.readAll();
}

}  // namespace

QPalette readPalette(const QByteArray& json) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(json, &error);
  if (error.error != QJsonParseError::NoError || !document.isObject())
    fail(QStringLiteral("Palette: not a JSON object"));
  const QJsonObject groups = document.object();
  QPalette palette;
  // "All" first, so that a group's own colours override it.
  if (groups.contains(QLatin1String("All"))) {
    if (!groups[QLatin1String("All")].isObject())
      fail(QStringLiteral("Palette: \"All\" is no object"));
    readGroup(groups[QLatin1String("All")].toObject(), std::nullopt, palette);
  }
  for (auto entry = groups.begin(); entry != groups.end(); ++entry) {
    if (entry.key() == QLatin1String("All")) continue;
    const auto group = enumByName<QPalette::ColorGroup>(entry.key());
    if (!group || *group >= QPalette::NColorGroups)
      fail(QStringLiteral("Palette: unknown colour group \"%1\"").arg(entry.key()));
    if (!entry.value().isObject())
      fail(QStringLiteral("Palette: \"%1\" is no object").arg(entry.key()));
    readGroup(entry.value().toObject(), *group, palette);
  }
  return palette;
}

bool applyStyle(const QString& name, bool showErrorBox, const QString& folder) {
  auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (!application) throw StyleError("No application object");

  const QString active = activeStyleName();
  if (!active.isEmpty() && active.compare(name, Qt::CaseInsensitive) == 0) return true;

  const QDir styles(folder);
  QString found;
  for (const QString& entry : styles.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
    if (entry.compare(name, Qt::CaseInsensitive) == 0) {
      found = entry;
      break;
    }
  }
  if (found.isEmpty()) {
    if (showErrorBox) {
      showBox(QMessageBox::Critical, QCoreApplication::translate("lanxitong::Style", "Error"),
              QCoreApplication::translate("lanxitong::Style", "Style '%1' not found").arg(name),
              QCoreApplication::translate("lanxitong::Style", "&Close"));
    }
    return false;
  }

  const QDir style(styles.filePath(found));
  const QPalette palette = readPalette(readFile(style.filePath(QStringLiteral("palette.json"))));
  const QString sheet = QString::fromUtf8(readFile(style.filePath(QStringLiteral("style.qss"))));
  if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
    QApplication::setStyle(fusion);
  QApplication::setPalette(palette);
  application->setStyleSheet(sheet);
  application->setProperty(kActiveStyleProperty, found);
  return true;
}

QString activeStyleName() {
  const QCoreApplication* application = QCoreApplication::instance();
  return application ? application->property(kActiveStyleProperty).toString() : QString();
}

}  // namespace lanxitong
