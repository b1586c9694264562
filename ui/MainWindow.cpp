#include "ui/MainWindow.h"

#include <lanxitong/BuildSettings.h>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QStyle>
#include <QTabBar>
#include <QTextDocument>
#include <QUrl>
#include <string>
#include <string_view>

#include "query/QueryCard.h"
#include "settings/IniFile.h"
#include "ui/AccessibleControls.h"
#include "ui/CardNumberEdit.h"
#include "ui/CardNumberKeyFilter.h"
#include "ui/ErrorDisplay.h"
#include "ui/MessageBox.h"
#include "ui/Product.h"
#include "ui/ResultLines.h"
#include "ui/StatusTexts.h"
#include "ui_MainWindow.h"

namespace lanxitong {

namespace {

// Where the settings file keeps the last card number queried.
const std::u16string_view kSection = u"软件参数";
const std::u16string_view kCardNumberKey = u"卡号";

// The window's accessible interface. Qt gives a top-level QWidget the role of
// a client area, which AT-SPI calls a filler, so that a screen reader would
// not announce the program's window as a window: as the top-level window
// this one is a frame (QAccessible::Window). Only this class is answered;
// every control keeps the interface Qt gives it.
QAccessibleInterface* windowInterface(const QString& className, QObject* object) {
  if (className != QLatin1String(MainWindow::staticMetaObject.className())) return nullptr;
  auto* window = qobject_cast<QWidget*>(object);
  return window && window->isWindow() ? new QAccessibleWidget(window, QAccessible::Window)
                                      : nullptr;
}

}  // namespace

MainWindow::MainWindow(Seams seams, QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::MainWindow>()), seams_(std::move(seams)) {
  if (!seams_.settingsLocation) seams_.settingsLocation = [] { return DecideSettingsLocation(); };
  if (!seams_.queryCard) {
    seams_.queryCard = [](std::u16string_view text, const QueryEndpoint& server,
                          QueryCancel& cancel) { return QueryCard(text, server, {}, &cancel); };
  }
  if (!seams_.queryServer) seams_.queryServer = BuiltInQueryServer();
  if (!seams_.openLink) {
    seams_.openLink = [](const QString& link) {
      return QDesktopServices::openUrl(QUrl(link, QUrl::TolerantMode));
    };
  }

  static const bool interfaceInstalled = [] {
    QAccessible::installFactory(&windowInterface);
    return true;
  }();
  static_cast<void>(interfaceInstalled);
  // The title bar offers close and minimise but no maximise. Set before the
  // controls exist: changing a window's flags re-parents it, which polishes
  // every child again under the application's style sheet.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  ui_->setupUi(this);
  // 查询 can be busy (while its query runs): known before anything asks for
  // its accessible interface.
  setBusyLook(ui_->queryButton, false);
  // The number box takes a pasted text up to its first line break.
  ui_->cardNumberBox->setLineEdit(new CardNumberEdit(ui_->cardNumberBox));

  // The status line shows its one text across its whole width, in the
  // system's status bar font rather than the window's, with no size grip.
  ui_->statusLine->setSizeGripEnabled(false);
  // The label covers the whole 19-pixel line. As an item of the status bar
  // it would get 14 (the bar keeps 3 pixels above its items and 2 below),
  // less than a line of Chinese text needs: the fallback font that draws it
  // is taller than the Latin one, and the bottoms of g, p and y were cut.
  ui_->statusLabel->setGeometry(ui_->statusLine->rect());
  ui_->statusLabel->setContentsMargins(3, 0, 3, 0);
  ui_->statusLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  QFont systemFont = QApplication::font(ui_->statusLine);
  systemFont.setFamilies(systemFont.families().isEmpty() ? QStringList{systemFont.family()}
                                                         : systemFont.families());
  systemFont.setPointSizeF(systemFont.pointSizeF() > 0 ? systemFont.pointSizeF() : 9.0);
  ui_->statusLine->setFont(systemFont);
  contactLine_ = ui_->statusLabel->text();
  statusText_ = contactLine_;
  // The status line's text can be selected with the mouse and copied (the
  // maker's address when no browser opens it), and a screen reader reads it;
  // it is no tab stop (a screen-reader user hears each outcome from 查询).
  makeSelectableLabel(ui_->statusLabel);
  ui_->statusLabel->installEventFilter(this);
  // The maker's address on the 关于 page likewise.
  makeSelectableLabel(ui_->makerAddressLabel);

  queryRunner_ = std::make_unique<QueryRunner>();
  connect(queryRunner_.get(), &QueryRunner::finished, this, &MainWindow::showOutcome);
  // The box, which has the focus when the number is typed, is named by its
  // label 澜溪通号 (also the buddy set in the layout, on AT-SPI the
  // labelled-by relation), not by the number in it; so is the edit inside.
  nameComboBoxByLabel(ui_->cardNumberBox);
  ui_->cardNumberBox->lineEdit()->setAccessibleName(ui_->cardNumberBox->accessibleName());

  // A fixed frame: the client area keeps its size.
  setFixedSize(QSize(420, 305));
  // The first control in tab order that takes the focus gets it when the
  // window is first activated.
  ui_->quitButton->setFocus(Qt::OtherFocusReason);

  connect(ui_->quitButton, &QPushButton::clicked, this, &QWidget::close);
  connect(ui_->updateButton, &QPushButton::clicked, this, &MainWindow::openUpdatePage);
  connect(ui_->queryButton, &QPushButton::clicked, this, &MainWindow::query);
  connect(ui_->clearButton, &QPushButton::clicked, this, &MainWindow::clearResults);
  ui_->cardNumberBox->lineEdit()->installEventFilter(this);
  CardNumberKeyFilter::install(ui_->cardNumberBox);

  // The product's name and version.
  setWindowTitle(tr("%1%2", "the window's title: the product's title, then its version")
                     .arg(productTitle(), kProductVersion));
  ui_->pages->setTabText(ui_->pages->indexOf(ui_->queryPage), productTitle());
  reportFailures([this] { restoreCardNumber(); });
}

MainWindow::~MainWindow() {
  // A query still running is cancelled and its thread waited for while every
  // control still exists.
  queryRunner_.reset();
  setQueryControlsBusy(false);
}

QPushButton* MainWindow::quitButton() const { return ui_->quitButton; }
QPushButton* MainWindow::updateButton() const { return ui_->updateButton; }
QTabWidget* MainWindow::pages() const { return ui_->pages; }
QWidget* MainWindow::queryPage() const { return ui_->queryPage; }
QGroupBox* MainWindow::queryGroup() const { return ui_->queryGroup; }
QLabel* MainWindow::cardNumberLabel() const { return ui_->cardNumberLabel; }
QComboBox* MainWindow::cardNumberBox() const { return ui_->cardNumberBox; }
QPushButton* MainWindow::queryButton() const { return ui_->queryButton; }
QPlainTextEdit* MainWindow::resultsView() const { return ui_->resultsView; }
QPushButton* MainWindow::clearButton() const { return ui_->clearButton; }
QWidget* MainWindow::noticePage() const { return ui_->noticePage; }
QPlainTextEdit* MainWindow::noticeView() const { return ui_->noticeView; }
QWidget* MainWindow::aboutPage() const { return ui_->aboutPage; }
QLabel* MainWindow::makerAddressLabel() const { return ui_->makerAddressLabel; }
QStatusBar* MainWindow::statusLine() const { return ui_->statusLine; }
QLabel* MainWindow::statusLabel() const { return ui_->statusLabel; }
QString MainWindow::statusText() const { return statusText_; }

bool MainWindow::isQueryRunning() const { return queryRunner_->isRunning(); }

void MainWindow::showCentred() {
  // The frame's size is known only once the window is shown: placed before
  // showing (so that it does not appear elsewhere first) and again after.
  const auto centre = [this] {
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, frameSize(),
                             screen->availableGeometry())
             .topLeft());
  };
  centre();
  show();
  centre();
  activateWindow();
}

