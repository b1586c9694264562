/*
 * Walks the start tags in document order through three phases that only move forward, and reads
 * META attributes only in the last one. The declarations gathered so far are carried along and
 * returned at the end of the tags.
 */
#include "query/charset/CharsetDeclarations.h"

#include "query/charset/MarkupReader.h"
#include "text/AsciiText.h"

namespace lanxitong::charset {

namespace {

void ReadMeta(std::string_view attributes, CharsetDeclarations& declarations) {
  AttributeReader reader(attributes);
  Attribute first;
  if (!reader.Next(first)) return;
  if (EqualsIgnoreCase(first.name, "charset")) {
    // Overwritten by each later match, whereas metaContentType is kept once set.
    declarations.metaCharset = first.value;
    return;
  }
  if (!EqualsIgnoreCase(first.name, "http-equiv") || declarations.metaContentType ||
      !EqualsIgnoreCase(TrimHtmlSpace(first.value), "content-type")) {
    return;
  }
  // Goes on from where the reader stands, after the first attribute. If no CONTENT follows, the
  // field stays unset and a later META can still fill it.
  for (Attribute attribute; reader.Next(attribute);) {
    if (EqualsIgnoreCase(attribute.name, "content")) {
      declarations.metaContentType = attribute.value;
      return;
    }
  }
}

}  // namespace

CharsetDeclarations ScanCharsetDeclarations(std::string_view body) {
  enum class Phase { kBeforeHtml, kBeforeHead, kHead };
  Phase phase = Phase::kBeforeHtml;
  CharsetDeclarations declarations;
  MarkupReader reader(body);
  while (const std::optional<StartTag> tag = reader.NextStartTag()) {
    const std::string_view name = tag->name;
    const bool titleOrScript = EqualsIgnoreCase(name, "title") || EqualsIgnoreCase(name, "script");
    switch (phase) {
      case Phase::kBeforeHtml:
        if (EqualsIgnoreCase(name, "html")) phase = Phase::kBeforeHead;
        break;
      case Phase::kBeforeHead:
        if (EqualsIgnoreCase(name, "head")) {
          phase = Phase::kHead;
        } else if (EqualsIgnoreCase(name, "title") || EqualsIgnoreCase(name, "body")) {
          return declarations;
        }
        break;
      case Phase::kHead:
        if (EqualsIgnoreCase(name, "meta")) ReadMeta(tag->attributes, declarations);
        break;
    }
    // Done in whichever phase the scan is, so that text resembling a tag inside a script or title
    // neither advances the phase nor counts as a META.
    if (titleOrScript) reader.SkipElementContent(name);
  }
  return declarations;
}

}  // namespace lanxitong::charset
