/*
 * Turns style text into a name, a palette and a style sheet, and applies the style whose name is
 * asked for. TryApplyStyle reads each file of the resource folder through ParseStyle before it
 * touches the application, so a StyleError leaves the look unchanged. The active name lives in a
 * dynamic property of the application object, which ActiveStyleName reads back and the next
 * TryApplyStyle checks first.
 */
#include "ui/platform/StyleLoader.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QMetaEnum>
#include <QStringList>
#include <QStyleFactory>
#include <optional>

#include "ui/platform/MessageBox.h"

namespace lanxitong {

namespace {

constexpr char kActiveStyleProperty[] = "lanxitong_activeStyle";

[[noreturn]] void Fail(int lineNumber, const QString& what) {
  throw StyleError(
      QStringLiteral("Style data, line %1: %2").arg(lineNumber).arg(what).toStdString());
}

template <class Enum>
std::optional<Enum> EnumByName(const QString& name) {
  // Keys match by exact letter case: "Window" is found, "window" is not. Counting keys such as
  // NColorRoles are found too, so callers must reject them.
  const QMetaEnum meta = QMetaEnum::fromType<Enum>();
  bool ok = false;
  const int value = meta.keyToValue(name.toLatin1().constData(), &ok);
  if (!ok) return std::nullopt;
  return static_cast<Enum>(value);
}

}  // namespace

StyleData ParseStyle(const QByteArray& data) {
  const QString text = QString::fromUtf8(data);
  const QStringList lines = text.split(u'\n');
  StyleData style;

  const QString header = lines.value(0).trimmed();
  if (!header.startsWith(QLatin1String("LXSTYLE ")) || header.mid(8).trimmed().isEmpty())
    Fail(1, QStringLiteral("expected \"LXSTYLE <name>\""));
  style.name = header.mid(8).trimmed();

  qsizetype index = 1;
  bool sheetFound = false;
  for (; index < lines.size(); ++index) {
    const QString line = lines[index].trimmed();
    const int lineNumber = static_cast<int>(index + 1);
    if (line.isEmpty() || line.startsWith(u'#')) continue;
    if (line == QLatin1String("stylesheet")) {
      sheetFound = true;
      ++index;
      break;
    }
    const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
    if (words.value(0) != QLatin1String("palette") || words.size() < 3 || words.size() > 4)
      Fail(lineNumber, QStringLiteral("expected \"palette <Role> [<Group>] <colour>\""));
    const auto role = EnumByName<QPalette::ColorRole>(words[1]);
    if (!role || *role == QPalette::NColorRoles)
      Fail(lineNumber, QStringLiteral("unknown colour role \"%1\"").arg(words[1]));
    const QColor colour = QColor::fromString(words.back());
    // QColor also understands names such as "red"; the test for # keeps the format to hex colours.
    if (!colour.isValid() || !words.back().startsWith(u'#'))
      Fail(lineNumber, QStringLiteral("bad colour \"%1\"").arg(words.back()));
    if (words.size() == 4) {
      const auto group = EnumByName<QPalette::ColorGroup>(words[2]);
      // Besides the count itself this turns away Current and All, which lie above it.
      if (!group || *group >= QPalette::NColorGroups)
        Fail(lineNumber, QStringLiteral("unknown colour group \"%1\"").arg(words[2]));
      style.palette.setColor(*group, *role, colour);
    } else {
      // Later lines win: this one also overwrites a colour that an earlier line set for a single
      // group.
      style.palette.setColor(*role, colour);
    }
  }
  if (!sheetFound) Fail(static_cast<int>(lines.size()), QStringLiteral("no \"stylesheet\" line"));
  // The index is already past the "stylesheet" line. If that was the last line, mid() gives an
  // empty list and the sheet is empty, which is accepted.
  style.styleSheet = lines.mid(index).join(u'\n');
  return style;
}

bool TryApplyStyle(const QString& name, bool showErrorBox, const QString& resourceDir) {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (!app) throw StyleError("No application object");

  // With no active style, an empty requested name would compare equal, hence the second test.
  if (ActiveStyleName().compare(name, Qt::CaseInsensitive) == 0 && !ActiveStyleName().isEmpty())
    return true;

  // Register every carried style under its own name; the first of a name wins.
  std::optional<StyleData> found;
  const QDir dir(resourceDir);
  // The loop goes on after a match, so a malformed file throws even when the wanted style was
  // found before it. Sorting by file name settles which duplicate is first.
  for (const QString& entry : dir.entryList(QDir::Files, QDir::Name)) {
    QFile file(dir.filePath(entry));
    if (!file.open(QIODevice::ReadOnly))
      throw StyleError(QStringLiteral("Cannot read style resource %1").arg(entry).toStdString());
    StyleData style = ParseStyle(file.readAll());
    if (!found && style.name.compare(name, Qt::CaseInsensitive) == 0) found = std::move(style);
  }

  if (!found) {
    if (showErrorBox) {
      ShowBox(QMessageBox::Critical, QStringLiteral("Error"),
              QStringLiteral("Style '%1' not found").arg(name), QStringLiteral("&Close"));
    }
    return false;
  }

  // QApplication takes ownership of the base style. If Fusion cannot be created, the current base
  // stays and the palette and sheet still apply.
  if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
    QApplication::setStyle(fusion);
  QApplication::setPalette(found->palette);
  app->setStyleSheet(found->styleSheet);
  // Keeps the spelling from the style data, not the caller's.
  app->setProperty(kActiveStyleProperty, found->name);
  return true;
}

QString ActiveStyleName() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app ? app->property(kActiveStyleProperty).toString() : QString();
}

}  // namespace lanxitong