const SettingsLocation& MainWindow::settingsLocation() {
  if (!settingsLocation_) settingsLocation_ = seams_.settingsLocation();
  return *settingsLocation_;
}

void MainWindow::restoreCardNumber() {
  // Reading touches no file but the one read; a missing file, section or key
  // leaves the box empty.
  const std::u16string saved =
      IniFile(settingsLocation().readPath).ReadString(kSection, kCardNumberKey, u"");
  if (!saved.empty()) ui_->cardNumberBox->setEditText(QString::fromStdU16String(saved));
}

void MainWindow::query() {
  reportFailures([this] {
    // No way in may start a second query while one runs.
    if (queryRunner_->isRunning()) return;
    const QString text = ui_->cardNumberBox->currentText();
    if (text.isEmpty()) {
      showMessage(tr("请输入澜溪通卡号."));
      return;
    }
    // Saved before the query, unchanged; a failure here ends the command.
    IniFile(PrepareSettingsWrite(settingsLocation()))
        .WriteString(kSection, kCardNumberKey, text.toStdU16String());

    const QString running = queryRunningText(text);
    showStatus({running});
    setQueryControlsBusy(true);
    // 查询 has the focus now: a screen reader hears that the query runs.
    announce(ui_->queryButton, running);
    queryRunner_->start(seams_.queryCard, text.toStdU16String(), seams_.queryServer->endpoint);
  });
}

