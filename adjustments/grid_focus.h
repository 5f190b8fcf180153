// The focus between an Adjust Receivables window's fields and the one distribution grid below
// them. While the grid has the focus, the window's key, exit and button events are the grid's;
// when the grid ends with Cancel or with nothing entered (its Finish), the window is told by its
// own Cancel (message 13 with button 1) or Finish (message 107 with button 4).
// The grid has the focus from when its windows took it (message 105 with reason 2) or the window
// gave it (GiveToGrid), until a field of the window is entered or the grid ends.
#pragma once

#include <optional>

class c3Grid;

class arGridFocus {
 public:
  bool GridHasFocus() const { return grid_; }
  void GiveToGrid() { grid_ = true; }
  // The window's buttons cleared and the grid entered at its active field.
  void EnterGrid(short panel, c3Grid& grid);
  void BackToFields() { grid_ = false; }

  // Takes the messages that are the grid's, or that tell where the focus went: their answer;
  // nothing for a message the window handles itself.
  std::optional<short> OnMessage(short panel, c3Grid* grid, short message, short field, short type, short id, long a5,
                                 long a6);

 private:
  // The grid ended: the window's own Cancel or Finish is posted to it.
  void OnGridEnded(short panel, c3Grid& grid);

  bool grid_ = false;
};
