/*
 * Turns a data-file status number into a fixed English text; the returned views refer to string
 * literals, so they stay valid for the whole run.
 */
#include "app/constants.h"

std::string_view ar_file_status_text(short status) {
  switch (status) {
    case 0: return "The operation was successful";
    case 1: return "An unspecified error occurred";
    case 2: return "The drive in the data file name doesn't exist";
    case 3: return "The data file was not found";
    case 6: return "A lock was requested and the disk containing the file is write-protected";
    case 7: return "The record is currently locked by another process";
    case 10: return "No more records exist for the designated key, or the record pointer is at the END position";
    case 11: return "No such record exists";
    case 14: return "The record is corrupt";
    case 15: return "The data file is incompatible";
    case 16: return "The operator is not authorized to access the file";
    case 19: return "A transaction cannot be started now; try again";
    case 25: return "The company database is busy with another user's work; try again";
    // Numbers without a case, such as 4 or 12, end here, so a caller has a printable text for any
    // status.
    default: return "Unknown error";
  }
}
