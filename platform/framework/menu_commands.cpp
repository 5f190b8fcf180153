// The framework's commands of the File, Edit and Help menus and of Tools > Background Tasks:
// printing the active window, the printer set-up, the printouts, the company's general
// settings, the help of the focused window, the log, the background runs and the program's
// name and version.
#include "platform/framework/menu_commands.h"

#include <fstream>

#include <fmt/format.h>

#include "platform/base/fatal.h"
#include "platform/control/control.h"
#include "platform/db/company.h"
#include "platform/framework/application.h"
#include "platform/print/hub.h"
#include "platform/print/printer.h"
#include "platform/text/custom_lists.h"
#include "platform/text/terms.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/model.h"
#include "platform/ui/window.h"

namespace {

namespace fs = std::filesystem;

// A command that does its work at once: the work answers whether it was done.
class InstantCommand : public qvTask {
 public:
  InstantCommand(unsigned short id, const char* name) : qvTask(name, QV_FLAG_COMMON | QV_FLAG_MTI, id, 0, "", "") {}
  // Run's answer is the only result: a cancelled dialog and a refusal both give false and end the
  // task as QV_TASK_CANCELLED, so a command of this kind does not end here as QV_TASK_FAILED.
  void Start() override {
    // The window the user was in when choosing the command (the task's start leaves it so).
    const short window = xw_active_window();
    qvTask::Start();
    End(Run(window) ? QV_TASK_SUCCEEDED : QV_TASK_CANCELLED);
  }

 protected:
  virtual bool Run(short window) = 0;
};

void tell(short type, const std::string& text) { xw_wr_message(0, type, text.c_str(), 0); }

// Gives the same answer to every call. The windows that use it check their input after xw_rd_panel
// returns, not while the user types.
short prompt_proc(short, short, short, short, short, long, long) { return 1; }

// --- File > Print: the active window as it shows -------------------------------------------------

// The window's labels, values and texts laid out on its character grid.
std::vector<std::string> window_lines(const ui::Window& w) {
  std::vector<std::string> lines;
  // Rows and columns count from 1, and the grid grows as needed. "Name" at row 3, column 5 makes
  // three lines, pads the third with blanks to 8 characters and fills its positions 4 to 7. A
  // later text replaces an earlier one where they overlap.
  const auto put = [&lines](int row, int column, const std::string& text) {
    if (row < 1 || column < 1 || text.empty()) return;
    if (lines.size() < static_cast<size_t>(row)) lines.resize(row);
    std::string& line = lines[row - 1];
    if (line.size() < static_cast<size_t>(column - 1 + text.size())) line.resize(column - 1 + text.size(), ' ');
    line.replace(column - 1, text.size(), text);
  };
  for (const auto& [number, field] : w.fields) {
    if (field.def.hidden) continue;
    if (!field.def.label_hidden) put(field.def.label_row, field.def.label_column, wklRepTermCode(field.def.label));
    put(field.def.row, field.def.column, field.shown);
    // The text beside a field leaves one blank after it: a field at column 10 with width 8 covers
    // columns 10 to 17, and its text starts at 19.
    if (const auto text = w.texts.find(number); text != w.texts.end())
      put(field.def.row, field.def.column + field.def.width + 1, text->second);
  }
  for (const ui::PlacedText& text : w.placed_texts) put(text.row, text.column, text.text);
  return lines;
}

struct WindowPrint {
  std::vector<std::string> lines;
};

// The hub's run callback: context is the WindowPrint set in PrintCommand::Run. The first line the
// printer does not take ends the printout with 1; 0 means that every line was written.
short print_window_lines(void* context, xh_print_def* print) {
  for (const std::string& line : static_cast<WindowPrint*>(context)->lines)
    if (xp_wr_line(print->printer, 1, line.c_str(), 0) != XP_READY) return 1;
  return 0;
}

class PrintCommand : public InstantCommand {
 public:
  PrintCommand() : InstantCommand(QV_ID_PRINT, "&Print...") {}

