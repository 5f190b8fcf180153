// The test application as a program, to run background jobs as separate processes.
#include "tests/platform/app/background_task.h"

int main(int argc, char** argv) {
  TestApp app;
  return qvRunApplication(argc, argv);
}
