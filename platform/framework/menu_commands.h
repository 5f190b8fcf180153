// The framework's commands of the main window's File, Edit, Tools and Help menus besides the
// company and window commands (qvMainApp::NewCommonCommands registers them all).
#pragma once

#include <string>

inline constexpr unsigned short QV_ID_GENERAL_SETTINGS = 1130;
inline constexpr unsigned short QV_ID_ADJUSTMENT_TYPES = 1140;
inline constexpr unsigned short QV_ID_PRINT = 1210;
inline constexpr unsigned short QV_ID_PRINT_SETUP = 1230;
inline constexpr unsigned short QV_ID_PRINTOUTS = 1240;
inline constexpr unsigned short QV_ID_CUT = 2010;
inline constexpr unsigned short QV_ID_COPY = 2020;
inline constexpr unsigned short QV_ID_PASTE = 2030;
inline constexpr unsigned short QV_ID_UNDO = 2040;
inline constexpr unsigned short QV_ID_REDO = 2050;
inline constexpr unsigned short QV_ID_BACKGROUND_TASKS = 7120;
inline constexpr unsigned short QV_ID_HELP_TOPICS = 9010;
inline constexpr unsigned short QV_ID_WHATS_THIS = 9020;
inline constexpr unsigned short QV_ID_SYSTEM_LOG = 9110;
inline constexpr unsigned short QV_ID_ABOUT = 9999;

// Registers the commands above that are not registered yet:
//   Print          the active window as it shows, through the print selection (preview, printer, files)
//   Print Setup    the front end's page and printer set-up
//   Printouts      a report of the company's Reports folder in the preview
//   General        the company's name
//   Adjustment Types  the company's words for the adjustment types (custom list 335)
//   Undo ... Paste carried out by the front end on the field being edited
//   Background Tasks, System Log, About: what runs in the background, the log, the program
//   Help Topics, What's This: the help text of the active window, of the field the cursor is in
void qv_new_menu_commands();

// Asks for one line of text in a small window, showing *text first; false when the user cancels.
bool qv_ask_text(const char* title, const char* label, std::string* text);
