#include "ui/Unit1.h"

#include <lanxitong/BuildSettings.h>

#include <QAbstractButton>

#include "query/QueryCard.h"
#include "settings/SettingsPath.h"
#include "ui/QueryOutcome.h"
#include "ui/platform/Accessibility.h"
#include "ui/platform/Application.h"
#include "ui/platform/Dialogs.h"
#include "ui/platform/Events.h"
#include "ui/platform/Memo.h"
#include "ui/platform/Shell.h"
#include "ui_Unit1.h"

namespace lanxitong {

TForm1* Form1 = nullptr;
QString ProductCode;
QString ProductTitle;
std::unique_ptr<IniFile> SettingsIni;

namespace {

// Unit finalisation: the product texts are emptied at the end of the run.
struct Unit1Finalization {
  ~Unit1Finalization() {
    ProductCode.clear();
    ProductTitle.clear();
  }
} unit1Finalization;

const std::u16string_view kSection = u"软件参数";
const std::u16string_view kCardNumberKey = u"卡号";

}  // namespace

TForm1::TForm1(Seams seams) : ui_(std::make_unique<Ui::TForm1>()), seams_(std::move(seams)) {
  if (!seams_.settingsLocation) seams_.settingsLocation = [] { return DecideSettingsLocation(); };
  if (!seams_.queryCard) {
    seams_.queryCard = [](std::u16string_view text, QueryCancel& cancel) {
      return QueryCard(text, cancel);
    };
  }
  if (!seams_.openLink) seams_.openLink = [](const QString& link) { return ShellOpen(link); };

  InstallAccessibleNames();
  // The declared layout.
  ui_->setupUi(this);
  StatusBar1 = ui_->StatusBar1;
  Button1 = ui_->Button1;
  Button2 = ui_->Button2;
  PageControl1 = ui_->PageControl1;
  TabSheet1 = ui_->TabSheet1;
  TabSheet2 = ui_->TabSheet2;
  Label1 = ui_->Label1;
  GroupBox2 = ui_->GroupBox2;
  ComboBox_Url = ui_->ComboBox_Url;
  Label2 = ui_->Label2;
  Edit_SoftVer = ui_->Edit_SoftVer;
  Button3 = ui_->Button3;
  Memo1 = ui_->Memo1;
  Button4 = ui_->Button4;
  TabSheet3 = ui_->TabSheet3;
  Memo2 = ui_->Memo2;
  contactLine_ = StatusBar1->panelText();
  queryRunner_ = std::make_unique<QueryRunner>(this);
  // The edit inside the number box is what a screen reader meets: it has the
  // box's name, not its contents.
  ComboBox_Url->lineEdit()->setAccessibleName(ComboBox_Url->accessibleName());

  SetFixedFrame(QSize(420, 305));
  ApplyDeclaredFont();
  // The first control in tab order that takes the focus gets it when the
  // window is first activated.
  Button1->setFocus(Qt::OtherFocusReason);

  // Event bindings.
  OnCreate = [this](QObject* sender) { FormCreate(sender); };
  const struct {
    QAbstractButton* button;
    void (TForm1::*handler)(QObject*);
  } clicks[] = {
      {Button1, &TForm1::Button1Click},
      {Button2, &TForm1::Button2Click},
      {Button3, &TForm1::Button3Click},
      {Button4, &TForm1::Button4Click},
  };
  for (const auto& click : clicks) {
    QAbstractButton* button = click.button;
    auto handler = click.handler;
    connect(button, &QAbstractButton::clicked, this,
            [this, button, handler] { Application->Dispatch([&] { (this->*handler)(button); }); });
  }
  new TDoubleClickHook({ComboBox_Url->lineEdit()}, [this] { ComboBox_UrlDblClick(ComboBox_Url); });
  // Typed characters reach the combo box, which hands them to its edit
  // directly; events sent to the edit itself pass the edit's filter.
  for (QWidget* typedInto :
       {static_cast<QWidget*>(ComboBox_Url), static_cast<QWidget*>(ComboBox_Url->lineEdit())}) {
    new TKeyPressFilter(typedInto, ComboBox_Url,
                        [this](QObject* sender, QChar& key) { ComboBox_UrlKeyPress(sender, key); });
  }
}

TForm1::~TForm1() {
  // A query still running is abandoned and its thread joined while every
  // component still exists.
  queryRunner_.reset();
}

void TForm1::FormCreate(QObject*) {
  ProductCode = QStringLiteral("lanxitong");
  ProductTitle = QStringLiteral("澜溪通卡余额查询");
  setWindowTitle(ProductTitle + Edit_SoftVer->text());
  PageControl1->setTabText(0, ProductTitle);
  settingsLocation_ = seams_.settingsLocation();
  SettingsIni = std::make_unique<IniFile>(settingsLocation_->readPath);
  const std::u16string saved = SettingsIni->ReadString(kSection, kCardNumberKey, u"");
  if (!saved.empty()) ComboBox_Url->setEditText(QString::fromStdU16String(saved));
}

void TForm1::Button1Click(QObject*) { close(); }

void TForm1::Button2Click(QObject*) {
  const QString link = QStringLiteral("http://") + QString::fromUtf8(MakerWebHost) +
                       QStringLiteral("/?v=") + ProductCode + Edit_SoftVer->text();
  if (!seams_.openLink(link)) StatusBar1->setPanelText(NoBrowserText(link));
}

void TForm1::ComboBox_UrlDblClick(QObject*) {
  ComboBox_Url->clearEditText();
  ComboBox_Url->clear();
}

void TForm1::ComboBox_UrlKeyPress(QObject*, QChar& key) {
  const char16_t code = key.unicode();
  const bool passes = code == 8 || code == 13 || code == u'.' || (code >= u'0' && code <= u'9');
  if (!passes) key = QChar(0);
}

void TForm1::Button4Click(QObject*) { Memo1->clear(); }

void TForm1::Button3Click(QObject*) {
  // Input is dropped while a query runs; no way in may start a second one.
  if (queryRunner_->Running()) return;
  const QString text = ComboBox_Url->currentText();
  if (text.isEmpty()) {
    ShowMessage(QStringLiteral("请输入澜溪通卡号."));
    return;
  }
  if (!settingsLocation_) settingsLocation_ = seams_.settingsLocation();
  SettingsIni = std::make_unique<IniFile>(PrepareSettingsWrite(*settingsLocation_));
  SettingsIni->WriteString(kSection, kCardNumberKey, text.toStdU16String());

  // The query runs on a worker thread; the window keeps repainting meanwhile
  // and drops the user's input. Closing the window abandons the query: then
  // nothing more is done here, as the window may be gone.
  StatusBar1->setPanelText(QueryRunningText(text));
  const std::optional<QueryRunner::Outcome> outcome =
      queryRunner_->Run(seams_.queryCard, text.toStdU16String());
  if (!outcome) return;

  // A failure adds no line to the memo; the status bar tells its kind.
  QString status = contactLine_;
  try {
    if (outcome->failure) std::rethrow_exception(outcome->failure);
    if (outcome->answer) {
      MemoLinesAdd(Memo1, QString::fromStdU16String(*outcome->answer));
    } else {
      status = CardNotFoundText();
    }
  } catch (...) {
    status = QueryFailureText(std::current_exception());
  }
  StatusBar1->setPanelText(status);
}

}  // namespace lanxitong
