// A general ledger (module "GL") that writes down the update calls it gets, each with the lines
// its run's report holds at that moment, so that a test sees which calls came before and after
// the journal. It has no master file; its init and posting answer what the test sets.
#include <string>
#include <vector>

#include <fmt/format.h>

#include "platform/modules/module_identity.h"
#include "platform/print/printer.h"
#include "suite/interfaces/gl_exports.h"

QV_MODULE_IDENTITY("GL", QV_SUITE_MODULE_VERSION, "GLCOMMON")

namespace {

std::vector<std::string> calls;
short init_answer = 1;
short post_answer = 0;
short update_answer = 1;

void note(const char* call, const arGlUpdateContext* context) {
  calls.push_back(fmt::format("{} {}", call, XP_PAGE_LINES - xp_lines_left(context->print_channel)));
}

}  // namespace

extern "C" short GL_OPEN_MASTER_FILE(arFileOpenRequest*, short, short) { return 3; }

extern "C" short GL_INIT_UPDATE(arGlUpdateContext* context) {
  note("GL_INIT_UPDATE", context);
  context->ready = init_answer == 1 ? 1 : 0;
  return init_answer;
}

extern "C" short GL_POST_AR_ENTRIES(arGlUpdateContext* context, const arGlEntry*, int) {
  note("GL_POST_AR_ENTRIES", context);
  return post_answer;
}

extern "C" short GL_UPDATE(arGlUpdateContext* context) {
  note("GL_UPDATE", context);
  return update_answer;
}

extern "C" void GL_TERM_UPDATE(arGlUpdateContext* context) { note("GL_TERM_UPDATE", context); }

// The calls so far ("GL_INIT_UPDATE 3": the call and the lines on the report's page).
extern "C" const std::vector<std::string>* RGL_CALLS() { return &calls; }
// Forgets the calls; the init and the posting answer these from now on.
extern "C" void RGL_RESET(short init, short post) {
  calls.clear();
  init_answer = init;
  post_answer = post;
  update_answer = 1;
}
// The update answers this from now on (4: it failed).
extern "C" void RGL_UPDATE_ANSWER(short answer) { update_answer = answer; }
