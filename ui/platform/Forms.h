// Base of the program's windows and the controls that Qt lacks as such.
#pragma once

#include <QLabel>
#include <QStatusBar>
#include <QString>
#include <QWidget>
#include <cstddef>
#include <functional>

namespace lanxitong {

// A top-level window with a creation handler and a layout font.
//
// Dynamic properties that the declared layout may set on the form:
//   FontName   (string)  family of the form's font; CJK fallbacks follow it
//   FontHeight (int)     character height in pixels, negative as declared
// Children take the form's font unless they set their own.
class TForm : public QWidget {
  Q_OBJECT
 public:
  explicit TForm(QWidget* parent = nullptr);
  ~TForm() override;

  // The creation handler; run by the application once the form is constructed.
  std::function<void(QObject* sender)> OnCreate;

  // Fixed frame: the client area keeps its size, the title bar offers close and
  // minimise but no maximise.
  void SetFixedFrame(QSize clientSize);

  // Gives the form the font named by its FontName and FontHeight properties.
  void ApplyDeclaredFont();

  // Forms are allocated here, so that whoever creates one can learn where it
  // will live before its constructor runs (TFormAllocationWatch).
  static void* operator new(std::size_t size);
  static void operator delete(void* storage, std::size_t size) noexcept;
  // Placement, as Qt's meta-types use it, stays the ordinary one.
  static void* operator new(std::size_t, void* place) noexcept { return place; }
  static void operator delete(void*, void*) noexcept {}

 protected:
  void closeEvent(QCloseEvent* event) override;
};

// While it lives, the next form allocated on this thread hands the address of
// its storage to `onAllocated` (with `context`) before its constructor runs;
// later forms are not seen. One watch at a time per thread.
class TFormAllocationWatch {
 public:
  using Callback = void (*)(void* context, void* storage) noexcept;
  TFormAllocationWatch(Callback onAllocated, void* context) noexcept;
  ~TFormAllocationWatch();
  TFormAllocationWatch(const TFormAllocationWatch&) = delete;
  TFormAllocationWatch& operator=(const TFormAllocationWatch&) = delete;

 private:
  friend class TForm;
  Callback onAllocated_;
  void* context_;
};

// The font for a declared family and pixel height, with fallbacks that carry
// Chinese on systems without the declared family.
QFont DeclaredFont(const QString& family, int height);

// A status bar whose one panel shows a fixed text across the whole bar. It
// keeps the system's font and has no size grip.
class TStatusBar : public QStatusBar {
  Q_OBJECT
  Q_PROPERTY(QString panelText READ panelText WRITE setPanelText)
 public:
  explicit TStatusBar(QWidget* parent = nullptr);

  QString panelText() const;
  void setPanelText(const QString& text);

 private:
  QLabel* panel_;
};

}  // namespace lanxitong