 protected:
  bool Run(short window) override {
    const ui::Window* w = ui::FindWindow(window);
    if (!w || w->kind == ui::WindowKind::MessageBox) {
      tell(XW_MSG_INFORMATION, "There is no window to print: open the window you want to print first.");
      return false;
    }
    // The lines are taken before the hub starts, so the printout shows the window as it was when
    // the command was chosen. The hub holds only a pointer to them, so they must live until
    // xh_process_hub returns.
    WindowPrint lines{window_lines(*w)};
    xh_hub_def hub;
    hub.report_noun = "window";
    hub.task = w->title.empty() ? "Window" : w->title;
    // The title buffer has a fixed size, so a long window title is cut. The "%s" keeps a percent
    // sign in the title from being read as a format.
    std::snprintf(hub.setup.title, sizeof hub.setup.title, "%s", hub.task.c_str());
    hub.setup.columns = XP_WIDE;
    hub.run = print_window_lines;
    hub.context = &lines;
    return xh_process_hub(&hub) == XH_DONE;
  }
};

class PrintSetupCommand : public InstantCommand {
 public:
  PrintSetupCommand() : InstantCommand(QV_ID_PRINT_SETUP, "Print Set&up...") {}

 protected:
  bool Run(short) override {
    if (xp_print_setup()) return true;
    tell(XW_MSG_INFORMATION, "There are no printers in a run without windows: reports go to files in the company's "
                             "Reports folder.");
    return false;
  }
};

// File > Printouts: a report of the report folder, chosen with the file dialog, in the preview.
class PrintoutsCommand : public InstantCommand {
 public:
  PrintoutsCommand() : InstantCommand(QV_ID_PRINTOUTS, "P&rintouts...") {}

 protected:
  bool Run(short) override {
    const std::vector<fs::path> files = xp_report_files();
    if (files.empty()) {
      tell(XW_MSG_INFORMATION, "Nothing has been printed in this company yet: its Reports folder holds no report.");
      return false;
    }
    // The path goes in as the first report and comes back as the chosen one. The test for an empty
    // list must stay above, since front() needs an element.
    std::string path = files.front().string();
    if (!xw_file_dialog(0, "Printouts", "Reports (*.txt)", 0, &path)) return false;
    std::string error;
    // Only XP_FAILED counts as a failure here; any other answer of the preview ends the command as
    // done.
    if (xp_preview_file(path, &error) == XP_FAILED) {
      tell(XW_MSG_STOP, error + "\n\nThe report is the file " + path + ".");
      return false;
    }
    return true;
  }
};

// File > Company Settings > General: the company's name, shown in the title and on every page.
class GeneralSettingsCommand : public InstantCommand {
 public:
  GeneralSettingsCommand() : InstantCommand(QV_ID_GENERAL_SETTINGS, "&General...") {}

 protected:
  bool Run(short) override {
    std::string name = xc_company_name();
    // Only a name refused as a bad value asks again, and it comes back in the field as typed
    // because name keeps it. Cancel, a control file that cannot be opened and a failed write leave
    // the loop with false.
    for (;;) {
      if (!qv_ask_text("General", "Company name", &name)) return false;
      if (xc_open_control_file(1) < 0) {
        tell(XW_MSG_STOP, "The company's settings cannot be opened.");
        return false;
      }
      const short put = xc_put_company_name(name);
      // A refused name skips the write. The control file is closed right after, before any
      // message, so it is not held open while the user reads.
      const bool written = put == XC_OK && xc_wr_control_file() == 1;
      xc_cls_control_file();
      if (put == XC_BAD_VALUE) {
        tell(XW_MSG_STOP, fmt::format("A company name is at most {} characters, without control characters.",
                                      XC_COMPANY_NAME_LEN));
        continue;
      }
      if (!written) {
        tell(XW_MSG_STOP, "The company's name cannot be saved: another user may be changing the settings.");
        return false;
      }
      qvMainApp* app = QVGetApp();
      x_log(app ? app->Abbreviation() : "", "The company is now named " + name + ".");
      // The title holds the company's name, so it is built anew. A run without windows has no main
      // window to title.
      if (app && app->MainWindow()) app->MainWindow()->UpdateTitle();
      return true;
    }
  }
};

// File > Company Settings > a custom list: the company's words for the entries of the list, kept
// in the control file. An entry left empty takes its default word again.
class CustomListCommand : public InstantCommand {
 public:
  CustomListCommand(unsigned short id, const char* name, short list, const char* title)
      : InstantCommand(id, name), list_(list), title_(title) {}

