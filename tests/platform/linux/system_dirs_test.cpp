// The installed system's directories, by path.
#include "platform/linux/system_dirs.h"

#include <gtest/gtest.h>

namespace dos {
namespace {

TEST(SystemDirs, PathsAtOrBelowASystemDirectory) {
  struct Case {
    const char* root;
    const char* path;
    bool system;
  };
  // A match ends at a component boundary, so /usrlocal and /variable/x stay outside though they
  // begin like /usr and /var. Below /var the next component decides: backups, lib and cache count,
  // tmp and /var itself do not. A root of /fx moves the whole set, with or without its trailing
  // slash.
  const Case cases[] = {
      {"/", "/usr", true},           {"/", "/usr/bin/velmor", true},
      {"/", "/etc/passwd", true},    {"/", "/lib64", true},
      {"/", "/var", false},          {"/", "/var/tmp", false},
      {"/", "/var/tmp/x", false},    {"/", "/var/backups", true},
      {"/", "/var/lib/dpkg", true},  {"/", "/home/u", false},
      {"/", "/tmp", false},          {"/", "/", false},
      {"/", "/usrlocal", false},     {"/", "/variable/x", false},
      {"/fx", "/fx/usr/share", true}, {"/fx/", "/fx/var/cache", true},
      {"/fx", "/usr", false},        {"/fx", "/fxusr", false},
      {"/fx", "/fx/home/u/usr", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsSystemPath(c.root, c.path), c.system) << c.root << " " << c.path;
  }
}

}  // namespace
}  // namespace dos
