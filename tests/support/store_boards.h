#pragma once

// What the board store's tests share: boards naming stored pictures, and files made to look old.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <initializer_list>

#include "storage/board.h"

namespace qv::testing {

// A board with one item for each stored file name, in order.
inline Board board_with(std::initializer_list<const char*> files) {
  Board b;
  for (const char* f : files) {
    Item item;
    item.id = b.next_id++;
    item.file = f;
    b.items.push_back(item);
  }
  return b;
}

// Sets a file's modification time to noon (local time) of a day.
inline void set_modified(const std::filesystem::path& path, int year, int month, int day) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = 12;
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  struct timespec times[2] = {{t, 0}, {t, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

}  // namespace qv::testing