 protected:
  bool Run(short) override {
    enum : short { kOk = 1, kCancel = 2 };
    const cListContainer defaults = xk_default_custom_list(list_);
    cListContainer shown;
    std::string text;
    // Every reason to give up is tested before the window opens, so this return has no window to
    // close. Past it there is at least one entry, which the active field 1 relies on.
    if (!xk_get_custom_list(list_, &text) || !cl_string_to_cListContainer(text, &shown) || defaults.empty()) return false;
    // The height follows the number of entries: five entries give nine rows, with the fields on
    // rows 2 to 6.
    const short window = xw_open_window(0, title_, 60, static_cast<short>(defaults.size() + 4), prompt_proc, nullptr);
    for (size_t i = 0; i < defaults.size(); ++i) {
      xw_field_def field{};
      // Field numbers are the positions in defaults counted from 1. Save reads the fields back by
      // the same rule, so both must change together.
      field.number = static_cast<short>(i + 1);
      field.type = XW_ALPHA;
      field.row = static_cast<short>(i + 2);
      field.column = 30;
      field.width = field.length = static_cast<short>(XK_CUSTOM_LIST_ENTRY_LEN);
      field.label_row = field.row;
      field.label_column = 2;
      std::snprintf(field.name, sizeof field.name, "ITEM%d", defaults[i].number % 1000);
      std::snprintf(field.label, sizeof field.label, "%d  %s", defaults[i].number, defaults[i].text.c_str());
      xw_define_field(window, &field);
      x_value_def value{};
      // The words are looked up by entry number, not by position, so the stored list may lack
      // entries or hold them in another order.
      x_set_alpha(value, cl_entry_text(shown, defaults[i].number));
      xw_put_field(window, field.number, &value);
    }
    xw_wr_panel(window);
    xw_draw_button(window, kOk, "~OK", 0, 0, XW_BUTTON_DEFAULT);
    xw_draw_button(window, kCancel, "Cancel", 0, 0, 0);
    xw_set_active_field(window, 1);
    bool saved = false;
    // OK calls Save, and when Save refuses, the panel is read again with the typed words still in
    // the fields. Cancel, or any end of the reading other than a button, leaves the loop with
    // saved still false.
    for (short key = 0; !saved && xw_rd_panel(window, &key) == XW_READ_BUTTON && key == kOk;) saved = Save(window, defaults);
    xw_cls_window(window);
    return saved;
  }

 private:
  // Keeps the words typed; false (the window stays) when they are refused or cannot be written.
  bool Save(short window, const cListContainer& defaults) {
    // Holds only the words that differ from the defaults, so it can be shorter than the list on
    // the screen, or empty.
    cListContainer words;
    for (size_t i = 0; i < defaults.size(); ++i) {
      x_value_def value{};
      xw_get_field(window, static_cast<short>(i + 1), &value);
      std::string word = value.alpha;
      while (!word.empty() && word.back() == ' ') word.pop_back();
      // An empty entry and one equal to its default are both left out. With the default
      // "Discount", typing "Discount" and two blanks is trimmed to the default and not stored.
      if (!word.empty() && word != defaults[i].text) words.push_back({defaults[i].number, word});
    }
    if (xc_open_control_file(1) < 0) {
      tell(XW_MSG_STOP, "The company's settings cannot be opened.");
      return false;
    }
    const short put = xc_put_custom_list(list_, words);
    const bool written = put == XC_OK && xc_wr_control_file() == 1;
    // Closed on every road after a successful opening, before the outcome is told. A false answer
    // from here on keeps the window open in Run.
    xc_cls_control_file();
    if (put == XC_BAD_VALUE) {
      tell(XW_MSG_STOP, fmt::format("An entry is at most {} characters, without control characters.",
                                    XK_CUSTOM_LIST_ENTRY_LEN));
      return false;
    }
    if (!written) {
      tell(XW_MSG_STOP, "The list cannot be saved: another user may be changing the settings.");
      return false;
    }
    const qvMainApp* app = QVGetApp();
    x_log(app ? app->Abbreviation() : "", fmt::format("The words of custom list {} were saved.", list_));
    return true;
  }

