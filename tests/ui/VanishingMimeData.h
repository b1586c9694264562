// Clipboard data whose formats vanish while a paste is under way, for the
// window tests and the window soak.
#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QMimeData>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <utility>

namespace lanxitong::test {

// Offers plain text to the first question about its formats and nothing to
// any later one, as X11's clipboard does when its owner exits mid-paste (each
// question goes to the X server again). By default it holds no data; given a
// `text`, it hands that text to a request for plain text that comes before a
// second question, and nothing after.
class VanishingMimeData : public QMimeData {
 public:
  VanishingMimeData() = default;
  explicit VanishingMimeData(QString text) : text_(std::move(text)) {}

  QStringList formats() const override {
    return asked_++ == 0 ? QStringList{QStringLiteral("text/plain")} : QStringList{};
  }
  bool hasFormat(const QString& format) const override { return formats().contains(format); }

 protected:
  QVariant retrieveData(const QString& format, QMetaType type) const override {
    if (text_.isNull() || asked_ > 1 || format != QStringLiteral("text/plain")) return {};
    ++asked_;
    return type.id() == QMetaType::QString ? QVariant(text_) : QVariant(text_.toUtf8());
  }

 private:
  QString text_;  // null: no data at all
  mutable int asked_ = 0;
};

}  // namespace lanxitong::test
