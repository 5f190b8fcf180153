// A test application and a task that hands its work to a background run: the interactive run
// saves a text and an amount as options and hands over its master file; the run that does the
// work writes them as a record of the company database (the text's term placeholders replaced by
// the company's words), with whether it has the master file.
#pragma once

#include <filesystem>
#include <string>

#include "platform/framework/application.h"

class RecordWritingTask : public qvTask {
 public:
  static constexpr unsigned short kId = 9001;

  RecordWritingTask() : qvTask("Write Record", QV_FLAG_BACKGROUND, kId, 0, "", "Write Record") {}
  void Start() override;

  std::string text = "Deposit 7";
  double amount = 12345.0;
};

// A task that may run in the background but whose Start runs nothing, as a setting's.
class SettingTask : public qvTask {
 public:
  static constexpr unsigned short kId = 9002;

  SettingTask() : qvTask("Setting", QV_FLAG_BACKGROUND, kId, 0, "", "") {}
  void Start() override {}
};

class TestApp : public qvMainApp {
 public:
  // `runner` is the program that runs background jobs; empty: this program.
  explicit TestApp(std::filesystem::path runner = {})
      : qvMainApp("Test Application", "TA", qvVersion("9.8.45"), qvVersion("9.8.10")),
        runner_(std::move(runner)) {}
  BOOL InitInstance() override;
  std::filesystem::path BackgroundProgram() const override {
    return runner_.empty() ? qvMainApp::BackgroundProgram() : runner_;
  }

 private:
  std::filesystem::path runner_;
};

// Names the master file the task hands over (file-control code "ARM"), and opens it (creating
// it); open answers its number.
void define_master_file();
short open_master_file();

// The records the task wrote: "text|amount|1 when the master file was open" each.
std::vector<std::string> written_records();
