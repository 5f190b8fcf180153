// The report-design window: one row per design a task uses (as a form or a journal), each row
// naming a design of the design folder. The caller hands in its names and gets back what the
// user accepted; nothing is stored here.
#pragma once

#include <string>
#include <vector>

class wklRptWin {
 public:
  // task: the task the window belongs to; title: the window's; text: a line above the rows.
  wklRptWin(short task, const char* title, const char* text);

  // A row: its label, the design's name (shown, and replaced on OK), the design taken when the
  // row is left empty, and the kind of design its list offers (see wklSelectReportFromList).
  void AddRow(const char* label, std::string* design, const char* default_design, short kind);

  // Shows the window until OK or Cancel. 1 when accepted, the names replaced; 0 when cancelled
  // or in a background run, nothing changed. OK takes plain file names only.
  short DoModal();

 private:
  struct Row {
    std::string label;
    std::string* design;
    std::string default_design;
    short kind;
  };
  short task_;
  std::string title_;
  std::string text_;
  std::vector<Row> rows_;
};

// Buttons of the window besides OK (3) and Cancel (1).
enum : short { WKL_RPT_LIST = 5 };