  short list_;
  // Only the pointer is kept, so the title must live as long as the command; a string literal
  // does.
  const char* title_;
};

// --- Help -------------------------------------------------------------------------------------------

class HelpCommand : public InstantCommand {
 public:
  // Help Topics: of the window; What's This: of the field the cursor is in.
  HelpCommand(unsigned short id, const char* name, bool field) : InstantCommand(id, name), field_(field) {}

 protected:
  bool Run(short window) override {
    const ui::Window* w = ui::FindWindow(window);
    // Field 0 asks for the help of the window as a whole. What's This also falls back to it when
    // no window is found, as there is no active field to read.
    const std::string text = qv_window_help(window, field_ && w ? w->active_field : short{0});
    const std::string name = !w ? "the main window" : w->title.empty() ? "this window" : "the window " + w->title;
    tell(XW_MSG_INFORMATION, text.empty() ? "No help is written for " + name + " yet." : text);
    // With no help written the user is told so, and the task ends as cancelled.
    return !text.empty();
  }

 private:
  bool field_;
};

class SystemLogCommand : public InstantCommand {
 public:
  SystemLogCommand() : InstantCommand(QV_ID_SYSTEM_LOG, "System &Log...") {}

 protected:
  bool Run(short) override {
    constexpr size_t kShown = 30;
    const std::vector<std::string> lines = x_log_recent();
    const std::string file = x_log_file();
    std::string text = file.empty() ? "The log goes to the program's standard error." : "The log is the file " + file + ".";
    text += lines.empty() ? "\n\nNothing has been logged in this run." : "\n\nIts latest lines:\n";
    // Starts at the last 30 lines: of 42 lines it shows 12 to 41, counted from 0, and of 8 it
    // shows all. The comparison comes first because the sizes are unsigned, and 8 - 30 would wrap
    // to a huge number.
    for (size_t i = lines.size() > kShown ? lines.size() - kShown : 0; i < lines.size(); ++i) text += "\n" + lines[i];
    tell(XW_MSG_INFORMATION, text);
    return true;
  }
};

class BackgroundTasksCommand : public InstantCommand {
 public:
  BackgroundTasksCommand() : InstantCommand(QV_ID_BACKGROUND_TASKS, "&Background Tasks...") {}

 protected:
  // The jobs handed to background runs that are still in the company's folder: running, or
  // kept after they failed.
  bool Run(short) override {
    std::string list;
    std::error_code error;
    // With the error code, a "background" folder that does not exist gives an empty loop instead
    // of an exception, and the user reads that no task is running or waiting.
    for (const auto& entry : fs::directory_iterator(db::Company::folder() / "background", error)) {
      if (entry.path().extension() != ".job") continue;
      // A status file that is absent or empty leaves progress empty, which picks the wording for a
      // job not started or kept. A first line of 40 shows as "40%" after the job's file name.
      std::ifstream status(qvBackgroundStatusFile(entry.path()));
      std::string progress;
      std::getline(status, progress);
      list += "\n" + entry.path().filename().string() + ": " +
              (progress.empty() ? std::string("not started, or kept after it failed (see the log)") : progress + "%");
    }
    tell(XW_MSG_INFORMATION, list.empty() ? std::string("No background task is running or waiting.")
                                          : "Background tasks of this company:\n" + list);
    return true;
  }
};

class AboutCommand : public InstantCommand {
 public:
  AboutCommand() : InstantCommand(QV_ID_ABOUT, "&About...") {}

 protected:
  bool Run(short) override {
    const qvMainApp* app = QVGetApp();
    std::string text = app ? fmt::format("{}\nVersion {}", app->Name(), app->ProgramVersion().Text()) : std::string();
    // The company's name and folder are asked for only while a company is open; otherwise the box
    // ends with the version.
    if (db::Company::is_open())
      text += fmt::format("\n\nCompany: {}\nFolder: {}", xc_company_name(), db::Company::folder().string());
    tell(XW_MSG_INFORMATION, text);
    return true;
  }
};

}  // namespace

