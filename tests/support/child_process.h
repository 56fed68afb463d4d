// Test support: a check run in a child process, so that what it changes of
// the process -- a file-size limit, a signal's disposition, the user it runs
// as -- stays there.  Google Test's assertions do not reach back from a child:
// the check returns what it found wrong as text instead.
#pragma once

#include <functional>
#include <string>

namespace testing_support {

// What a check run in a child came to.
struct ChildResult {
  std::string problems;  // what the check found wrong; "" when nothing
  std::string skipped;   // why the check could not run here; "" when it ran
};

// Runs check in a child.  A child that does not come back normally (a signal,
// an exception, an exit of its own) is a problem too.
ChildResult RunInChild(const std::function<std::string()>& check);

// As RunInChild, as an ordinary user whom file permissions bind: a superuser's
// child first becomes the user nobody.  The child works in a folder of its own
// under /tmp (the current folder while check runs), removed afterwards.
ChildResult RunAsOrdinaryUser(const std::function<std::string()>& check);

}  // namespace testing_support
