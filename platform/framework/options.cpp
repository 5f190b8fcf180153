/*
 * Carries options, file codes and the batch from an interactive run to a background run through a
 * JSON job file. On the saving side xm_prepare_job comes first, since xm_put_options and
 * xm_add_file refuse a task without a prepared job; xm_take_prepared_job then hands the job out,
 * and Write stores it. On the running side Read checks the file, xm_set_running_job installs the
 * job, and xm_open_handed_files replaces the saved file numbers with this run's own. The prepared
 * jobs, noted batches and running job are process-wide state.
 */
#include "platform/framework/options.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <stdexcept>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/base/fatal.h"
#include "platform/io/io.h"

namespace {

// Marks a job file and the layout it is written in.
constexpr const char* kJobFormat = "qv-background-job";
constexpr int kJobFormatVersion = 1;

// The file-control code (and variant) of each handed-file code.
struct HandedFileKind {
  short code;
  const char* file_control;
  short variant;
};
// xm_add_file takes any code; one that is not in this table is refused when the background run
// opens its files.
constexpr HandedFileKind kHandedFiles[] = {
    {1111, "ARA", 1}, {1120, "ARM", 1}, {1131, "ART", 1}, {310, "GLM", 1}, {410, "JCM", 1},
};

// Keyed by task: a task has at most one job in preparation, while several tasks can each have
// their own.
std::map<unsigned short, qvBackgroundJob> prepared;
std::map<unsigned short, std::string> noted_batches;
std::optional<qvBackgroundJob> running;

void log_line(unsigned short task, const std::string& text) { x_log(std::to_string(task), text); }

// Writes two lower-case digits per byte, so the byte 10 becomes "0a" and the text is always twice
// as long as the data.
std::string to_hex(const std::vector<uint8_t>& bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) out += fmt::format("{:02x}", b);
  return out;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  throw std::runtime_error("option data that is not hexadecimal");
}

// Reverses to_hex: "0a" gives 0 * 16 + 10 = 10. Odd length or a foreign character throws, which
// Read reports as a damaged file.
std::vector<uint8_t> from_hex(const std::string& text) {
  if (text.size() % 2 != 0) throw std::runtime_error("option data of odd length");
  std::vector<uint8_t> bytes;
  bytes.reserve(text.size() / 2);
  for (size_t i = 0; i < text.size(); i += 2) {
    bytes.push_back(static_cast<uint8_t>(hex_digit(text[i]) * 16 + hex_digit(text[i + 1])));
  }
  return bytes;
}

// A job file that cannot be run: the reason, as the refusal names it.
struct JobRefused {
  std::string reason;
};

// A whole number of the job file from min to max. Anything else (a fraction, a text, a number
// out of range) refuses the job, naming the value as the file writes it and the range.
long whole_number(const nlohmann::json& value, const std::string& what, long min, long max) {
  // A number too large for a signed 64-bit integer is read as unsigned: compared as such first.
  const bool below_max = value.is_number_unsigned() ? value.get<uint64_t>() <= static_cast<uint64_t>(max)
                                                    : value.is_number_integer() && value.get<int64_t>() <= max;
  // The order matters: get<int64_t> runs only once the value is known to be an integer no larger
  // than max. A text would otherwise throw here and lose the message that names the value and its
  // range.
  if (!below_max || value.get<int64_t>() < min) throw JobRefused{fmt::format("{} is {}, not a whole number from {} to {}", what, value.dump(), min, max)};
  return static_cast<long>(value.get<int64_t>());
}

// Callers keep min and max within the range of a short, so the cast loses nothing.
short whole_short(const nlohmann::json& value, const std::string& what, long min, long max = 32767) {
  return static_cast<short>(whole_number(value, what, min, max));
}

qvJobOption* find_option(qvBackgroundJob& job, short number) {
  const auto it = std::find_if(job.options.begin(), job.options.end(),
                               [&](const qvJobOption& o) { return o.number == number; });
  return it == job.options.end() ? nullptr : &*it;
}

// Points into the running job, so the result is valid only until xm_set_running_job replaces that
// job.
const qvJobOption* running_option(unsigned short task, short number) {
  if (!running || running->task != task) return nullptr;
  return find_option(*running, number);
}

}  // namespace

short xm_put_options(unsigned short task, short number, short size, short version, const void* data) {
  if (number < 1 || size < 1 || !data) return XM_BAD_ARGUMENT;
  const auto it = prepared.find(task);
  if (it == prepared.end()) {
    log_line(task, fmt::format("Option {} not saved: no background run is prepared.", number));
    return XM_NO_JOB;
  }
  const auto* bytes = static_cast<const uint8_t*>(data);
  // The bytes are copied, so the caller may reuse or free its buffer after the call.
  qvJobOption option{number, version, std::vector<uint8_t>(bytes, bytes + size)};
  if (qvJobOption* existing = find_option(it->second, number)) {
    *existing = std::move(option);
  } else {
    it->second.options.push_back(std::move(option));
  }
  return XM_OK;
}

