// Tests kill a process at a named point: when the environment variable stop_at names point, the
// process writes the name and a new line to the file descriptor the variable stop_fd holds and
// waits for its end there. Without the variables nothing happens.
#pragma once

#include <string_view>

void x_stop_point(std::string_view point, const char* stop_at, const char* stop_fd);
