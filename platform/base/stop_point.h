// Named stop points for the tests that kill a process in the middle of its work: when the
// environment variable `stop_at` names the point, the process writes the point's name and a
// newline to the file descriptor in `stop_fd` and waits there until it is killed. Without them,
// nothing happens.
#pragma once

#include <string_view>

void x_stop_point(std::string_view point, const char* stop_at, const char* stop_fd);
