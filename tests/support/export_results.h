#pragma once

// Waiting in a test for the one message of an export job.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>

#include "app/export/export.h"
#include "base/channel.h"

namespace qv::testing {

inline ExportResult wait_for_export(Receiver<ExportResult>& rx) {
  for (int i = 0; i < 2000; ++i) {
    if (auto result = rx.try_recv()) return std::move(*result);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ADD_FAILURE() << "no export result";
  return ExportResult{std::string("none")};
}

}  // namespace qv::testing
