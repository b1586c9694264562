// The program's one window: a card number box and the query that fills the
// results box, a page with the notice about the query service, a page with the
// maker's address; a status line under them.
#pragma once

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QString>
#include <QStringList>
#include <QTabWidget>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "settings/SettingsPath.h"
#include "ui/QueryRunner.h"
#include "ui/StatusTexts.h"

namespace Ui {
class MainWindow;
}

namespace lanxitong {

// The main window. Its layout is declared in MainWindow.ui; it holds all of
// its state. Closing it (退出, the title bar, Alt+F4) ends the program without
// a question, abandoning a query that still runs. While a query runs, the
// controls it would conflict with are disabled: the number box, the results
// box, 清空 and 软件更新 (which would take over the status line); 查询 keeps
// the focus and is inert. The outcome of a query is told in the status line
// and, for a screen reader, as 查询's accessible description.
class MainWindow : public QWidget {
  Q_OBJECT
 public:
  // What the window reaches outside itself. The program uses the defaults;
  // tests point them at a temporary folder and a loopback server.
  struct Seams {
    // Where the settings file is read and written: Config.ini beside the
    // executable, or in the user's folder when the executable's folder is
    // locked. Asked once per window.
    std::function<SettingsLocation()> settingsLocation;
    // The card query, run on a thread of its own: QueryCard against the
    // server below, abandoned through the token when the window is closed.
    QueryJob queryCard;
    // The server every query asks, and the status line names when a query
    // cannot reach it; the build's own by default.
    std::optional<QueryServer> queryServer;
    // Opens a link in the default browser; answers whether it could.
    std::function<bool(const QString&)> openLink;
  };

  // Builds the window from its layout, names it after the product and puts
  // the card number saved by the last query into the number box. A failure of
  // the settings is shown by the default error display and leaves the box
  // empty; the window is built all the same.
  explicit MainWindow(Seams seams = {}, QWidget* parent = nullptr);
  ~MainWindow() override;

  // The controls, by role. The window owns them all.
  QPushButton* quitButton() const;      // 退出: closes the window
  QPushButton* updateButton() const;    // 软件更新: openUpdatePage()
  QTabWidget* pages() const;            // the query page, 说明, 关于, in that order
  QWidget* queryPage() const;           // captioned with the product's title
  QGroupBox* queryGroup() const;        // the frame of the query page's controls
  QLabel* cardNumberLabel() const;      // 澜溪通号, the number box's caption
  QComboBox* cardNumberBox() const;     // the card number (editable, never any items)
  QPushButton* queryButton() const;     // 查询: query()
  QPlainTextEdit* resultsView() const;  // the results, one line each; editable
  QPushButton* clearButton() const;     // 清空: clearResults()
  QWidget* noticePage() const;          // 说明
  QPlainTextEdit* noticeView() const;   // the notice about the query service
  QWidget* aboutPage() const;           // 关于
  QLabel* makerAddressLabel() const;    // the maker's web address
  QStatusBar* statusLine() const;       // the status line at the bottom
  QLabel* statusLabel() const;          // its one text: contact line or query status
  // The status line's whole text; its label shows a shorter form of it where
  // it has one, and a text wider than the line shortened in the middle.
  QString statusText() const;

  // Shows the window, its frame centred in the work area of its screen, and
  // activates it.
  void showCentred();

  // True while a query runs (from the click on 查询 until its outcome is
  // shown, or the window is closed).
  bool isQueryRunning() const;

 signals:
  // The outcome of a query is shown (results, status line).
  void queryEnded();

 public slots:
  // 查询: saves the box's text to the settings file, then starts the card
  // query off the window's thread and returns; showOutcome() appends the
  // result's lines to the results box. The status line tells what runs and
  // how it ended. An empty box shows "请输入澜溪通卡号." and does nothing
  // else; a failed save goes to the default error display and makes no
  // request. Ignored while a query runs. When no thread can be started for
  // the query, it ends as a failed query.
  void query();
  // 清空: empties the results box; nothing else changes.
  void clearResults();
  // 软件更新: opens the maker's page for this product and its version in the
  // default browser; without a browser, the status line gives
  // the address.
  void openUpdatePage();
  // A left double-click on the number box: empties it (text and items).
  void clearCardNumber();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Tab and Shift+Tab: round tabOrder(), in opposite directions.
  bool focusNextPrevChild(bool next) override;
  // Abandons a query still running: its outcome is never shown.
  void closeEvent(QCloseEvent* event) override;

 private:
  // Puts the saved card number into the box.
  void restoreCardNumber();
  // The query's outcome: the results box and the status line; then the
  // controls are back.
  void showOutcome(const QueryOutcome& outcome);
  // Disables the controls a query conflicts with, makes 查询 inert and busy
  // and shows the busy cursor, or undoes that.
  void setQueryControlsBusy(bool busy);
  // A status text: `forms` holds it in the forms the line may show, longest
  // first. The first is whole in the line's tooltip and accessible
  // description; the line shows the first that fits it.
  void showStatus(const QStringList& forms);
  // Tells a screen reader `text` about `control` (the focused button) through
  // its accessible description, without moving the focus.
  static void announce(QWidget* control, const QString& text);
  // The controls Tab goes through, in order: 退出, 软件更新, the pages' tabs,
  // the current page's controls; among them, as places but no tab stops,
  // the maker's address on 关于 and, last, the status line.
  QList<QWidget*> tabOrder() const;
  // The settings file of this window, decided once.
  const SettingsLocation& settingsLocation();

  std::unique_ptr<Ui::MainWindow> ui_;
  Seams seams_;
  std::optional<SettingsLocation> settingsLocation_;
  // The status line's text at start (the contact line), shown again after a
  // query that found the card.
  QString contactLine_;
  // The status line's whole text (its label may show a shorter form, or the
  // text shortened).
  QString statusText_;
  // The status line shows its text shortened in the middle (none of its
  // forms fits).
  bool statusElided_ = false;
  // Runs the query off the window's thread; destroyed (cancelling a query
  // still running and waiting for its thread, which the token ends at once)
  // before the controls.
  std::unique_ptr<QueryRunner> queryRunner_;
  bool busy_ = false;
};

}  // namespace lanxitong
