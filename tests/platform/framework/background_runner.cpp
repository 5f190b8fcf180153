// The test application as a program, to run background jobs as separate processes.
#include "tests/platform/framework/background_task.h"

int main(int argc, char** argv) {
  TestApp app;
  return qvRunApplication(argc, argv);
}
