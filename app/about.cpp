// The about and feedback windows.
#include "app/about.h"

#include "app/app.h"

namespace app {

// FIXME: the about window and the feedback window are not built yet; the header's links do nothing.
void show_about(App&) {}

void show_feedback(App&) {}

}  // namespace app