void MainWindow::showOutcome(const QueryOutcome& outcome) {
  setQueryControlsBusy(false);
  reportFailures([this, &outcome] {
    // A failure adds no line to the results; the status line tells its kind.
    QStringList status{contactLine_};
    QString heard;
    if (outcome.failure) {
      status = queryFailureForms(*outcome.failure, *seams_.queryServer);
    } else if (outcome.answer) {
      const QString answer = QString::fromStdU16String(*outcome.answer);
      appendResultLines(ui_->resultsView, answer);
      heard = resultAnnouncement(answer);
    } else {
      status = QStringList{cardNotFoundText()};
    }
    showStatus(status);
    // The focus stays on 查询, so that Enter or Space runs the next query;
    // the outcome is told to a screen reader as the focused button's new
    // description.
    announce(ui_->queryButton, heard.isEmpty() ? statusText_ : heard);
  });
  emit queryEnded();
}

void MainWindow::showStatus(const QStringList& forms) {
  // Every text the window makes fits the line in one of its forms; one that
  // does not (a long number typed, a long host name in a build) shows
  // shortened in the middle. The whole text is in the tooltip, for assistive
  // technology and for Ctrl+C (eventFilter). The text may hold the card
  // number as typed or read from the settings file: the tooltip shows it as
  // plain text (Qt would take a text that looks like markup for rich text,
  // and render its images: files it opens, on Windows a UNC path too).
  const QString whole = forms.value(0);
  statusText_ = whole;
  const QFontMetrics metrics(ui_->statusLabel->font());
  const int room = ui_->statusLabel->contentsRect().width();
  QString shown = metrics.elidedText(forms.value(forms.size() - 1), Qt::ElideMiddle, room);
  for (const QString& form : forms) {
    if (metrics.horizontalAdvance(form) <= room) {
      shown = form;
      break;
    }
  }
  statusElided_ = !forms.contains(shown);
  setSelectableLabelText(ui_->statusLabel, shown);
  ui_->statusLabel->setToolTip(Qt::convertFromPlainText(whole));
  ui_->statusLabel->setAccessibleDescription(whole);
}

void MainWindow::announce(QWidget* control, const QString& text) {
  // A screen reader skips a description equal to the last one it heard from
  // the same object: the same outcome twice is told twice.
  if (control->accessibleDescription() == text) control->setAccessibleDescription(QString());
  control->setAccessibleDescription(text);
}