short xm_get_options(unsigned short task, short number, short size, void* data) {
  if (number < 1 || size < 1 || !data) return XM_BAD_ARGUMENT;
  // Checked apart from the option lookup, which answers null in both cases, so that the caller can
  // tell a missing job from a missing option.
  if (!running || running->task != task) return XM_NO_JOB;
  const qvJobOption* option = running_option(task, number);
  if (!option) {
    log_line(task, fmt::format("The background job holds no option {}.", number));
    return XM_NO_OPTION;
  }
  // A smaller option is refused as well as a larger one: 8 bytes saved and 12 asked for copies
  // nothing, rather than leaving the last 4 unset.
  if (option->data.size() != static_cast<size_t>(size)) {
    log_line(task, fmt::format("Option {} of the background job holds {} bytes, not the {} "
                               "asked for; it is not read.", number, option->data.size(), size));
    return XM_WRONG_SIZE;
  }
  std::memcpy(data, option->data.data(), option->data.size());
  return XM_OK;
}

// Also answers -1 when no job is running for the task.
short xm_option_version(unsigned short task, short number) {
  const qvJobOption* option = running_option(task, number);
  return option ? option->version : -1;
}

short xm_add_file(unsigned short task, short file, short code) {
  const auto it = prepared.find(task);
  if (it == prepared.end()) return XM_NO_JOB;
  auto& files = it->second.files;
  // Keeps one file per code: handing a code again replaces the earlier file.
  std::erase_if(files, [&](const qvJobFile& f) { return f.code == code; });
  files.push_back({code, file});
  return XM_OK;
}

void xm_note_batch(unsigned short task, const std::string& batch) {
  noted_batches[task] = batch;
  // Together with xm_prepare_job this lets the two calls come in either order: a batch noted later
  // goes straight into the prepared job, one noted earlier is picked up when the job is prepared.
  if (const auto it = prepared.find(task); it != prepared.end()) it->second.batch = batch;
}

std::string xm_noted_batch(unsigned short task) {
  const auto it = noted_batches.find(task);
  return it == noted_batches.end() ? std::string() : it->second;
}

// Call this after xm_open_handed_files. Until then the entries still hold the numbers of the run
// that saved them, which mean nothing in this process.
short xm_handed_file(unsigned short task, short code) {
  if (!running || running->task != task) return 0;
  const auto it = std::find_if(running->files.begin(), running->files.end(),
                               [&](const qvJobFile& f) { return f.code == code; });
  return it == running->files.end() ? 0 : it->file;
}

bool xm_open_handed_files(std::string* error) {
  if (!running) return true;
  for (auto& handed : running->files) {
    const auto kind = std::find_if(std::begin(kHandedFiles), std::end(kHandedFiles),
                                   [&](const HandedFileKind& k) { return k.code == handed.code; });
    // Starting from "not found" sends an unknown code down the same failure path as a file that
    // does not open.
    short status = XIO_NOT_FOUND;
    xio_open_def def{};
    if (kind != std::end(kHandedFiles)) {
      status = xio_open_prenamed_def(&def, kind->file_control, kind->variant, XIO_UPDATE);
      if (status == XIO_OK) status = xio_open_prenamed_file(&def, false);
    }
    if (status != XIO_OK) {
      handed.file = 0;
      xm_close_handed_files();
      if (error) {
        *error = kind == std::end(kHandedFiles)
                     ? fmt::format("the file code {} is unknown", handed.code)
                     : fmt::format("the file of code {} ({}) cannot be opened: {}", handed.code,
                                   kind->file_control, xio_status_string(status));
      }
      return false;
    }
    handed.file = def.file;
  }
  return true;
}

void xm_close_handed_files() {
  if (!running) return;
  for (auto& handed : running->files) {
    if (handed.file > 0) xio_cls_file(handed.file);
    // With the number zeroed, a second call closes nothing and xm_handed_file answers 0.
    handed.file = 0;
  }
}

void xm_prepare_job(const qvBackgroundJob& job) {
  // Replaces any job already prepared for the task, together with its options and files. The
  // reference is to the stored copy, so the batch filled in below does not reach the caller's
  // object.
  qvBackgroundJob& stored = prepared[job.task] = job;
  if (stored.batch.empty()) stored.batch = xm_noted_batch(job.task);
}

bool xm_job_prepared(unsigned short task) { return prepared.contains(task); }

// Taking the job also removes it, so it can be taken only once; later xm_put_options calls answer
// XM_NO_JOB until another job is prepared.
std::optional<qvBackgroundJob> xm_take_prepared_job(unsigned short task) {
  const auto it = prepared.find(task);
  if (it == prepared.end()) return std::nullopt;
  qvBackgroundJob job = std::move(it->second);
  prepared.erase(it);
  return job;
}

void xm_drop_prepared_job(unsigned short task) { prepared.erase(task); }

