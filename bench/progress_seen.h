// The progress a benchmarked run showed the user: the highest percentage (-1 when none was shown)
// and how many times the bar moved.
#pragma once

#include <algorithm>

#include "platform/ui/model.h"

namespace benchprogress {

class ProgressSeen : public ui::Observer {
 public:
  ProgressSeen() { ui::AddObserver(this); }
  ~ProgressSeen() override { ui::RemoveObserver(this); }
  ProgressSeen(const ProgressSeen&) = delete;
  ProgressSeen& operator=(const ProgressSeen&) = delete;
  void ProgressChanged(const ui::Progress* progress) override {
    if (!progress) return;
    if (progress->percent != shown_) ++ticks;
    shown_ = progress->percent;
    percent = std::max(percent, static_cast<int>(progress->percent));
  }
  int percent = -1;
  int ticks = 0;

 private:
  int shown_ = -1;
};

}  // namespace benchprogress