void MainWindow::setQueryControlsBusy(bool busy) {
  if (busy == busy_) return;
  busy_ = busy;
  // 查询 keeps the focus and stays focusable while its query runs, but is
  // inert (query() drops its click and keys); it looks and reports busy. A
  // focus on a control about to be disabled goes to 查询 rather than where
  // Qt would hand it on (退出, where an impatient Enter would end the
  // program).
  if (busy &&
      (ui_->queryGroup->isAncestorOf(focusWidget()) || focusWidget() == ui_->updateButton)) {
    ui_->queryButton->setFocus(Qt::OtherFocusReason);
  }
  for (QWidget* control :
       {static_cast<QWidget*>(ui_->cardNumberBox), static_cast<QWidget*>(ui_->resultsView),
        static_cast<QWidget*>(ui_->clearButton), static_cast<QWidget*>(ui_->updateButton)}) {
    control->setEnabled(!busy);
  }
  setBusyLook(ui_->queryButton, busy);
  if (busy) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
}

QList<QWidget*> MainWindow::tabOrder() const {
  QList<QWidget*> order{ui_->quitButton, ui_->updateButton,
                        ui_->pages->findChild<QTabBar*>(QString(), Qt::FindDirectChildrenOnly)};
  const QWidget* page = ui_->pages->currentWidget();
  if (page == ui_->queryPage) {
    order << ui_->cardNumberBox << ui_->queryButton << ui_->resultsView << ui_->clearButton;
  } else if (page == ui_->noticePage) {
    order << ui_->noticeView;
  } else if (page == ui_->aboutPage) {
    // No tab stop: the place from which Tab goes on when a click has put
    // the focus on the address.
    order << ui_->makerAddressLabel;
  }
  // Likewise no tab stop.
  order << ui_->statusLabel;
  return order;
}

bool MainWindow::focusNextPrevChild(bool next) {
  // The focus chain Qt keeps follows the order the controls were made in,
  // and the number box's edit, made after the layout, sits at its end: so
  // Shift+Tab took another way round than Tab. The window's own order, the
  // same both ways: Tab and Shift+Tab go round it in opposite directions,
  // past the controls that cannot take the focus now and those that are no
  // tab stops (the selectable labels, which only a click focuses).
  const QList<QWidget*> order = tabOrder();
  QWidget* focus = focusWidget();
  qsizetype at = -1;
  for (qsizetype i = 0; i < order.size(); ++i) {
    if (order[i] && (order[i] == focus || order[i]->isAncestorOf(focus))) at = i;
  }
  if (at < 0) return QWidget::focusNextPrevChild(next);
  for (qsizetype step = 1; step <= order.size(); ++step) {
    const qsizetype i = (at + (next ? step : order.size() - step)) % order.size();
    QWidget* candidate = order[i];
    if (candidate && candidate->isVisible() && candidate->isEnabled() &&
        (candidate->focusPolicy() & Qt::TabFocus)) {
      candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      return true;
    }
  }
  return true;
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (queryRunner_->isRunning()) {
    queryRunner_->abandon();
    setQueryControlsBusy(false);
  }
  QWidget::closeEvent(event);
}

void MainWindow::clearResults() { ui_->resultsView->clear(); }

void MainWindow::openUpdatePage() {
  reportFailures([this] {
    const QString link = QStringLiteral("http://") + QString::fromUtf8(MakerWebHost) +
                         QStringLiteral("/?v=") + kProductCode.toString() + kProductVersion;
    if (!seams_.openLink(link)) {
      const QString status = noBrowserText(link);
      showStatus({status});
      announce(ui_->updateButton, status);
    }
  });
}

void MainWindow::clearCardNumber() {
  ui_->cardNumberBox->clearEditText();
  ui_->cardNumberBox->clear();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  // Ctrl+C on a status line shortened in the middle copies the whole text
  // (a shorter form of it copies what is selected).
  if (watched == ui_->statusLabel && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy) && statusElided_ &&
      ui_->statusLabel->hasSelectedText()) {
    QGuiApplication::clipboard()->setText(statusText_);
    return true;
  }
  // The left button's double-click on the number box's edit; the edit still
  // gets it.
  // Filters see input before Qt drops it for a disabled control, so the box
  // must be enabled (it is not while a query runs).
  if (watched == ui_->cardNumberBox->lineEdit() && ui_->cardNumberBox->isEnabled() &&
      event->type() == QEvent::MouseButtonDblClick &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    clearCardNumber();
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace lanxitong
