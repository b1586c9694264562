/*
 * Produces random user and environment actions for a soak run and turns each one into a line of
 * text and back. Draw picks a verb by weight and fills in the fields that verb uses, Format writes
 * those fields as space-separated words, and Parse reads the same words into an Action or returns
 * nothing. The name tables are shared by both directions, so a word written by Format is found
 * again by Parse at the same index. Key actions hold an index into the key table rather than a Qt
 * key code.
 */
#include "tests/ui/soak/Actions.h"

#include <Qt>
#include <array>
#include <cstring>
#include <sstream>
#include <vector>

namespace lanxitong::soak {

namespace {

// Order matters: the navigation and editing keys must come first and the typed ones after them,
// because Draw splits the table at kFirstTyped. The text form uses the name, so reordering within
// a group leaves written lines readable, while renaming a key makes Parse reject them.
const KeyName kKeys[] = {
    // Navigation and editing.
    {"Tab", Qt::Key_Tab},
    {"Return", Qt::Key_Return},
    {"Enter", Qt::Key_Enter},
    {"Space", Qt::Key_Space},
    {"Escape", Qt::Key_Escape},
    {"Left", Qt::Key_Left},
    {"Right", Qt::Key_Right},
    {"Up", Qt::Key_Up},
    {"Down", Qt::Key_Down},
    {"Home", Qt::Key_Home},
    {"End", Qt::Key_End},
    {"PageUp", Qt::Key_PageUp},
    {"PageDown", Qt::Key_PageDown},
    {"Backspace", Qt::Key_Backspace},
    {"Delete", Qt::Key_Delete},
    {"Insert", Qt::Key_Insert},
    {"Menu", Qt::Key_Menu},
    {"F10", Qt::Key_F10},
    // Typing.
    {"0", Qt::Key_0},
    {"1", Qt::Key_1},
    {"2", Qt::Key_2},
    {"3", Qt::Key_3},
    {"4", Qt::Key_4},
    {"5", Qt::Key_5},
    {"6", Qt::Key_6},
    {"7", Qt::Key_7},
    {"8", Qt::Key_8},
    {"9", Qt::Key_9},
    {".", Qt::Key_Period},
    {"A", Qt::Key_A},
    {"C", Qt::Key_C},
    {"V", Qt::Key_V},
    {"X", Qt::Key_X},
    {"Y", Qt::Key_Y},
    {"Z", Qt::Key_Z},
    {"Q", Qt::Key_Q},
    {"K", Qt::Key_K},
};
// Index of "0", the first typed key: the 18 entries before it, "Tab" to "F10", hold indices 0 to
// 17. Adding or removing a navigation key means changing this number too.
constexpr int kFirstTyped = 18;

// Shortcuts: a key with its modifiers.
const struct {
  // Must match a name in kKeys exactly. Draw stores the KeyIndex result unchecked, and a -1 would
  // later make Format index outside the table.
  const char* key;
  int modifiers;
} kShortcuts[] = {
    {"V", Action::kCtrl},
    {"C", Action::kCtrl},
    {"X", Action::kCtrl},
    {"A", Action::kCtrl},
    {"Z", Action::kCtrl},
    {"Y", Action::kCtrl},
    {"Insert", Action::kShift},
    {"Tab", Action::kCtrl},
    {"Tab", Action::kShift},
    {"F10", Action::kShift},
    {"Menu", 0},
    {"Z", Action::kCtrl | Action::kShift},
    {"Home", Action::kCtrl | Action::kShift},
    {"End", Action::kShift},
};

// Linear, case-sensitive search; returns -1 for an unknown name, which Parse uses to reject a
// line.
int KeyIndex(const std::string& name) {
  for (int i = 0; i < KeyCount(); ++i) {
    if (name == kKeys[i].name) return i;
  }
  return -1;
}

// In these tables a word's position is the numeric value of its enumerator, or of the button
// number, since Format indexes by the value and Parse casts the index back. A new enumerator needs
// its word at the matching position.
const char* const kContentNames[] = {"cleared",  "no-format",     "text",  "number", "number-line",
                                     "megabyte", "megabyte-line", "image", "html",   "vanishing"};
const char* const kOutcomeNames[] = {"result", "not-found", "500",   "refused",
                                     "silent", "huge",      "broken"};
const char* const kGestureNames[] = {"press", "release", "click", "double-click"};
const char* const kButtonNames[] = {"left", "middle", "right"};
const char* const kWindowNames[] = {"minimise", "restore", "close"};

// N is deduced from the array, so the search bound follows the table's size. Returns -1 when the
// word is absent.
template <std::size_t N>
int IndexOf(const char* const (&names)[N], const std::string& name) {
  for (std::size_t i = 0; i < N; ++i) {
    if (name == names[i]) return static_cast<int>(i);
  }
  return -1;
}

// One value from 0 to 9999, used for target numbers and for coordinates alike.
int Place(Random& random) { return static_cast<int>(random.Below(10'000)); }

// Of the eight equally likely kinds, 0 to 2 set focusable, 5 to 7 set main, and 3 and 4 set
// neither. The two flags are never both set, which the text form depends on: Parse strips just one
// prefix letter.
void Aim(Random& random, Action& a) {
  const std::uint32_t kind = random.Below(8);
  a.focusable = kind < 3;
  a.main = kind >= 5;
  a.target = Place(random);
  a.x = Place(random);
  a.y = Place(random);
}

}  // namespace

const KeyName* Keys() { return kKeys; }
int KeyCount() { return static_cast<int>(std::size(kKeys)); }

// The index picked from the weights selects the case, so weights and case labels must stay in
// step. The weights add up to 121, so a typed key, at 30, comes up in about a quarter of the
// draws.
Action Draw(Random& random) {
  Action a;
  // Weights: mostly keys and the mouse, as a user does; now and then the
  // world around the window changes.
  static constexpr std::array<std::uint32_t, 12> kWeights = {
      30,  // a typed key
      18,  // a navigation or editing key
      14,  // a shortcut
      30,  // a mouse gesture
      4,   // a wheel turn
      4,   // a drag
      7,   // clipboard or selection changes
      6,   // the server's next outcome
      2,   // minimise or restore
      1,   // close (the window is then started again)
      1,   // settings file blocked or unblocked
      4,   // a card number typed
  };
  switch (random.Pick(kWeights)) {
    case 11: {
      a.verb = Verb::kType;
      // From 1 to 12 characters, never none: Parse needs a word after "type". Each character has a
      // 1 in 20 chance of being a dot and is otherwise a digit.
      const std::uint32_t length = 1 + random.Below(12);
      for (std::uint32_t i = 0; i < length; ++i) {
        a.typed += random.Below(20) == 0 ? '.' : static_cast<char>('0' + random.Below(10));
      }
      break;
    }
    case 0:
      a.verb = Verb::kKey;
      // With 37 keys in the table this draws 0 to 18 and adds 18, giving indices 18 to 36.
      a.key = kFirstTyped + static_cast<int>(random.Below(KeyCount() - kFirstTyped));
      if (random.Below(10) == 0) a.modifiers = Action::kShift;
      break;
    case 1:
      a.verb = Verb::kKey;
      a.key = static_cast<int>(random.Below(kFirstTyped));
      if (random.Below(6) == 0) a.modifiers = Action::kShift;
      break;
    case 2: {
      a.verb = Verb::kKey;
      const auto& s = kShortcuts[random.Below(static_cast<std::uint32_t>(std::size(kShortcuts)))];
      a.key = KeyIndex(s.key);
      a.modifiers = s.modifiers;
      break;
    }
    case 3:
      a.verb = Verb::kMouse;
      // The weights follow kGestureNames, so "click" at index 2 gets 10 of 19. The button weights
      // below favour left with 8 of 14.
      a.gesture = static_cast<Gesture>(random.Pick(std::array<std::uint32_t, 4>{3, 3, 10, 3}));
      a.button = static_cast<int>(random.Pick(std::array<std::uint32_t, 3>{8, 3, 3}));
      Aim(random, a);
      break;
    case 4:
      a.verb = Verb::kWheel;
      // For a wheel turn, button carries the direction: 0 is up and 1 is down.
      a.button = static_cast<int>(random.Below(2));
      Aim(random, a);
      break;
    case 5:
      a.verb = Verb::kDrag;
      Aim(random, a);
      a.x2 = Place(random);
      a.y2 = Place(random);
      break;
    case 6:
      a.verb = Verb::kClipboard;
      a.selection = random.Below(3) == 0;
      a.content = static_cast<Content>(random.Below(static_cast<std::uint32_t>(Content::kCount)));
      break;
    case 7:
      a.verb = Verb::kServer;
      a.outcome =
          static_cast<Outcome>(random.Pick(std::array<std::uint32_t, 7>{6, 3, 2, 2, 2, 1, 1}));
      // Most replies come at once; some are held while the user goes on.
      a.hold = random.Below(3) == 0 ? 1 + static_cast<int>(random.Below(40)) : 0;
      break;
    case 8:
      a.verb = Verb::kWindow;
      // Restore is drawn three times as often as minimise, so a minimised window tends to come
      // back soon.
      a.window = random.Below(4) == 0 ? WindowOp::kMinimise : WindowOp::kRestore;
      break;
    case 9:
      a.verb = Verb::kWindow;
      a.window = WindowOp::kClose;
      break;
    // Reached by index 10, the settings weight; index 11 has its own case at the top.
    default:
      a.verb = Verb::kSettings;
      a.block = random.Below(2) == 0;
      break;
  }
  return a;
}

// Indexes the tables without checks, so the key, button and enum values must be in range, as they
// are in actions from Draw or Parse.
std::string Format(const Action& a) {
  std::ostringstream out;
  // Writes the target and position, such as " f1234 500 9000" or " @name 500 9000". A named target
  // replaces the number and its flags, and must contain no whitespace because Parse reads it as
  // one word.
  const auto point = [&] {
    out << ' ';
    if (a.targetName.empty()) {
      if (a.focusable) out << 'f';
      if (a.main) out << 'm';
      out << a.target;
    } else {
      out << '@' << a.targetName;
    }
    out << ' ' << a.x << ' ' << a.y;
  };
  switch (a.verb) {
    case Verb::kKey: {
      out << "key " << kKeys[a.key].name << ' ';
      // The dash keeps the modifier field present, since Parse requires a third word on key lines.
      if (a.modifiers == 0) out << '-';
      if (a.modifiers & Action::kCtrl) out << "ctrl";
      if (a.modifiers == (Action::kCtrl | Action::kShift)) out << '+';
      if (a.modifiers & Action::kShift) out << "shift";
      break;
    }
    case Verb::kType:
      out << "type " << a.typed;
      break;
    case Verb::kMouse:
      out << "mouse " << kGestureNames[static_cast<int>(a.gesture)] << ' '
          << kButtonNames[a.button];
      point();
      break;
    case Verb::kWheel:
      out << "wheel " << (a.button == 0 ? "up" : "down");
      point();
      break;
    case Verb::kDrag:
      out << "drag";
      point();
      out << ' ' << a.x2 << ' ' << a.y2;
      break;
    case Verb::kClipboard:
      out << "clip " << (a.selection ? "selection " : "clipboard ")
          << kContentNames[static_cast<int>(a.content)];
      break;
    case Verb::kServer:
      out << "server " << kOutcomeNames[static_cast<int>(a.outcome)] << ' ' << a.hold;
      break;
    case Verb::kWindow:
      out << "window " << kWindowNames[static_cast<int>(a.window)];
      break;
    case Verb::kSettings:
      out << "settings " << (a.block ? "block" : "unblock");
      break;
  }
  return out.str();
}

std::optional<Action> Parse(const std::string& line) {
  std::istringstream in(line);
  std::string verb;
  // An empty or blank line yields no action.
  if (!(in >> verb)) return std::nullopt;
  Action a;
  // Reads from the shared stream, so it must run after the words that precede the target and
  // before a drag's end point. For "f1234 500 9000" it sets focusable, removes the "f" and stores
  // 1234.
  const auto point = [&] {
    std::string target;
    if (!(in >> target >> a.x >> a.y) || target.empty()) return false;
    if (target[0] == '@') {
      a.targetName = target.substr(1);
      return !a.targetName.empty();
    }
    if (target[0] == 'f' || target[0] == 'm') {
      (target[0] == 'f' ? a.focusable : a.main) = true;
      target.erase(0, 1);
    }
    try {
      a.target = std::stoi(target);
    } catch (...) {
      return false;
    }
    return true;
  };
  std::string word;
  if (verb == "key") {
    std::string mods;
    if (!(in >> word >> mods) || (a.key = KeyIndex(word)) < 0) return std::nullopt;
    a.verb = Verb::kKey;
    // Substring tests let "ctrl+shift" set both bits and "-" set neither.
    if (mods.find("ctrl") != std::string::npos) a.modifiers |= Action::kCtrl;
    if (mods.find("shift") != std::string::npos) a.modifiers |= Action::kShift;
  } else if (verb == "type") {
    // Accepts just the characters Draw can type: digits and dots.
    if (!(in >> a.typed) || a.typed.find_first_not_of("0123456789.") != std::string::npos) {
      return std::nullopt;
    }
    a.verb = Verb::kType;
  } else if (verb == "mouse") {
    std::string button;
    if (!(in >> word >> button)) return std::nullopt;
    const int gesture = IndexOf(kGestureNames, word);
    a.button = IndexOf(kButtonNames, button);
    // A -1 may already be in a.button here, but the Action is discarded on this return.
    if (gesture < 0 || a.button < 0 || !point()) return std::nullopt;
    a.verb = Verb::kMouse;
    a.gesture = static_cast<Gesture>(gesture);
  } else if (verb == "wheel") {
    if (!(in >> word) || (word != "up" && word != "down") || !point()) return std::nullopt;
    a.verb = Verb::kWheel;
    a.button = word == "up" ? 0 : 1;
  } else if (verb == "drag") {
    if (!point() || !(in >> a.x2 >> a.y2)) return std::nullopt;
    a.verb = Verb::kDrag;
  } else if (verb == "clip") {
    std::string mode;
    if (!(in >> mode >> word) || (mode != "clipboard" && mode != "selection")) return std::nullopt;
    const int content = IndexOf(kContentNames, word);
    if (content < 0) return std::nullopt;
    a.verb = Verb::kClipboard;
    a.selection = mode == "selection";
    a.content = static_cast<Content>(content);
  } else if (verb == "server") {
    if (!(in >> word >> a.hold)) return std::nullopt;
    const int outcome = IndexOf(kOutcomeNames, word);
    if (outcome < 0) return std::nullopt;
    a.verb = Verb::kServer;
    a.outcome = static_cast<Outcome>(outcome);
  } else if (verb == "window") {
    if (!(in >> word)) return std::nullopt;
    const int op = IndexOf(kWindowNames, word);
    if (op < 0) return std::nullopt;
    a.verb = Verb::kWindow;
    a.window = static_cast<WindowOp>(op);
  } else if (verb == "settings") {
    if (!(in >> word) || (word != "block" && word != "unblock")) return std::nullopt;
    a.verb = Verb::kSettings;
    a.block = word == "block";
  } else {
    return std::nullopt;
  }
  return a;
}

// Gives the same word that starts the verb's line in Format; "?" covers a value outside the
// enumerators listed.
const char* VerbName(Verb verb) {
  switch (verb) {
    case Verb::kKey:
      return "key";
    case Verb::kType:
      return "type";
    case Verb::kMouse:
      return "mouse";
    case Verb::kWheel:
      return "wheel";
    case Verb::kDrag:
      return "drag";
    case Verb::kClipboard:
      return "clip";
    case Verb::kServer:
      return "server";
    case Verb::kWindow:
      return "window";
    case Verb::kSettings:
      return "settings";
  }
  return "?";
}

}  // namespace lanxitong::soak