// Passing nullopt clears the running job. Either way, pointers obtained earlier from
// xm_running_job must no longer be used.
void xm_set_running_job(std::optional<qvBackgroundJob> job) { running = std::move(job); }

const qvBackgroundJob* xm_running_job() { return running ? &*running : nullptr; }

void qvBackgroundJob::Write(const std::filesystem::path& path) const {
  nlohmann::json document = {
      {"format", kJobFormat},         {"format_version", kJobFormatVersion},
      {"application", application},   {"program_version", program_version},
      {"task", task},                 {"company", company},
      {"batch", batch},
      {"options", nlohmann::json::array()}, {"files", nlohmann::json::array()},
  };
  for (const auto& o : options) {
    // The size is stored beside the data so that Read can detect data that was cut short.
    document["options"].push_back(
        {{"number", o.number}, {"version", o.version}, {"size", o.data.size()}, {"data", to_hex(o.data)}});
  }
  for (const auto& f : files) document["files"].push_back({{"code", f.code}, {"file", f.file}});
  // A failure here throws filesystem_error, which is itself a std::runtime_error, as Write's
  // callers expect.
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::trunc);
  out << document.dump(2) << '\n';
  // Flushing before the test brings out errors of buffered output, which the destructor would
  // swallow. A file that could not be opened is caught here too, because the stream stays failed.
  if (!out.flush()) throw std::runtime_error("cannot write the background job " + path.string());
}

std::optional<qvBackgroundJob> qvBackgroundJob::Read(const std::filesystem::path& path,
                                                     const std::string& application,
                                                     std::string* error) {
  auto refuse = [&](const std::string& why) -> std::optional<qvBackgroundJob> {
    if (error) *error = fmt::format("The background job {} is refused: {}.", path.string(), why);
    return std::nullopt;
  };
  std::error_code error_code;
  // Tested first because on some systems a folder opens like a file and fails only when read. The
  // error_code form does not throw for a missing path, which the next test then reports.
  if (std::filesystem::is_directory(path, error_code)) return refuse("it is a folder, not a file");
  std::ifstream in(path);
  if (!in) return refuse("it cannot be opened");
  // peek consumes nothing, so the parser still sees the whole file; without this test an empty
  // file would be reported as damaged.
  if (in.peek() == std::ifstream::traits_type::eof()) return refuse("it is empty");
  try {
    const auto document = nlohmann::json::parse(in);
    if (document.value("format", "") != kJobFormat) return refuse("it is not a background job");
    // Compared before the other fields are read, since their layout depends on it. A missing
    // version throws and counts as damage, while a missing format above means some other kind of
    // file.
    if (document.at("format_version") != kJobFormatVersion) {
      return refuse(fmt::format("it is of version {}, this program reads version {}",
                                document.at("format_version").dump(), kJobFormatVersion));
    }
    qvBackgroundJob job;
    job.application = document.at("application").get<std::string>();
    if (job.application != application) {
      return refuse(fmt::format("it was written for {}, not {}", job.application, application));
    }
    // Carried along for the caller; it is not compared with anything here.
    job.program_version = document.at("program_version").get<std::string>();
    job.task = static_cast<unsigned short>(whole_number(document.at("task"), "its task", 1, 65535));
    job.company = document.at("company").get<std::string>();
    job.batch = document.at("batch").get<std::string>();
    std::set<short> numbers;
    for (const auto& o : document.at("options")) {
      const short number = whole_short(o.at("number"), "an option number", 1);
      // find_option returns the first match, so a repeated number would leave the second option
      // unreachable without notice.
      if (!numbers.insert(number).second) return refuse(fmt::format("option {} is repeated", number));
      const std::string option = fmt::format("option {}", number);
      const short size = whole_short(o.at("size"), "the size of " + option, 1, XM_MAX_OPTION_SIZE);
      qvJobOption read{number, whole_short(o.at("version"), "the version of " + option, -32768),
                       from_hex(o.at("data").get<std::string>())};
      // An option of size 4 needs eight hexadecimal digits; "0a0b" yields two bytes and is
      // refused.
      if (read.data.size() != static_cast<size_t>(size)) {
        return refuse(fmt::format("{} declares {} bytes and holds {}", option, size, read.data.size()));
      }
      job.options.push_back(std::move(read));
    }
    for (const auto& f : document.at("files")) {
      // Only the range is checked here; whether the code is known is decided in
      // xm_open_handed_files.
      const short code = whole_short(f.at("code"), "a file code", 1);
      job.files.push_back({code, whole_short(f.at("file"), fmt::format("the number of file {}", code), 0)});
    }
    return job;
  } catch (const JobRefused& refused) {
    return refuse(refused.reason);
  } catch (const std::exception& e) {
    // Catches what the checks above do not name: malformed JSON, missing fields, values of the
    // wrong type and bad hexadecimal data.
    return refuse(fmt::format("it is damaged ({})", e.what()));
  }
}
