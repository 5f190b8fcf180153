// The interfaces window of the control file: for each module this program's module sends to,
// whether the interface is on, whether entries are created in the receiver and how detailed
// they are. What the user accepts goes into the open control file in memory only: the caller
// writes it with xc_wr_control_file, or drops it by re-reading the control file.
#pragma once

// Fields of the window: row n (from 1) of the receivers holds these at 3n-2, 3n-1 and 3n.
enum : short {
  XC_INTERFACE_ACTIVE = 1,
  XC_INTERFACE_CREATE_ENTRIES = 2,
  XC_INTERFACE_DETAIL = 3,  // 1 summary entries, 2 entries with their batch keys
};

// Shows the window over the active one until OK or Cancel. control_file: the handle of the
// control file open for update. 1 when accepted, 0 when cancelled, the control file is not open
// for update, or the run is in the background.
short xc_interface_setup(short control_file);
