// The screen file: JSON panel libraries in the screens folders.
//
// A panel library is a document "<LIBRARY>.json" holding the library's panels; a screen file
// is a document "<NAME>.json" naming its libraries ({"screen": NAME, "libraries": [...]}).
// Screen handle 0 finds a library in any of the folders.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <set>

#include "platform/base/fatal.h"
#include "platform/base/paths.h"
#include "platform/ui/desktop.h"

namespace ui {

namespace {

using json = nlohmann::json;

// One parsed panel library. Its panels are templates: LoadPanel hands out copies, so what a window
// changes in its record does not reach the next window opened from the same panel.
struct Library {
  std::map<std::string, WindowRecord> panels;
};

// Holds just the names of the libraries the screen file may use. The panels themselves sit in the
// shared cache below, so closing a screen file leaves them loaded for others.
struct ScreenFile {
  std::string name;
  std::set<std::string> libraries;
};

// Searched after the resource folder, in the order they were added.
std::vector<std::string> extra_folders;
// A library enters the cache once its whole document has been accepted. A failed load leaves no
// entry, so the next request reads the document again.
std::map<std::string, Library> libraries;  // loaded, by name
std::map<short, ScreenFile> screens;
// The next handle to try. OpenScreenFile steps over handles in use and over 0, which has to stay
// free: it is both the failure answer and the handle that means no screen file.
short next_screen = 1;

// Carries a complaint out of the nested readers to OpenScreenFile or LoadPanel, which log it and
// answer 0 or a null pointer.
class LoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Built anew on each call, so a folder added later takes part in the next search.
std::vector<std::filesystem::path> Folders() {
  std::vector<std::filesystem::path> folders{x_resource_path("screens")};
  for (const std::string& f : extra_folders) folders.emplace_back(f);
  return folders;
}

// The first folder that has the document wins: one in the resource folder hides a document of the
// same name in an added folder.
std::optional<std::filesystem::path> FindDocument(const std::string& name) {
  for (const auto& folder : Folders()) {
    std::filesystem::path path = folder / (name + ".json");
    if (std::filesystem::exists(path)) return path;
  }
  return std::nullopt;
}

json ReadDocument(const std::filesystem::path& path) {
  std::ifstream in(path);
  if (!in) throw LoadError("cannot read " + path.string());
  try {
    return json::parse(in);
  } catch (const json::exception& e) {
    // The parser's message gives the place in the text but not the document, so the path is put in
    // front of it.
    throw LoadError(path.string() + ": " + e.what());
  }
}

// Refuses members outside the given list. Otherwise a misspelled optional member, "colum" say,
// would pass unnoticed and the field would take the default.
void OnlyKeys(const json& j, std::initializer_list<const char*> keys, const std::string& where) {
  if (!j.is_object()) throw LoadError(where + " is not an object");
  for (const auto& [key, value] : j.items())
    if (std::none_of(keys.begin(), keys.end(), [&](const char* k) { return key == k; }))
      throw LoadError(where + ": unknown member \"" + key + "\"");
}

// An absent member gives the fallback unless it is required; a present one must be a whole number,
// so 3.5 is refused as well as "3".
short ShortOf(const json& j, const char* key, short fallback, const std::string& where, bool required = false) {
  if (!j.contains(key)) {
    if (required) throw LoadError(where + ": \"" + key + "\" is missing");
    return fallback;
  }
  if (!j[key].is_number_integer()) throw LoadError(where + ": \"" + key + "\" is not a whole number");
  const long v = j[key].get<long>();
  // Tested while still a long: 40000 is refused here, where the cast alone would turn it into
  // -25536.
  if (v < -32768 || v > 32767) throw LoadError(where + ": \"" + key + "\" is out of range");
  return static_cast<short>(v);
}

// An absent optional member and an empty text both give "". Required means present, so an empty
// text passes for a required member too.
std::string TextOf(const json& j, const char* key, const std::string& where, bool required = false) {
  if (!j.contains(key)) {
    if (required) throw LoadError(where + ": \"" + key + "\" is missing");
    return "";
  }
  if (!j[key].is_string()) throw LoadError(where + ": \"" + key + "\" is not a text");
  return j[key].get<std::string>();
}

short TypeOf(const std::string& type, const std::string& where) {
  static const std::map<std::string, short> types{
      {"alpha", XW_ALPHA},   {"text", XW_TEXT},     {"number", XW_NUMBER}, {"money", XW_MONEY},
      {"date", XW_DATE},     {"choice", XW_CHOICE}, {"check", XW_CHECK},   {"list", XW_LIST},
      {"rate", XW_RATE}};
  auto it = types.find(type);
  if (it == types.end()) throw LoadError(where + ": unknown field type \"" + type + "\"");
  return it->second;
}

// `most` does not count the closing NUL, so the target needs room for most + 1 bytes. A longer
// text is refused, not cut, and the length is counted in bytes, not characters.
void CopyText(char* target, size_t most, const std::string& text, const std::string& where) {
  if (text.size() > most) throw LoadError(where + ": \"" + text + "\" is longer than " + std::to_string(most));
  std::memcpy(target, text.data(), text.size());
  target[text.size()] = '\0';
}

// Reads one field in an order that matters: width before length and type before decimals, because
// the later ones take their defaults from the earlier, and the value last, because ParseValue is
// handed the field built so far.
Field FieldOf(const json& j, short rows, short columns, const std::string& panel_where) {
  // The number is dumped as raw JSON, so a message can name the field even when its number is of
  // the wrong kind. A field that is not an object shows as "?" and is refused by OnlyKeys.
  const std::string where = panel_where + " field " + (j.contains("number") ? j["number"].dump() : "?");
  OnlyKeys(j, {"number", "name", "type", "row", "column", "width", "height", "length", "decimals",
               "format", "label", "label_row", "label_column", "items", "states", "value"},
           where);
  Field f;
  xw_field_def& d = f.def;
  d.number = ShortOf(j, "number", 0, where, true);
  if (d.number < 1 || d.number > 999) throw LoadError(where + ": numbers run from 1 to 999");
  d.type = TypeOf(TextOf(j, "type", where, true), where);
  d.row = ShortOf(j, "row", 0, where, true);
  d.column = ShortOf(j, "column", 0, where, true);
  d.width = ShortOf(j, "width", 0, where, true);
  d.height = ShortOf(j, "height", 1, where);
  d.length = ShortOf(j, "length", d.width, where);
  d.decimals = ShortOf(j, "decimals", d.type == XW_MONEY ? 2 : 0, where);
  d.format = ShortOf(j, "format", 0, where);
  if (d.row < 1 || d.column < 1 || d.width < 1 || d.height < 1 || d.length < 1)
    throw LoadError(where + ": row, column, width, height and length must be positive");
  // The last row is row + height - 1: in a panel of 10 rows a field at row 9 with height 2 ends on
  // row 10 and fits, with height 3 it ends on row 11 and is refused. Columns work alike.
  if (d.row + d.height - 1 > rows || d.column + d.width - 1 > columns)
    throw LoadError(where + ": the field does not fit in the panel");
  CopyText(d.name, XW_NAME_LEN, TextOf(j, "name", where), where);
  const std::string label = TextOf(j, "label", where);
  CopyText(d.label, XW_LABEL_LEN, label, where);
  d.label_row = ShortOf(j, "label_row", d.row, where);
  // A label stands left of its field; a check box's right of its box.
  const long label_column = d.type == XW_CHECK ? d.column + 2 : std::max<long>(1, d.column - static_cast<long>(label.size()) - 1);
  // Example: a field at column 20 with the label "Name" gets label column 20 - 4 - 1 = 15, which
  // leaves column 19 blank. A label too long for the space starts at column 1. A check box at
  // column 10 has its label at 12.
  d.label_column = ShortOf(j, "label_column", static_cast<short>(label_column), where);
  if (j.contains("items")) {
    if (d.type != XW_CHOICE || !j["items"].is_array()) throw LoadError(where + ": only a choice field has items");
    for (const json& item : j["items"]) {
      if (!item.is_string()) throw LoadError(where + ": items are texts");
      f.choices.push_back(item.get<std::string>());
    }
  }
  if (j.contains("states")) {
    if (!j["states"].is_array()) throw LoadError(where + ": states is a list");
    for (const json& state : j["states"]) {
      // A state that is not a text becomes "" and so ends in the unknown-state refusal below,
      // whose dump shows what was really written.
      const std::string s = state.is_string() ? state.get<std::string>() : "";
      if (s == "output") d.output_only = 1;
      else if (s == "protected") d.protect = 1;
      else if (s == "hidden") d.hidden = d.label_hidden = 1;
      else if (s == "disabled") d.disabled = 1;
      else if (s == "required") d.required = 1;
      else if (s == "checks" && d.type == XW_LIST) d.check_list = 1;
      else throw LoadError(where + ": unknown state " + state.dump());
    }
  }
  // A field without a "value" member starts as null, which is different from a value of zero or an
  // empty text.
  f.value.flags = X_VALUE_NULL;
  if (j.contains("value")) {
    if (!j["value"].is_string()) throw LoadError(where + ": value is a text");
    std::string error;
    std::optional<x_value_def> value = ParseValue(f, j["value"].get<std::string>(), &error);
    if (!value) throw LoadError(where + ": the value " + error);
    f.value = *value;
    // A text field keeps the full string in f.text, beside the parsed value.
    if (f.def.type == XW_TEXT) f.text = j["value"].get<std::string>();
  }
  return f;
}

// Builds one panel template. The panel's name is read before the member check so that the messages
// after it can name the panel, and the size before the fields, because FieldOf tests each field
// against it.
WindowRecord PanelOf(const json& j, const std::string& library, const std::string& file) {
  const std::string name = TextOf(j, "panel", file, true);
  const std::string where = file + ": panel " + name;
  OnlyKeys(j, {"panel", "title", "rows", "columns", "modal", "fields", "buttons"}, where);
  WindowRecord w;
  w.kind = WindowKind::Panel;
  if (j.contains("modal")) {
    if (!j["modal"].is_boolean()) throw LoadError(where + ": modal is true or false");
    w.def.modal = j["modal"].get<bool>() ? 1 : 0;
  }
  w.library = library;
  w.panel = name;
  w.title = TextOf(j, "title", where);
  w.def.height = ShortOf(j, "rows", 0, where, true);
  w.def.width = ShortOf(j, "columns", 0, where, true);
  if (w.def.height < 1 || w.def.width < 1) throw LoadError(where + ": rows and columns must be positive");
  if (j.contains("fields")) {
    for (const json& field : j["fields"]) {
      Field f = FieldOf(field, w.def.height, w.def.width, where);
      // Copied out first: the field is moved into the map in the next statement, and the message
      // about a duplicate still needs the number.
      const short number = f.def.number;
      if (!w.fields.emplace(number, std::move(f)).second)
        throw LoadError(where + ": field " + std::to_string(number) + " is defined twice");
    }
  }
  if (j.contains("buttons")) {
    for (const json& button : j["buttons"]) {
      OnlyKeys(button, {"number", "caption", "default"}, where + " button");
      Button b;
      b.number = ShortOf(button, "number", 0, where + " button", true);
      b.caption = TextOf(button, "caption", where + " button", true);
      if (b.number < 1 || b.caption.empty()) throw LoadError(where + ": a button needs a number and a caption");
      if (button.value("default", false)) {
        b.options = XW_BUTTON_DEFAULT;
        b.highlighted = true;
      }
      if (w.FindButton(b.number)) throw LoadError(where + ": button " + std::to_string(b.number) + " is defined twice");
      w.buttons.push_back(b);
    }
  }
  return w;
}

// The reference stays good while other libraries are loaded, since std::map does not move its
// entries; ResetScreenFiles ends it.
const Library& LoadLibrary(const std::string& name) {
  if (auto it = libraries.find(name); it != libraries.end()) return it->second;
  std::optional<std::filesystem::path> path = FindDocument(name);
  if (!path) throw LoadError("panel library " + name + " not found");
  const json doc = ReadDocument(*path);
  const std::string file = path->filename().string();
  OnlyKeys(doc, {"library", "panels"}, file);
  // The name inside the document must match the one asked for, exactly, so a copied and renamed
  // document is refused.
  if (TextOf(doc, "library", file, true) != name) throw LoadError(file + ": the library is not " + name);
  Library library;
  if (!doc.contains("panels") || !doc["panels"].is_array()) throw LoadError(file + ": panels is missing");
  for (const json& panel : doc["panels"]) {
    WindowRecord w = PanelOf(panel, name, file);
    const std::string panel_name = w.panel;
    if (!library.panels.emplace(panel_name, std::move(w)).second)
      throw LoadError(file + ": panel " + panel_name + " is defined twice");
  }
  return libraries.emplace(name, std::move(library)).first->second;
}

}  // namespace

// Loads the named libraries at once, so a broken one makes the opening fail with 0 instead of
// showing up at the first panel. Libraries loaded before the failure stay in the cache.
short OpenScreenFile(const std::string& name) {
  try {
    std::optional<std::filesystem::path> path = FindDocument(name);
    if (!path) throw LoadError("screen file " + name + " not found");
    const json doc = ReadDocument(*path);
    const std::string file = path->filename().string();
    OnlyKeys(doc, {"screen", "libraries"}, file);
    if (TextOf(doc, "screen", file, true) != name) throw LoadError(file + ": the screen file is not " + name);
    ScreenFile screen{name, {}};
    if (!doc.contains("libraries") || !doc["libraries"].is_array()) throw LoadError(file + ": libraries is missing");
    for (const json& library : doc["libraries"]) {
      if (!library.is_string()) throw LoadError(file + ": libraries are names");
      LoadLibrary(library.get<std::string>());
      screen.libraries.insert(library.get<std::string>());
    }
    while (screens.count(next_screen) || next_screen == 0) ++next_screen;
    screens[next_screen] = std::move(screen);
    return next_screen++;
  } catch (const LoadError& e) {
    x_log("UI", e.what());
    return 0;
  }
}

// Answers false for a handle that is not open. Panels already handed out are copies and are not
// touched.
bool CloseScreenFile(short screen) { return screens.erase(screen) == 1; }

// A screen handle limits which libraries may be used; 0 lifts that limit, and the library is then
// loaded on first use. Failures are logged and give a null pointer.
std::shared_ptr<WindowRecord> LoadPanel(short screen, const std::string& library, const std::string& panel) {
  try {
    if (screen != 0) {
      auto it = screens.find(screen);
      if (it == screens.end()) throw LoadError("screen file " + std::to_string(screen) + " is not open");
      if (!it->second.libraries.count(library))
        throw LoadError("screen file " + it->second.name + " has no panel library " + library);
    }
    const Library& lib = LoadLibrary(library);
    auto it = lib.panels.find(panel);
    if (it == lib.panels.end()) throw LoadError("panel library " + library + " has no panel " + panel);
    return std::make_shared<WindowRecord>(it->second);
  } catch (const LoadError& e) {
    x_log("UI", e.what());
    return nullptr;
  }
}

// A folder already in the list is not added again. Libraries already loaded stay as they are,
// since the cache is asked before the folders.
void AddFolder(const std::string& folder) {
  if (std::find(extra_folders.begin(), extra_folders.end(), folder) == extra_folders.end())
    extra_folders.push_back(folder);
}

// Returns the module to its starting state. Handles given out earlier are void and will be given
// again, beginning with 1.
void ResetScreenFiles() {
  screens.clear();
  libraries.clear();
  extra_folders.clear();
  next_screen = 1;
}

}  // namespace ui
