// The about window and the feedback window, opened from the header's links.
#pragma once

namespace app {

class App;

void show_about(App& window);
void show_feedback(App& window);

}  // namespace app
