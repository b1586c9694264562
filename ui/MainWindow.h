// The main window: its components, its handlers and the state of the unit.
#pragma once

#include <QChar>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>
#include <QTabWidget>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "settings/IniFile.h"
#include "settings/SettingsPath.h"
#include "ui/QueryRunner.h"
#include "ui/platform/Forms.h"

namespace Ui {
class TForm1;
}

namespace lanxitong {

class TForm1 : public TForm {
  Q_OBJECT
 public:
  // What the window reaches outside itself. The program uses the defaults;
  // tests point them at a temporary folder and a loopback server.
  struct Seams {
    // Where the settings file is read and written: Config.ini beside the
    // executable, or in the user's folder when the executable's folder is
    // locked. Asked once per run.
    std::function<SettingsLocation()> settingsLocation;
    // The card query, run on a worker thread: QueryCard against the built-in
    // query server, abandoned through the token when the window is closed.
    QuerySeam queryCard;
    // Opens a link in the default browser; answers whether it could.
    std::function<bool(const QString&)> openLink;
  };

  explicit TForm1(Seams seams = {});
  ~TForm1() override;

  // Components, in declaration order; the window owns them all.
  TStatusBar* StatusBar1;
  QPushButton* Button1;
  QPushButton* Button2;
  QTabWidget* PageControl1;
  QWidget* TabSheet1;
  QWidget* TabSheet2;
  QLabel* Label1;
  QGroupBox* GroupBox2;
  QComboBox* ComboBox_Url;
  QLabel* Label2;
  QLineEdit* Edit_SoftVer;
  QPushButton* Button3;
  QPlainTextEdit* Memo1;
  QPushButton* Button4;
  QWidget* TabSheet3;
  QPlainTextEdit* Memo2;

  // Handlers, bound to the components' events by the constructor.
  void FormCreate(QObject* sender);
  void Button1Click(QObject* sender);
  void Button2Click(QObject* sender);
  void ComboBox_UrlDblClick(QObject* sender);
  void ComboBox_UrlKeyPress(QObject* sender, QChar& key);
  void Button4Click(QObject* sender);
  void Button3Click(QObject* sender);

 private:
  std::unique_ptr<Ui::TForm1> ui_;
  Seams seams_;
  // The settings file of this run, decided when the window is created.
  std::optional<SettingsLocation> settingsLocation_;
  // The status bar's text at start (the contact line), shown again after a
  // query that found the card.
  QString contactLine_;
  // Runs the query off the window's thread; destroyed (abandoning a query
  // still running) before the components.
  std::unique_ptr<QueryRunner> queryRunner_;
};

// The state of the unit.
extern TForm1* Form1;
extern QString ProductCode;
extern QString ProductTitle;
extern std::unique_ptr<IniFile> SettingsIni;

}  // namespace lanxitong
