// The soak's user actions: drawn from a seed, written one per line, read back
// for a replay.
#pragma once

#include <QString>
#include <optional>
#include <string>

#include "tests/ui/soak/Random.h"

namespace lanxitong::soak {

// What lies on the clipboard or in the primary selection.
enum class Content {
  kCleared,       // nothing: cleared (on X11 no program owns it)
  kNoFormat,      // data with no format at all
  kText,          // ordinary text
  kNumber,        // a card number
  kNumberLine,    // a card number with a line ending
  kMegabyte,      // 1 MB of text in lines
  kMegabyteLine,  // 1 MB of text on one line
  kImage,         // an image and nothing else
  kHtml,          // HTML and no plain text
  kVanishing,     // formats that vanish while a paste is under way
  kCount
};

// What the query server does with the next query.
enum class Outcome {
  kResult,     // a result page
  kNotFound,   // a page with no result
  kStatus500,  // HTTP 500
  kRefused,    // nothing listens
  kSilent,     // reads the request and never answers; dropped when released
  kHuge,       // a result of many long lines, far beyond the results box's bounds
  kBroken,     // bytes that are no HTTP reply
  kCount
};

enum class Verb { kKey, kType, kMouse, kWheel, kDrag, kClipboard, kServer, kWindow, kSettings };
enum class Gesture { kPress, kRelease, kClick, kDoubleClick };
enum class WindowOp { kMinimise, kRestore, kClose };

// One action. Points are given as a target (which of the visible widgets, as
// a fraction of their number) and a place in it, each in units of 1/10000.
struct Action {
  Verb verb = Verb::kKey;
  int key = 0;        // kKey: index into the key table
  std::string typed;  // kType: digits and dots, typed one key after another
  int modifiers = 0;  // kKey: kShift | kCtrl
  Gesture gesture = Gesture::kClick;
  int button = 0;  // kMouse: 0 left, 1 middle, 2 right; kWheel: 0 up, 1 down
  int target = 0, x = 0, y = 0, x2 = 0, y2 = 0;
  // A control named by its object name instead of `target` (written
  // "@name"), for regression cases that must outlive changes of the layout.
  std::string targetName;
  // `target` picks among the controls that take the focus (written "f1234"),
  // as a user mostly aims at those, rather than among all visible widgets.
  bool focusable = false;
  // `target` picks among the window's main controls instead (written
  // "m1234"; SoakWindow::MainControls), as a user who wants a result does.
  bool main = false;
  bool selection = false;  // kClipboard: the primary selection, not the clipboard
  Content content = Content::kCleared;
  Outcome outcome = Outcome::kResult;
  int hold = 0;  // kServer: actions before the reply is released
  WindowOp window = WindowOp::kMinimise;
  bool block = false;  // kSettings: make the settings file unwritable, or writable again

  static constexpr int kShift = 1;
  static constexpr int kCtrl = 2;
};

// The keys the soak presses, by name.
struct KeyName {
  const char* name;
  int qtKey;
};
const KeyName* Keys();
int KeyCount();

// Draws the next action.
Action Draw(Random& random);

// One line of text, and back; nullopt for a line that is no action.
std::string Format(const Action& action);
std::optional<Action> Parse(const std::string& line);

// A short name, for the figures.
const char* VerbName(Verb verb);

}  // namespace lanxitong::soak
