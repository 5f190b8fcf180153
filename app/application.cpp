/*
 * Answers from the framework's current application; without one the results are null and false.
 */
#include "app/application.h"

#include "platform/framework/application.h"

arApplication* ar_application() { return dynamic_cast<arApplication*>(QVGetApp()); }

bool ar_runs_without_windows() {
  const qvMainApp* app = QVGetApp();
  return app && (app->InBackground() || app->MacroStatus() == QV_MACRO_REPLAY);
}