// The text goes in as the field's first value and comes back as the answer. It is replaced only
// when OK passes the field's check, so after a false answer the caller still has its old text.
bool qv_ask_text(const char* title, const char* label, std::string* text) {
  enum : short { kField = 1, kOk = 1, kCancel = 2 };
  const short window = xw_open_window(0, title, 70, 4, prompt_proc, nullptr);
  xw_field_def field{};
  field.number = kField;
  field.type = XW_ALPHA;
  field.row = 2;
  field.column = 18;
  field.width = 50;
  field.length = X_ALPHA_LEN;
  field.label_row = 2;
  field.label_column = 2;
  field.required = 1;
  std::snprintf(field.name, sizeof field.name, "TEXT");
  std::snprintf(field.label, sizeof field.label, "%s", label);
  xw_define_field(window, &field);
  x_value_def value{};
  x_set_alpha(value, *text);
  xw_put_field(window, kField, &value);
  xw_draw_button(window, kOk, "~OK", 0, 0, XW_BUTTON_DEFAULT);
  xw_draw_button(window, kCancel, "Cancel", 0, 0, 0);
  xw_set_active_field(window, kField);
  bool answered = false;
  // Only OK goes on to the check; Cancel, or an end of the reading other than a button, leaves the
  // loop with answered false.
  for (short key = 0; xw_rd_panel(window, &key) == XW_READ_BUTTON && key == kOk;) {
    // A field that does not pass its check, such as a required one left empty, sends the loop back
    // to read the panel again with the window still open.
    if (xw_edit_fields(window, kField, kField) != 0) continue;
    x_clear_value(value);
    xw_get_field(window, kField, &value);
    *text = value.alpha;
    answered = true;
    break;
  }
  // Every way out of the loop comes through here, so the window is closed whether the user
  // answered or not.
  xw_cls_window(window);
  return answered;
}

void qv_new_menu_commands() {
  // The command is handed over as a function because construction alone registers it: the object
  // may be made only after the id is found free. The result of new is dropped, since the
  // registered command is found by its id and deleted in ExitInstance.
  const auto add = [](unsigned short id, auto make) {
    if (!qvFindCommand(id)) make();
  };
  add(QV_ID_PRINT, [] { new PrintCommand; });
  add(QV_ID_PRINT_SETUP, [] { new PrintSetupCommand; });
  add(QV_ID_PRINTOUTS, [] { new PrintoutsCommand; });
  add(QV_ID_GENERAL_SETTINGS, [] { new GeneralSettingsCommand; });
  add(QV_ID_ADJUSTMENT_TYPES, [] {
    // The list and its title are arguments, so another custom list needs only its own id and one
    // more line like this, not a new class.
    new CustomListCommand(QV_ID_ADJUSTMENT_TYPES, "&Adjustment Types...", XK_ADJUSTMENT_TYPES, "Adjustment Types");
  });
  add(QV_ID_HELP_TOPICS, [] { new HelpCommand(QV_ID_HELP_TOPICS, "&Help Topics", false); });
  add(QV_ID_WHATS_THIS, [] { new HelpCommand(QV_ID_WHATS_THIS, "&What's This?", true); });
  add(QV_ID_SYSTEM_LOG, [] { new SystemLogCommand; });
  add(QV_ID_BACKGROUND_TASKS, [] { new BackgroundTasksCommand; });
  add(QV_ID_ABOUT, [] { new AboutCommand; });
  // The Edit commands work on the text of the field being edited, which only a front end holds.
  for (const auto& [id, name] : std::initializer_list<std::pair<unsigned short, const char*>>{
           {QV_ID_UNDO, "&Undo"}, {QV_ID_REDO, "&Redo"}, {QV_ID_CUT, "Cu&t"}, {QV_ID_COPY, "&Copy"}, {QV_ID_PASTE, "&Paste"}})
    add(id, [id = id, name = name] { new qvCommand(name, QV_FLAG_COMMON, id, 0, ""); });
}
