// Saved options and files handed from an interactive run of a task to its background run.
//
// An interactive run that may hand its work over (qvTask::InitBackground, AllowBackground)
// saves numbered options and names its open files by code; when the run ends with success the
// framework writes them into a job file and starts the background run, which reads the job
// back and lets the same task read its options. Options are plain bytes copied as they are:
// they must never hold pointers, since the background run is another process.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Answers of the xm_* calls.
enum : short {
  XM_OK = 0,
  XM_NO_JOB = 1,         // no background job is prepared (put) or being run (get) for the task
  XM_NO_OPTION = 2,      // the job holds no option of that number
  XM_WRONG_SIZE = 3,     // the option holds another number of bytes than asked for
  XM_BAD_ARGUMENT = 4,   // option number below 1, size out of range, or no data
};

// Largest option, in bytes.
inline constexpr int XM_MAX_OPTION_SIZE = 32767;

// Saves option `number` (from 1) of `task`: `size` bytes of `data`, stored with `version`.
// Saving a number again replaces it.
short xm_put_options(unsigned short task, short number, short size, short version, const void* data);
// Reads option `number` of the job this background run executes for `task` into `data`, which
// must hold exactly the option's size. A mismatch is refused and logged; `data` is untouched.
short xm_get_options(unsigned short task, short number, short size, void* data);
// The version option `number` was saved with; -1 when there is no such option.
short xm_option_version(unsigned short task, short number);
// Hands the open data file `file` to the background run under `code` (1111 activity file, 1120
// master file, 1131 transaction file, 310 general-ledger master, 410 job-cost master). The
// background run opens the file of that code again (xm_handed_file).
short xm_add_file(unsigned short task, short file, short code);
// In a background run: the number of the file handed under `code`, as this run opened it; 0
// when none was handed.
short xm_handed_file(unsigned short task, short code);

struct qvJobOption {
  short number;
  short version;
  std::vector<uint8_t> data;
};

struct qvJobFile {
  short code;
  short file;  // the file's number: in the run that saved it, then in the run that opened it again
};

// One background job: the task, the company, its options and files.
struct qvBackgroundJob {
  std::string application;  // the abbreviation of the application that runs it ("AR")
  std::string program_version;
  unsigned short task = 0;
  std::string company;      // the company folder
  std::string batch;        // the batch the interactive run worked in ("" none)
  std::vector<qvJobOption> options;
  std::vector<qvJobFile> files;

  // Writes the job file; throws std::runtime_error when it cannot be written.
  void Write(const std::filesystem::path& path) const;
  // Reads and validates a job file for `application`: its format, version, task and every
  // option's size. nullopt with the reason in *error when it is refused.
  static std::optional<qvBackgroundJob> Read(const std::filesystem::path& path,
                                             const std::string& application, std::string* error);
};

// The batch a task's run works in (zzBatch::Select notes it); a background job prepared for
// the run takes it along, so that the background run works in the same batch.
void xm_note_batch(unsigned short task, const std::string& batch);
std::string xm_noted_batch(unsigned short task);

// The job store of this process: jobs being prepared by interactive runs, and the one job a
// background run executes.
void xm_prepare_job(const qvBackgroundJob& job);
bool xm_job_prepared(unsigned short task);
std::optional<qvBackgroundJob> xm_take_prepared_job(unsigned short task);
void xm_drop_prepared_job(unsigned short task);
void xm_set_running_job(std::optional<qvBackgroundJob> job);
const qvBackgroundJob* xm_running_job();
// Opens the files of the running job again, each by the file-control code its handed-file code
// stands for; false with the reason in *error when one cannot be opened (those opened are
// closed again). xm_close_handed_files closes them at the end of the run.
bool xm_open_handed_files(std::string* error);
void xm_close_handed_files();
