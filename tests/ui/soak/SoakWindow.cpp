#include "tests/ui/soak/SoakWindow.h"

#include "ui/Unit1.h"
#include "ui/platform/Application.h"

namespace lanxitong::soak {

std::unique_ptr<QApplication> MakeApplication(int& argc, char** argv) {
  return std::make_unique<TApplication>(argc, argv);
}

struct SoakWindow::Impl {};

SoakWindow::SoakWindow(Seams seams) {
  TForm1::Seams windowSeams;
  windowSeams.settingsLocation = [file = seams.settingsFile] {
    return SettingsLocation{file, file};
  };
  windowSeams.queryCard = [query = seams.query](std::u16string_view text, QueryCancel& cancel) {
    return query(text, cancel);
  };
  windowSeams.openLink = seams.openLink;
  Application->Title = QString();
  Application->CreateForm(Form1, windowSeams);
  Form1->show();
}

SoakWindow::~SoakWindow() {
  Application->DestroyForms();
  Form1 = nullptr;
  SettingsIni.reset();
}

QWidget* SoakWindow::Window() const { return Form1; }
QComboBox* SoakWindow::NumberBox() const { return Form1->ComboBox_Url; }
QPlainTextEdit* SoakWindow::Results() const { return Form1->Memo1; }
QPlainTextEdit* SoakWindow::Notice() const { return Form1->Memo2; }
QTabWidget* SoakWindow::Pages() const { return Form1->PageControl1; }
QString SoakWindow::StatusText() const { return Form1->StatusBar1->panelText(); }

}  // namespace lanxitong::soak

namespace lanxitong::soak {

std::vector<QWidget*> SoakWindow::MainControls() const {
  return {Form1->ComboBox_Url, Form1->Button3, Form1->Memo1, Form1->Button4};
}

}  // namespace lanxitong::soak
