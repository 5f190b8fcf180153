// The notes and attachments dialog of a record: its notes text and the files attached to it
// (qvioAttachments of platform/io). An attached file is a path the user gave: it is kept as data
// and only ever handed to the desktop's document opener (ui::OpenDocument) when the user asks.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/io/qvio.h"

// Fields and buttons of the dialog.
enum : short {
  QV_NOTES_FIELD = 1,      // the notes (a text over several lines)
  QV_FILES_FIELD = 2,      // the attached files, one line each
  QV_FILE_PATH_FIELD = 3,  // the path of a file to attach
};
enum : short {
  QV_NOTES_CANCEL = 1,
  QV_NOTES_OK = 3,
  QV_NOTES_ATTACH_FILE = 20,
  QV_NOTES_REMOVE_FILE = 21,
  QV_NOTES_OPEN_FILE = 22,
};

class qvAttachmentsDlg {
 public:
  // On the caller's object. update_mode 1: accepted notes are written to the object's record at
  // once; 0: they go only into the object and its owner writes them (a record not written yet).
  qvAttachmentsDlg(short window, qvioAttachments* attachments, const char* caption, short update_mode);
  // On the record of a file's record type last read or written: its notes are fetched, and
  // written back when accepted.
  qvAttachmentsDlg(short window, short file, short record_type, const char* caption);
  ~qvAttachmentsDlg();
  qvAttachmentsDlg(const qvAttachmentsDlg&) = delete;
  qvAttachmentsDlg& operator=(const qvAttachmentsDlg&) = delete;

  // Shows the dialog until OK or Cancel; 1 when the user accepted (and a write asked for
  // succeeded), 0 when he cancelled, or the record has none to fetch. Background runs answer 0.
  short DoModal();
  // The accepted notes or files differ from those the dialog opened with.
  bool NotesChanged() const { return changed_; }

 private:
  // The dialog's answer when OK is pressed: false keeps it open (the write failed, shown).
  bool Accept(short window);
  void ShowFiles(short window);

  short parent_;  // the window the dialog is shown over
  std::unique_ptr<qvioAttachments> own_;  // made for a file's record
  qvioAttachments* attachments_;
  std::string caption_;
  bool write_;
  bool changed_ = false;
  std::vector<std::string> files_;  // while the dialog is open
};
