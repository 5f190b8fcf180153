// ar: the accounts-receivable module. The one application object is made here, before main runs;
// the framework's start-up then parses the command line and runs it (see platform/app).
#include "app/app.h"

namespace {
CARApp the_app;
}

int main(int argc, char** argv) { return qvRunApplication(argc, argv); }
